/*
 * Checks the read command, which fetches one reminder, and the restore command, which fetches a
 * page of them, against a local test server. Both fill the same reminder type but take recipients
 * and descriptions from different keys, and the tables spell out which key wins. Each test routes
 * an answer, starts the command through answerOf() or timedOutAnswerOf(), and compares the
 * recorded result. The last test reads the log as well, because a restore writes its whole answer
 * there before decoding it.
 */
#include "tests/logic/shortcutremind/ShortcutRemindTestSupport.h"

#include <string>
#include <vector>

namespace remindtest {
namespace {

using testserver::Response;
using Reminder = IShortcutRemindCallback::ShortcutReadResponseStruct;

class ShortcutReadRestoreTest : public ShortcutCommandTest {};

TEST_F(ShortcutReadRestoreTest, ReadAndRestoreAreGetsWithTheTokenFirstAndNoDeviceId)
{
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* path;
        std::string query; // as it arrives, undecoded
    };
    const std::string token = std::string("token=") + kToken;
    // A since value of 0 or below means the first page and is left out of the query: -5 sends just
    // the count, 17 sends both. The count is sent even when it is 0, and an empty id keeps its
    // name.
    const Case cases[] = {
        { "read", [&] { read("41"); }, kReadPath, token + "&shortcut_id=41" },
        { "read, id with separators", [&] { read("4&imei=x"); }, kReadPath, token + "&shortcut_id=4%26imei%3Dx" },
        { "read, empty id", [&] { read(""); }, kReadPath, token + "&shortcut_id=" },
        { "restore, first page", [&] { restore(0, 20); }, kRestorePath, token + "&count=20" },
        { "restore, negative since", [&] { restore(-5, 20); }, kRestorePath, token + "&count=20" },
        { "restore, next page", [&] { restore(17, 20); }, kRestorePath, token + "&since_id=17&count=20" },
        { "restore, zero count", [&] { restore(3, 0); }, kRestorePath, token + "&since_id=3&count=0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerOf(c.send));
        const auto request = server.lastRequestTo(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(request->target, std::string(c.path) + "?" + c.query);
        // Matters most for the id "4&imei=x": without encoding, its tail would arrive as a
        // parameter of its own.
        EXPECT_FALSE(request->queryValue("imei"));
        EXPECT_TRUE(request->body.empty());
        // A GET without a body must not announce a form.
        EXPECT_FALSE(request->header("Content-Type"));
    }
    // The logged addresses mask the token.
    const std::string log = logText();
    EXPECT_NE(log.find("\r\nurl:" + server.baseUrl() + "shortcut/read.json?token=***&shortcut_id=41\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(kToken), std::string::npos);
}

TEST_F(ShortcutReadRestoreTest, AReadAnswerFillsTheReminderWithColleaguesThenDepartments)
{
    // The plain "contacts" list is a decoy, because a read takes its recipients from
    // "contacts_person" and "contacts_group". The departments come as an object with "b" written
    // before "a", and several numbers come as text.
    server.route("GET", kReadPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":"0","desc":"zumet说明",
        "result":{"shortcut":{"shortcut_id":"44","shortcut_uuid":"U-44","shortcut_remind_type":"会议邀请",
        "title":"周例会","repeat_condition":"星期一","repeat_count":3,"remind_time":"1766365200000",
        "desc_text":"带电脑","extra_info":"会议室A","operate_time":"1766300000000","remind_status":"2",
        "result_cdescode":"读取成功","sponsor_mobile_number":"13900139000","sponsor":"李四",
        "contacts":[{"display_name":"不读"}],
        "contacts_person":[{"department":"销售部","id":"10001","station":"销售 / 经理","name":"张三",
                            "main_phone":"13800138000","notice_type":"1","remind_type":2}],
        "contacts_group":{"b":{"group_name":"研发部","group_uuid":"d-7","notice_type":3,"remind_type":"4"},
                          "a":{"group_name":"市场部","group_uuid":"d-8"}}}}}})"));
    const auto a = answerOf([&] { read("44"); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->operation, "read");
    EXPECT_EQ(a->code, 0);
    EXPECT_EQ(a->msg, "ok");
    const Reminder& r = a->read;
    EXPECT_EQ(r.result_code, 0);
    EXPECT_EQ(r.desc, "读取成功"); // replaces the description of "zumet"
    EXPECT_EQ(r.shortcut_id, "44");
    EXPECT_EQ(r.shortcut_uuid, "U-44");
    EXPECT_EQ(r.shortcut_remind_type, "会议邀请");
    EXPECT_EQ(r.title, "周例会");
    EXPECT_EQ(r.repeat_condition, "星期一");
    EXPECT_EQ(r.repeat_count, 3);
    EXPECT_EQ(r.remind_time, "1766365200000");
    EXPECT_EQ(r.desc_text, "带电脑");
    EXPECT_EQ(r.extra_info, "会议室A");
    EXPECT_EQ(r.operate_time, "1766300000000");
    // The text "2" is turned into a number here.
    EXPECT_EQ(r.remind_status, 2);
    EXPECT_EQ(r.sponsor_mobile_number, "13900139000");
    EXPECT_EQ(r.sponsor, "李四");
    // One colleague and two departments; the entry under "contacts" is not counted.
    ASSERT_EQ(r.contacts.size(), 3u);
    auto c = r.contacts.begin();
    EXPECT_EQ(c->uid, "10001");
    EXPECT_EQ(c->display_name, "张三");
    EXPECT_EQ(c->phone_number, "13800138000");
    EXPECT_EQ(c->department, "销售部");
    EXPECT_EQ(c->station, "销售 / 经理");
    EXPECT_EQ(c->notice_type, 1);
    EXPECT_EQ(c->remind_type, 2);
    // An object is walked over its values in name order.
    ++c;
    // Key "a" comes before "b", so this department is first although it is written second in the
    // answer.
    EXPECT_EQ(c->display_name, "市场部");
    EXPECT_EQ(c->phone_number, "d-8"); // a department's id goes to the number
    EXPECT_EQ(c->uid, "");
    ++c;
    EXPECT_EQ(c->display_name, "研发部");
    EXPECT_EQ(c->phone_number, "d-7");
    EXPECT_EQ(c->notice_type, 3);
    EXPECT_EQ(c->remind_type, 4);
}

TEST_F(ShortcutReadRestoreTest, AReadAnswerTakesItsDescriptionFromTheReminderWhenThereIsOne)
{
    struct Case {
        const char* name;
        const char* zumet;
        int resultCode;
        std::string desc;
        std::string id;
    };
    // Once a shortcut is there, its description replaces the one of "zumet", even with an empty
    // text: "ok" becomes "" when result_cdescode is missing or the shortcut is no object. Without
    // a shortcut or a result, the description of "zumet" stays. A missing result_code leaves -1,
    // while the command's own code is 0 in every row.
    const Case cases[] = {
        { "no result_cdescode", R"({"result_code":0,"desc":"ok","result":{"shortcut":{"shortcut_id":"1"}}})", 0, "",
          "1" },
        { "no reminder", R"({"result_code":2,"desc":"登录已过期","result":{"id":"1"}})", 2, "登录已过期", "" },
        { "no result", R"({"result_code":1,"desc":"不存在"})", 1, "不存在", "" },
        { "reminder not an object", R"({"result_code":0,"desc":"ok","result":{"shortcut":"1"}})", 0, "", "" },
        { "status as text and as number", R"({"result":{"shortcut":{"remind_status":"x"}}})", -1, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kReadPath, Response::json(std::string(R"({"code":0,"msg":"m","zumet":)") + c.zumet + "}"));
        const auto a = answerOf([&] { read("1"); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, 0);
        EXPECT_EQ(a->msg, "m");
        EXPECT_EQ(a->read.result_code, c.resultCode);
        EXPECT_EQ(a->read.desc, c.desc);
        EXPECT_EQ(a->read.shortcut_id, c.id);
        // The status "x" is no number and reads as 0, the same as a missing one.
        EXPECT_EQ(a->read.remind_status, 0);
        EXPECT_TRUE(a->read.contacts.empty());
    }
}

TEST_F(ShortcutReadRestoreTest, ARestorePageCarriesItsCountAndEveryReminderWithItsContacts)
{
    // The recipient keys are the reverse of a read: a restored reminder uses "contacts" and
    // ignores "contacts_person". Result codes appear on three levels, 5 in "zumet", "0" in the
    // page and 7 in the first reminder, so that a mix-up shows.
    server.route("GET", kRestorePath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":5,"mess":"m",
        "result":{"shortcuts":{"result_code":"0","desc":"恢复成功","count":"9","shortcut":[
          {"shortcut_id":"1","title":"起床闹钟","repeat_condition":"工作日","remind_status":1,"result_cdescode":"d1",
           "result_code":7,"contacts":[{"display_name":"张三","phone_number":"13800138000","notice_type":1,
                                         "remind_type":"2"},{"display_name":"研发部"}],
           "contacts_person":[{"name":"不读"}]},
          {"shortcut_id":"2","title":"周例会","contacts":{"x":{"display_name":"李四"}}},
          {"shortcut_id":"3","title":"吃药提醒"}]}}}})"));
    const auto a = answerOf([&] { restore(0, 20); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->operation, "restore");
    EXPECT_EQ(a->code, 0);
    const auto& page = a->restored;
    EXPECT_EQ(page.result_code, 0); // the page's own, replacing 5
    EXPECT_EQ(page.desc, "恢复成功");
    // The count is the server's own figure and is not derived from the list, which holds three
    // reminders here.
    EXPECT_EQ(page.count, 9);
    ASSERT_EQ(page.shortcuts.size(), 3u);
    std::vector<std::string> ids;
    std::vector<std::size_t> contactCounts;
    for (const Reminder& r : page.shortcuts) {
        ids.push_back(r.shortcut_id);
        contactCounts.push_back(r.contacts.size());
        // Holds for the first reminder too, although its JSON says 7.
        EXPECT_EQ(r.result_code, -1); // a restored reminder carries no result of its own
    }
    EXPECT_EQ(ids, (std::vector<std::string> { "1", "2", "3" }));
    // Two entries from an array, one from an object walked over its values, and none where the key
    // is missing.
    EXPECT_EQ(contactCounts, (std::vector<std::size_t> { 2, 1, 0 }));
    const Reminder& first = page.shortcuts.front();
    EXPECT_EQ(first.title, "起床闹钟");
    EXPECT_EQ(first.repeat_condition, "工作日");
    EXPECT_EQ(first.remind_status, 1);
    EXPECT_EQ(first.desc, "d1");
    const auto& zhang = first.contacts.front();
    EXPECT_EQ(zhang.display_name, "张三");
    EXPECT_EQ(zhang.phone_number, "13800138000");
    EXPECT_EQ(zhang.notice_type, 1);
    EXPECT_EQ(zhang.remind_type, 2);
    EXPECT_EQ(zhang.uid, "");
    // The second reminder's single contact came from an object, not an array.
    EXPECT_EQ((++page.shortcuts.begin())->contacts.front().display_name, "李四");
}

TEST_F(ShortcutReadRestoreTest, ARestoreDescriptionComesFromMessThenFromTheShortcuts)
{
    struct Case {
        const char* name;
        const char* zumet;
        int resultCode;
        std::string desc;
        int count;
        std::size_t reminders;
    };
    // Without shortcuts the description is "mess", and "desc" is ignored. With shortcuts it is
    // their own "desc", even if missing, so "无数据" gives way to an empty text. The code is looked
    // up in the shortcuts, then in the envelope, then falls to 0: 3 is inherited, 5 wins over 0,
    // and a text such as "x" gives -1. A count of 4.5 is not taken and gives 0. An object under
    // "shortcut" gives one reminder per value, so {"b", "a"} makes two.
    const Case cases[] = {
        { "no shortcuts", R"({"result_code":3,"mess":"无数据","desc":"不读"})", 3, "无数据", 0, 0 },
        // Shortcuts without a code of their own take the envelope's, or 0.
        { "shortcuts without their result", R"({"result_code":3,"mess":"无数据","result":{"shortcuts":{"count":2}}})",
          3, "", 2, 0 },
        { "neither names a result", R"({"mess":"有","result":{"shortcuts":{"count":2}}})", 0, "", 2, 0 },
        { "the envelope's code no number", R"({"result_code":"x","result":{"shortcuts":{"count":2}}})", -1, "", 2, 0 },
        { "the shortcuts' code no number", R"({"result_code":0,"result":{"shortcuts":{"result_code":"x"}}})", -1, "",
          0, 0 },
        { "the shortcuts' code wins", R"({"result_code":0,"result":{"shortcuts":{"result_code":5}}})", 5, "", 0, 0 },
        { "shortcut as an object", R"({"result":{"shortcuts":{"shortcut":{"b":{"shortcut_id":"2"},"a":{}}}}})", 0, "",
          0, 2 },
        { "shortcut a text", R"({"result":{"shortcuts":{"desc":"ok","shortcut":"1"}}})", 0, "ok", 0, 0 },
        { "count as a real", R"({"result":{"shortcuts":{"count":4.5}}})", 0, "", 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kRestorePath, Response::json(std::string(R"({"code":0,"zumet":)") + c.zumet + "}"));
        const auto a = answerOf([&] { restore(0, 20); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, 0);
        EXPECT_EQ(a->restored.result_code, c.resultCode);
        EXPECT_EQ(a->restored.desc, c.desc);
        EXPECT_EQ(a->restored.count, c.count);
        EXPECT_EQ(a->restored.shortcuts.size(), c.reminders);
    }
}

TEST_F(ShortcutReadRestoreTest, EveryRestoreAnswerIsLoggedWholeBeforeItIsReadAndNeverPrinted)
{
    const std::string secret = "restore-SECRET-31";
    struct Case {
        const char* name;
        std::optional<Response> response; // none: never answered
        int code;
        // Searched for as the beginning of the logged text, so a row may give just the first part
        // of it.
        std::string logged; // the masked body line
    };
    // The secret sits in the answer's token field, so masking has to work on what comes back and
    // not just on what is sent.
    const std::string json = R"({"code":0,"msg":"ok","token":")" + secret
        + R"(","zumet":{"result_code":0,"mess":"李四 13900139000"}})";
    // In the JSON row the token alone is masked, while the name and the phone number stay in the
    // log. For status 500 and the time-out the logged text is an answer built on the client's side
    // with the code -2 or -3; the server's "x" is not what gets logged.
    const Case cases[] = {
        { "JSON", Response::json(json), 0,
          R"({"code":0,"msg":"ok","token":"***","zumet":{"result_code":0,"mess":"李四 13900139000"}})" },
        { "not JSON", Response::text("<html>李四</html>"), -1, "<html>李四</html>" },
        { "status 500", Response::text("x", 500), -2, "{\n   \"code\" : -2," },
        { "time-out", std::nullopt, -3, "{\n   \"code\" : -3," },
    };
    // The capture spans all four cases. The loop collects the answers without asserting, so that
    // no early return can leave the output redirected.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::vector<Answer> answers;
    for (const Case& c : cases) {
        const auto send = [&] { restore(0, 20); };
        if (c.response)
            server.route("GET", kRestorePath, *c.response);
        const auto a = c.response ? answerOf(send) : timedOutAnswerOf(send);
        if (a)
            answers.push_back(*a);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Also guards answers[i] below: a case without an answer was not added and would shift the
    // later ones.
    ASSERT_EQ(answers.size(), std::size(cases));
    const std::string log = logText();
    // Moves past each match, so the next body line has to come later in the log. That makes the
    // loop check the order of the four lines as well as their presence.
    std::size_t from = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(answers[i].code, cases[i].code);
        // In order, each on a DEBUG line of its own.
        const std::size_t line = log.find("\r\npbyHttpBody:" + cases[i].logged, from);
        ASSERT_NE(line, std::string::npos) << log;
        // Goes back to the nearest level tag. The first line break after that tag must be the one
        // that opens the body line, so no other line may stand between the two.
        const std::size_t header = log.rfind("[DEBUG:]", line);
        ASSERT_NE(header, std::string::npos);
        EXPECT_EQ(log.find("\r\n", header), line);
        from = line + 1;
    }
    // Before the answer was read: the first styled answer follows the first body line.
    EXPECT_LT(log.find("\r\npbyHttpBody:"), log.find("\"mess\" : "));
    // An unreadable body gets no line of its own beyond the body line.
    EXPECT_EQ(log.find("<html>李四</html>"), log.rfind("<html>李四</html>"));
    // The answer holds names and phone numbers, so its body line belongs in the log file and not
    // on the console.
    for (const std::string& output : { out, err })
        EXPECT_EQ(output.find("pbyHttpBody"), std::string::npos) << output;
    // The token must be absent everywhere, including the log, where the rest of the answer is
    // written out.
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(secret), std::string::npos);
}

} // namespace
} // namespace remindtest
