/*
 * Sends reminder records through the add command to a local test server and checks both directions
 * of the exchange. A test routes an answer where it matters, calls add() inside answerOf() or
 * timedOutAnswerOf(), and then reads the request from the server and the decoded answer from the
 * returned value. The request side covers the order of the form pairs, their encoding, the
 * recipient lists and the masking of the token in the log. The answer side covers how the nested
 * JSON becomes one record with a single contact list, and what remains of that record when an
 * answer is partial or fails. Tests with several cases share one fixture, so each case that
 * depends on an answer sets its route again before sending.
 */
#include "tests/logic/shortcutremind/ShortcutRemindTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace remindtest {
namespace {

using testserver::Response;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// A filled sample without recipients. Its texts hold a blank, an ampersand, a line break, an
// equals sign, a colon and non-ASCII characters, so a mistake in the form encoding shows up in the
// decoded pairs. The expected pairs of the body test repeat these values and must change with
// them.
IShortcutRemind::ShortcutAddRequestStruct wakeUp()
{
    IShortcutRemind::ShortcutAddRequestStruct r;
    r.shortcut_uuid = "5E1A7C00-0000-4000-8000-000000000007";
    r.shortcut_remind_type = "起床闹钟";
    r.title = "起床 & 出发";
    r.repeat_condition = "工作日";
    r.repeat_count = 5;
    r.remind_time = "1766444400000";
    r.operate_time = "1766400000000";
    r.desc_text = "带伞\n带钥匙";
    r.extra_info = "x=1";
    r.word = "工作日 07:00";
    return r;
}

class ShortcutAddCommandTest : public ShortcutCommandTest {
protected:
    // The decoded form pairs of the latest add.
    Pairs sentForm() const
    {
        const auto request = server.lastRequestTo(kAddPath);
        return request ? request->form : Pairs {};
    }
};

TEST_F(ShortcutAddCommandTest, TheBodyCarriesDeviceTokenUuidAndTheFieldsInOrder)
{
    struct Case {
        const char* name;
        IShortcutRemind::ShortcutAddRequestStruct record;
        Pairs form; // after imei and token
    };
    // An empty uuid drops its pair from the body altogether, while the other empty fields are
    // still sent with an empty value.
    auto noUuid = wakeUp();
    noUuid.shortcut_uuid.clear();
    noUuid.repeat_count = -1;
    const auto full = wakeUp();
    const Pairs fields = { { "shortcut_remind_type", "起床闹钟" }, { "title", "起床 & 出发" },
                           { "repeat_condition", "工作日" },       { "repeat_count", "5" },
                           { "remind_time", "1766444400000" },     { "operate_time", "1766400000000" },
                           { "desc_text", "带伞\n带钥匙" },         { "extra_info", "x=1" },
                           { "word", "工作日 07:00" },              { "contacts_person", "" },
                           { "contacts_group", "" } };
    Pairs withUuid = { { "shortcut_uuid", full.shortcut_uuid } };
    withUuid.insert(withUuid.end(), fields.begin(), fields.end());
    Pairs minusOne = fields;
    // Index 3 is repeat_count in the list above; inserting a pair before it would change the wrong
    // field.
    minusOne[3].second = "-1";
    // An untouched record still sends eleven pairs, with repeat_count as "0" because it is a
    // number and not a text.
    const Case cases[] = {
        { "every field", full, withUuid },
        { "no uuid, count -1", noUuid, minusOne },
        { "nothing filled", {},
          { { "shortcut_remind_type", "" }, { "title", "" }, { "repeat_condition", "" }, { "repeat_count", "0" },
            { "remind_time", "" }, { "operate_time", "" }, { "desc_text", "" }, { "extra_info", "" },
            { "word", "" }, { "contacts_person", "" }, { "contacts_group", "" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerOf([&] { add(c.record); }));
        const auto request = server.lastRequestTo(kAddPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->query, "");
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        // The device id and the token lead the body in this order. The whole list is compared, so
        // an extra, missing or misplaced pair fails the case.
        Pairs expected = { { "imei", getDeviceUID() }, { "token", kToken } };
        expected.insert(expected.end(), c.form.begin(), c.form.end());
        EXPECT_EQ(request->form, expected);
    }
    // Without recipients the body ends with both names and nothing after them.
    const auto last = server.lastRequestTo(kAddPath);
    ASSERT_TRUE(last);
    const std::string tail = "&word=&contacts_person=&contacts_group=";
    // Guards the subtraction below, which would wrap around for a body shorter than the tail.
    ASSERT_GE(last->body.size(), tail.size());
    EXPECT_EQ(last->body.substr(last->body.size() - tail.size()), tail);
    // The latest request is the one of "nothing filled", so the name of the uuid must be absent as
    // well as its value.
    EXPECT_EQ(last->body.find("shortcut_uuid"), std::string::npos);
}

TEST_F(ShortcutAddCommandTest, RecipientsTravelAsStyledListsWithNullForEmptyEntries)
{
    // Three contacts: one with just a name, one wholly empty, one complete. The order id, name,
    // main phone, department, station is that of the initialisers and differs from the sorted keys
    // in the expected text.
    auto record = wakeUp();
    record.contacts.push_back({ "", "王五", "", "", "" });
    record.contacts.push_back({});
    record.contacts.push_back({ "10002", "李四", "+86 139-0013-9000", "销售部", "经理" });
    record.departments.push_back({ "d-7", "研发部" });
    record.departments.push_back({});
    ASSERT_TRUE(answerOf([&] { add(record); }));
    const auto request = server.lastRequestTo(kAddPath);
    ASSERT_TRUE(request);
    // Empty fields are left out of an entry, so the first contact shrinks to its name. A wholly
    // empty entry becomes null and keeps its place, so the list still has three elements.
    EXPECT_EQ(request->formValue("contacts_person"), "[\n"
                                                     "   {\n"
                                                     "      \"name\" : \"王五\"\n"
                                                     "   },\n"
                                                     "   null,\n"
                                                     "   {\n"
                                                     "      \"department\" : \"销售部\",\n"
                                                     "      \"id\" : \"10002\",\n"
                                                     "      \"main_phone\" : \"+86 139-0013-9000\",\n"
                                                     "      \"name\" : \"李四\",\n"
                                                     "      \"station\" : \"经理\"\n"
                                                     "   }\n"
                                                     "]\n");
    EXPECT_EQ(request->formValue("contacts_group"), "[\n"
                                                    "   {\n"
                                                    "      \"group_name\" : \"研发部\",\n"
                                                    "      \"group_uuid\" : \"d-7\"\n"
                                                    "   },\n"
                                                    "   null\n"
                                                    "]\n");
    // The lists are the last two pairs.
    ASSERT_GE(request->form.size(), 2u);
    EXPECT_EQ(request->form[request->form.size() - 2].first, "contacts_person");
    EXPECT_EQ(request->form.back().first, "contacts_group");
    // Encoded once: no raw separator of the values reaches the body.
    EXPECT_EQ(request->body.find("+86"), std::string::npos);
    // The plus sign must travel as %2B, since a form decoder turns a bare plus into a blank. The
    // blank itself is written as %20, and the hyphens stay as they are.
    EXPECT_NE(request->body.find("%2B86%20139-0013-9000"), std::string::npos);

    // One empty contact still makes a list, written on one line as "[ null ]". No departments at
    // all give an empty value and not an empty list.
    IShortcutRemind::ShortcutAddRequestStruct onlyEmpty;
    onlyEmpty.contacts.push_back({});
    ASSERT_TRUE(answerOf([&] { add(onlyEmpty); }));
    EXPECT_EQ(server.lastRequestTo(kAddPath)->formValue("contacts_person"), "[ null ]\n");
    EXPECT_EQ(server.lastRequestTo(kAddPath)->formValue("contacts_group"), "");
}

TEST_F(ShortcutAddCommandTest, TheLoggedBodyMasksTheTokenAndNoOutputHoldsIt)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto record = wakeUp();
    record.contacts.push_back({ "10002", "李四", "13900139000", "", "" });
    const auto a = answerOf([&] { add(record); });
    // Both captures end before the first ASSERT, so a missing answer cannot leave the output
    // redirected for later tests.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(a);
    const std::string log = logText();
    const std::string url = "\r\nurl:" + server.baseUrl() + "shortcut/add.json\r\n";
    const std::size_t urlLine = log.find(url);
    ASSERT_NE(urlLine, std::string::npos) << log;
    // The mask replaces just the token's value; the device id before it and the uuid after it
    // remain readable in the log.
    const std::string body = "\r\ncharBody:imei=" + getDeviceUID() + "&token=***&shortcut_uuid=";
    const std::size_t bodyLine = log.find(body);
    ASSERT_NE(bodyLine, std::string::npos) << log;
    EXPECT_LT(urlLine, bodyLine);
    // Steps back from the body line to the line break before it and looks from there for the level
    // tag of that log entry.
    EXPECT_NE(log.find("[DETRC:]", log.rfind("\r\n", bodyLine - 1)), std::string::npos);
    // The body names the recipients: never on the console.
    for (const std::string& output : { out, err })
        EXPECT_EQ(output.find("charBody"), std::string::npos) << output;
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
    // Shows that the token was part of the request, so its absence from the outputs is due to
    // masking.
    EXPECT_EQ(server.lastRequestTo(kAddPath)->formValue("token"), kToken); // it did travel
}

TEST_F(ShortcutAddCommandTest, AnAnswerFillsTheReminderAndItsRecipientsInOrder)
{
    // Numbers come partly as text and partly as numbers, as in "notice_type":1 beside
    // "remind_type":"2", and both forms must be read. The three recipient lists use different key
    // names for the same record fields.
    server.route("POST", kAddPath, Response::json(R"({"code":"0","msg":"ok","zumet":{"result_code":0,"desc":"添加成功",
        "result":{"shortcut":{"shortcut_id":"41","shortcut_uuid":"U-41","shortcut_remind_type":"起床闹钟",
        "title":"起床","repeat_condition":"工作日","repeat_count":"-1","remind_time":"1766444400000",
        "desc_text":"带伞","extra_info":"e","operate_time":"1766400000000","remind_status":"1","word":"w",
        "contacts_person":[{"id":"10002","name":"李四","main_phone":"13900139000","notice_type":1,
                            "remind_type":"2","department":"销售部","station":"经理"}],
        "contacts_group":[{"group_uuid":"d-7","group_name":"研发部"},{"group_name":"市场部"}],
        "contacts":[{"display_name":"王五","phone_number":"13700137000","notice_type":3,"remind_type":4}]}}}})"));
    const auto a = answerOf([&] { add(wakeUp()); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->operation, "add");
    EXPECT_EQ(a->code, 0); // "0" as text
    EXPECT_EQ(a->msg, "ok");
    const auto& r = a->added;
    // Nothing in the answer feeds this field.
    EXPECT_EQ(r.reserved, "");
    EXPECT_EQ(r.shortcut_id, "41");
    EXPECT_EQ(r.shortcut_uuid, "U-41");
    EXPECT_EQ(r.shortcut_remind_type, "起床闹钟");
    EXPECT_EQ(r.title, "起床");
    EXPECT_EQ(r.repeat_condition, "工作日");
    EXPECT_EQ(r.repeat_count, -1);
    EXPECT_EQ(r.remind_time, "1766444400000");
    EXPECT_EQ(r.desc_text, "带伞");
    EXPECT_EQ(r.extra_info, "e");
    EXPECT_EQ(r.operate_time, "1766400000000");
    // The status stays a text here, whereas the read command's record holds it as a number.
    EXPECT_EQ(r.remind_status, "1");
    EXPECT_EQ(r.result_code, 0);
    EXPECT_EQ(r.desc, "添加成功");
    // One person, two departments and one entry of "contacts" are appended to one list in this
    // order: 1 + 2 + 1 = 4.
    ASSERT_EQ(r.contacts.size(), 4u);
    auto c = r.contacts.begin();
    EXPECT_EQ(c->uid, "10002");
    EXPECT_EQ(c->display_name, "李四");
    EXPECT_EQ(c->phone_number, "13900139000");
    EXPECT_EQ(c->notice_type, 1);
    EXPECT_EQ(c->remind_type, 2);
    EXPECT_EQ(c->department, "销售部");
    EXPECT_EQ(c->station, "经理");
    ++c;
    EXPECT_EQ(c->uid, "d-7"); // a department's id
    EXPECT_EQ(c->display_name, "研发部");
    EXPECT_EQ(c->phone_number, "");
    ++c;
    // The second department has no group_uuid, which leaves its uid empty without dropping the
    // entry.
    EXPECT_EQ(c->uid, "");
    EXPECT_EQ(c->display_name, "市场部");
    ++c;
    EXPECT_EQ(c->uid, "");
    EXPECT_EQ(c->display_name, "王五");
    EXPECT_EQ(c->phone_number, "13700137000");
    EXPECT_EQ(c->notice_type, 3);
    EXPECT_EQ(c->remind_type, 4);
    // The answer has no key for this field, so the default of 0 remains.
    EXPECT_EQ(c->is_assist, 0);
}

TEST_F(ShortcutAddCommandTest, RecipientListsAreReadOnlyWhenTheyAreArrays)
{
    struct Case {
        const char* name;
        const char* shortcut;
        std::vector<std::string> names;
    };
    // A list of the wrong type is skipped without stopping the others: with "contacts_person" as
    // an object, the department and the plain contact are still read. Inside an array, an element
    // that is no object still adds an entry with an empty name, so [5, {...}] gives two. Reading a
    // reminder differs, as it also walks over objects.
    const Case cases[] = {
        { "person as an object",
          R"({"contacts_person":{"a":{"name":"李四"}},"contacts_group":[{"group_name":"研发部"}],
              "contacts":[{"display_name":"王五"}]})",
          { "研发部", "王五" } },
        { "group as an object", R"({"contacts_person":[{"name":"李四"}],"contacts_group":{"g":{"group_name":"x"}}})",
          { "李四" } },
        { "texts and numbers", R"({"contacts_person":"李四","contacts_group":7,"contacts":null})", {} },
        { "an element that is no object", R"({"contacts_person":[5,{"name":"李四"}]})", { "", "李四" } },
        { "none", R"({"shortcut_id":"1"})", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Routed anew for each case, so that the answer is the one of this row.
        server.route("POST", kAddPath,
                     Response::json(std::string(R"({"code":0,"zumet":{"result":{"shortcut":)") + c.shortcut + "}}}"));
        const auto a = answerOf([&] { add(); });
        ASSERT_TRUE(a);
        std::vector<std::string> names;
        for (const auto& contact : a->added.contacts)
            names.push_back(contact.display_name);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ShortcutAddCommandTest, PartialAndFailedAnswersLeaveTheRecordEmpty)
{
    struct Case {
        const char* name;
        Response response;
        // Any value above zero selects timedOutAnswerOf(); the number itself is not passed on.
        double advance;
        int code;
        std::string msg;
        // -1 is the value of a record that was not filled, which keeps a failed answer from
        // looking like result code 0.
        int resultCode;
        std::string desc;
        std::string id;
    };
    // The envelope's code is decided first. Code 3 leaves the record untouched although its
    // payload holds a shortcut, and status 500 gives -2 although the body says 0. With code 0, as
    // much is read as is there: "zumet" without a result still gives its code and description,
    // while a result beside "zumet" is ignored.
    const Case cases[] = {
        { "no zumet", Response::json(R"({"code":0,"msg":"ok","result":{"shortcut":{"shortcut_id":"1"}}})"), 0, 0, "ok",
          -1, "", "" },
        { "zumet without result", Response::json(R"({"code":0,"zumet":{"result_code":"2","desc":"登录已过期"}})"), 0, 0,
          "", 2, "登录已过期", "" },
        { "result without shortcut", Response::json(R"({"code":0,"zumet":{"result_code":1,"result":{"id":"1"}}})"), 0,
          0, "", 1, "", "" },
        { "code 3 with a payload",
          Response::json(R"({"code":3,"msg":"失败","zumet":{"result_code":0,"result":{"shortcut":{"shortcut_id":"1"}}}})"),
          0, 3, "失败", -1, "", "" },
        { "not JSON", Response::text("<html>busy</html>"), 0, -1, "数据错误,请重试", -1, "", "" },
        { "status 500", Response::json(R"({"code":0,"zumet":{"result_code":0}})", 500), 0, -2, "服务器请求失败", -1, "",
          "" },
        { "time-out", Response::json("{}"), 20, -3, "服务器响应超时", -1, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", kAddPath, c.response);
        const auto send = [&] { add(wakeUp()); };
        const auto a = c.advance > 0 ? timedOutAnswerOf(send) : answerOf(send);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->msg, c.msg);
        EXPECT_EQ(a->added.result_code, c.resultCode);
        EXPECT_EQ(a->added.desc, c.desc);
        EXPECT_EQ(a->added.shortcut_id, c.id);
        EXPECT_TRUE(a->added.contacts.empty());
        // The condition is never met, so this simply runs the loop for 0.05 s and gives a second,
        // unwanted answer time to arrive before the count is checked.
        test::pumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(callback.answers.size(), 1u);
        // A finished command must also have left the manager, after a failure just as after a
        // success.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
}

} // namespace
} // namespace remindtest
