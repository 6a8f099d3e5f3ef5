/*
 * Sends the requests of the "more" module to a loopback server and checks both ends: the exact
 * request that went out and the record the callback received. Each exchange sets the route first,
 * then sends, then runs the loop until the recorder holds one more report. The recorder keeps the
 * common code and message in one list and the typed records in a list per operation, all growing
 * through a test. The tests cover request encoding, the parsing of odd or partial answers, and
 * failures; the last one checks the fixed-size text helpers without a server.
 */
#include "logic/core/FixedText.h"
#include "logic/more/IMore.h"
#include "logic/more/IMoreCallback.h"
#include "logic/more/OrgPublicPhoneNumberCommand.h"

#include "logic/core/StyledJson.h"
#include "platform/security/Keychain.h"
#include "platform/text/PercentEncoding.h"
#include "tests/logic/command/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace commandtest;
using testserver::Response;
using Callback = IMoreCallback;

// Records every report, in order, with the module manager's live count at
// that moment.
class RecordingMoreCallback : public IMoreCallback {
public:
    struct Report {
        int code { 0 };
        std::string msg;
    };

    void getVersionCallback(const int& code, const std::string& msg, const VersionResponseStruct& r) override
    {
        record(code, msg);
        versions.push_back(r);
    }
    void feedbackCallback(const int& code, const std::string& msg, const FeedbackResponseStruct& r) override
    {
        record(code, msg);
        feedbacks.push_back(r);
    }
    void helpCallback(const int& code, const std::string& msg, const HelpResponseStruct& r) override
    {
        record(code, msg);
        helps.push_back(r);
    }
    void orgPublicResCategorypCallback(const int& code, const std::string& msg,
                                       const OrgPublicResCategoryResponseStruct& r) override
    {
        record(code, msg);
        categories.push_back(r);
    }
    void orgPublicPhoneNumberpCallback(const int& code, const std::string& msg,
                                       const OrgPublicPhoneNumberResponseStruct& r) override
    {
        record(code, msg);
        phones.push_back(r);
    }

    // Holds the reports of all operations together, while each list below grows only for its own.
    // The indexes agree only when a test sends a single kind of request: after one help and one
    // category request, the category record is categories[0] but its report is reports[1].
    std::vector<Report> reports;
    std::vector<VersionResponseStruct> versions;
    std::vector<FeedbackResponseStruct> feedbacks;
    std::vector<HelpResponseStruct> helps;
    std::vector<OrgPublicResCategoryResponseStruct> categories;
    std::vector<OrgPublicPhoneNumberResponseStruct> phones;

private:
    void record(int code, const std::string& msg) { reports.push_back({ code, msg }); }
};

// The token holds characters that must be encoded once.
constexpr const char* kToken = "tok+1/2=";
// "+" becomes %2B, "/" becomes %2F and "=" becomes %3D. Encoding twice would turn %2B into %252B,
// and no encoding would let a form decoder read "+" as a space, so comparing with this text
// catches both.
constexpr const char* kEncodedToken = "tok%2B1%2F2%3D";

// Adds a stored token and a recorder to the common command fixture. The base SetUp runs first, and
// the token is stored raw, so the encoded form expected in the requests has to come from the
// commands themselves.
class MoreCommandsTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
    }

    IMore& more() { return *ManagerModule::sharedManagerModule()->getIMoreInstance(); }

    // The count is the total since the recorder was last emptied, not the number of new reports.
    // More reports than asked for also end the wait, so a test that cares about repeats has to
    // compare the size itself.
    bool waitForReports(std::size_t count)
    {
        return test::pumpUntil([&] { return recorder.reports.size() >= count; });
    }

    // Sends with `send` against `answer` on `path` and waits for the report.
    void exchange(const std::string& path, Response answer, const std::function<void()>& send)
    {
        // The route takes any method, so a wrong one would go unnoticed here; the request table
        // test compares the method itself.
        server.route("*", path, std::move(answer));
        send();
        // The size is read after send has returned, so this relies on the report coming from the
        // loop and not from inside send. A failed assertion leaves only this helper, not the test
        // that called it; the tests read records with at(), which throws when the record is not
        // there.
        ASSERT_TRUE(waitForReports(recorder.reports.size() + 1));
    }

    RecordingMoreCallback recorder;
};

// Compares the whole target and body as text, so the order of the parameters counts as well: the
// version request puts the token first, the others with a query put it last.
TEST_F(MoreCommandsTest, EachRequestHasItsPathMethodQueryAndBody)
{
    IMore::FeedbackRequestStruct feedback;
    logic::setFixedText(feedback.bug_type, "1");
    // Holds the characters that would break a form body: "&" and "=" would start a new field, and
    // "+" would be read as a space. The space has to travel as %20 and the Chinese character as
    // its three UTF-8 bytes, %E4%B8%AD.
    logic::setFixedText(feedback.bug_content, "a&b=c d+中");
    IMore::OrgPublicPhoneNumberRequestStruct phones;
    phones.page = 3;

    struct Case {
        const char* name;
        std::function<void()> send;
        const char* method;
        std::string target;
        std::string body;
    };
    const std::string token = kEncodedToken;
    const Case cases[] = {
        { "version", [&] { more().getVersion(&recorder); }, "GET", "/app/version.json?token=" + token + "&app_type=iphone", "" },
        { "help", [&] { more().getHelp(&recorder); }, "GET", "/app/help.json?app_type=ios&token=" + token, "" },
        { "feedback", [&] { more().feedback(&recorder, feedback); }, "POST", "/app/reportbug.json",
          "token=" + token + "&bug_type=1&bug_content=a%26b%3Dc%20d%2B%E4%B8%AD&bug_report_date=" },
        { "categories", [&] { more().orgPublicResCategory(&recorder, "0"); }, "GET",
          "/org/orgpublicrescategory.json?timestamp=0&token=" + token, "" },
        { "phone numbers", [&] { more().orgPublicPhoneNumber(&recorder, phones); }, "POST",
          "/org/public_phone_number.json?", "page=3&token=" + token },
    };
    const std::string ok = R"({"code":0,"msg":"","zumet":{"result_code":0}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the cases before, so that lastRequest cannot return an old one
        // when the current case sends nothing.
        server.clearRecords();
        const std::size_t before = recorder.reports.size();
        // Routes are set by path alone, so the query is cut off: "/app/help.json?app_type=ios..."
        // gives "/app/help.json". The feedback target has no "?", find returns npos, and substr
        // then keeps the whole text.
        const std::string path = c.target.substr(0, c.target.find('?'));
        server.route("*", path, Response::json(ok));
        c.send();
        ASSERT_TRUE(waitForReports(before + 1));
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, c.method);
        EXPECT_EQ(request->target, c.target);
        EXPECT_EQ(request->body, c.body);
        EXPECT_EQ(recorder.reports.back().code, 0);
        // The command is gone once it has reported.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
    // The records were cleared at the start of the last case, so this counts the phone number
    // request alone and shows that it was sent once.
    EXPECT_EQ(server.requestCount(), 1u);
}

// Empty fields are left out of a condition, and a condition with no field at all becomes null
// instead of being dropped. Three conditions therefore give three elements, and each keeps its
// position.
TEST_F(MoreCommandsTest, PhoneNumberConditionsTravelAsOneEncodedStyledArray)
{
    IMore::OrgPublicPhoneNumberRequestStruct request;
    request.page = 1;
    request.conditions = {
        { "12", "", "7", "" },  // as the screens fill them
        { "", "", "", "" },     // nothing given
        { "1", "g&n", "2", "s n" },
    };
    exchange("/org/public_phone_number.json", Response::json(R"({"code":0})"),
             [&] { more().orgPublicPhoneNumber(&recorder, request); });

    const std::string body = server.lastRequest()->body;
    const std::string prefix = "page=1&token=" + std::string(kEncodedToken) + "&conditions=";
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix. It has to hold before substr cuts by the prefix length.
    ASSERT_EQ(body.rfind(prefix, 0), 0u) << body;
    const std::string encoded = body.substr(prefix.size());
    // None of these characters may appear raw: "&" and "=" would split the field, and a quote,
    // brace, space or line break would mean that the JSON went out unencoded.
    EXPECT_EQ(encoded.find_first_of("&= \n\"{"), std::string::npos) << encoded;
    const auto text = platform::text::percentDecode(encoded);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, OrgPublicPhoneNumberCommand::conditionsText(request.conditions));

    Json::Value sent;
    ASSERT_TRUE(logic::parseJson(*text, sent));
    ASSERT_TRUE(sent.isArray());
    ASSERT_EQ(sent.size(), 3u);
    // The names come back sorted, so the comparison depends on which members were sent and not on
    // their order in the text. It also proves that the empty groupname and selectname are absent,
    // not sent as empty strings.
    EXPECT_EQ(sent[0].getMemberNames(), (std::vector<std::string> { "groupid", "selectid" }));
    EXPECT_EQ(sent[0]["groupid"].asString(), "12");
    EXPECT_EQ(sent[0]["selectid"].asString(), "7");
    EXPECT_TRUE(sent[1].isNull());
    EXPECT_EQ(sent[2]["groupname"].asString(), "g&n");
    EXPECT_EQ(sent[2]["selectname"].asString(), "s n");
    // Styled: one member per line.
    EXPECT_NE(text->find("\"groupid\" : \"12\",\n"), std::string::npos) << *text;
}

// The server spells two keys oddly: the address is under "dowload_url" and the size under
// "vfile_sizeersion_name". The answer also carries "download_url" and "file_size" with other
// values, so a parser changed to the regular spelling would yield "no" and 99 and fail here. The
// two desc texts check that the outer one and the one inside result are kept apart.
TEST_F(MoreCommandsTest, VersionReadsTheServersOwnKeys)
{
    exchange("/app/version.json", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"outer",
        "result":{"version_code":"12","version_name":"2.1","dowload_url":"http://d/x.ipa","download_url":"no",
                  "vfile_sizeersion_name":"2048","file_size":99,"desc":"inner"}}})"),
             [&] { more().getVersion(&recorder); });
    const auto& v = recorder.versions.at(0);
    EXPECT_EQ(recorder.reports[0].msg, "ok");
    EXPECT_EQ(v.result_code, 0);
    EXPECT_EQ(v.desc, "outer");
    EXPECT_EQ(v.version_desc, "inner");
    EXPECT_EQ(v.version_code, "12");
    EXPECT_EQ(v.version_name, "2.1");
    EXPECT_EQ(v.download_url, "http://d/x.ipa");
    // The size arrives as the text "2048" and is turned into a number.
    EXPECT_EQ(v.file_size, 2048);

    exchange("/app/version.json", Response::json(R"({"code":0,"zumet":{"result_code":0,
        "result":{"download_url":"x","file_size":5,"vfile_sizeersion_name":"big"}}})"),
             [&] { more().getVersion(&recorder); });
    // The second answer has only the regularly spelled keys plus a size that is no number. The
    // address stays empty and the size is 0, not the 5 given under "file_size".
    EXPECT_EQ(recorder.versions.at(1).download_url, "");
    EXPECT_EQ(recorder.versions.at(1).file_size, 0);
}

TEST_F(MoreCommandsTest, HelpWithoutResultHasAnEmptyAddress)
{
    exchange("/app/help.json", Response::json(R"({"code":0,"zumet":{"result_code":0,"desc":"d"}})"),
             [&] { more().getHelp(&recorder); });
    // The result code comes as text this time, and "4" must be read as 4.
    exchange("/app/help.json", Response::json(R"({"code":0,"zumet":{"result_code":"4","result":{"href":"http://h/"}}})"),
             [&] { more().getHelp(&recorder); });
    EXPECT_EQ(recorder.helps.at(0).result_code, 0);
    EXPECT_EQ(recorder.helps.at(0).href, "");
    EXPECT_EQ(recorder.helps.at(0).desc, "d");
    EXPECT_EQ(recorder.helps.at(1).result_code, 4);
    EXPECT_EQ(recorder.helps.at(1).href, "http://h/");
}

// Ids are read from numbers and from numeric text alike, so "7" gives 7 and 3 gives 3, while text
// fields accept only strings. The groups come as 7 then 2 and the categories as 3 then 1, so
// sorting by id would fail the checks.
TEST_F(MoreCommandsTest, CategoryTreeKeepsTheAnswersOrderAndTypes)
{
    exchange("/org/orgpublicrescategory.json", Response::json(R"({"code":0,"zumet":{"result_code":0,"desc":"d",
        "timestamp":"1700","result":{"groups":{"group":[
          {"id":"7","name":"B","categorys":{"category":[
             {"id":3,"name":"c3","pid":12,"gid":"g"},{"id":1,"name":"c1","pid":"12"}]}},
          {"id":2,"name":"A"}]}}}})"),
             [&] { more().orgPublicResCategory(&recorder, "0"); });
    // Refers into the recorder's vector, which the next exchange may reallocate, so it is used
    // only up to that point; the later answers are fetched by index.
    const auto& r = recorder.categories.at(0);
    EXPECT_EQ(r.timestamp, "1700");
    ASSERT_EQ(r.groups.size(), 2u);
    const auto& first = r.groups.front();
    EXPECT_EQ(first.id, 7);
    EXPECT_EQ(first.name, "B");
    ASSERT_EQ(first.categorys.size(), 2u);
    EXPECT_EQ(first.categorys.front().id, 3);
    EXPECT_EQ(first.categorys.front().pid, "");  // a number is no text
    EXPECT_EQ(first.categorys.front().gid, "g");
    EXPECT_EQ(first.categorys.back().name, "c1");
    EXPECT_EQ(first.categorys.back().pid, "12");
    EXPECT_EQ(r.groups.back().id, 2);
    EXPECT_TRUE(r.groups.back().categorys.empty());

    // An object in place of the list yields its values in name order.
    exchange("/org/orgpublicrescategory.json", Response::json(R"({"code":0,"zumet":{"result_code":0,
        "result":{"groups":{"group":{"b":{"id":2},"a":{"id":1}}}}}})"),
             [&] { more().orgPublicResCategory(&recorder, "1700"); });
    const auto& objectGroups = recorder.categories.at(1).groups;
    ASSERT_EQ(objectGroups.size(), 2u);
    // The answer lists "b" with id 2 before "a" with id 1, so finding 1 in front shows that the
    // names decide the order, not the position in the text.
    EXPECT_EQ(objectGroups.front().id, 1);
    // The request carried 1700 but the answer has no timestamp, so the record stays empty: the
    // value sent is not copied into it.
    EXPECT_EQ(recorder.categories.at(1).timestamp, "");

    exchange("/org/orgpublicrescategory.json", Response::json(R"({"code":0,"zumet":{"result_code":0,"result":{}}})"),
             [&] { more().orgPublicResCategory(&recorder, "1"); });
    // An empty result still counts as a payload: the groups are empty but the result code is the
    // server's 0, unlike the failures below, where it stays at kNoResultCode.
    EXPECT_TRUE(recorder.categories.at(2).groups.empty());
    EXPECT_EQ(recorder.categories.at(2).result_code, 0);
}

// The answer gives the mails before the calls, yet the calls must come first in the merged list.
// An entry such as "120、130" stays one number; it is not split at the separator.
TEST_F(MoreCommandsTest, PhoneEntriesListTelephonesBeforeMailboxes)
{
    exchange("/org/public_phone_number.json", Response::json(R"({"code":0,"zumet":{"result_code":0,"result":{
        "contacts":{"contact":[
          {"id":"5","title":"Desk","desc":"d","type":"t","mails":{"mail":[{"phone_number":"a@b"}]},
           "calls":{"call":[{"phone_number":"110"},{"phone_number":"120、130"}]}},
          {"id":5,"title":"N"}]},
        "pager":{"total_pages":"3","total_count":21,"cur_page":1}}}})"),
             [&] {
                 IMore::OrgPublicPhoneNumberRequestStruct request;
                 request.page = 1;
                 more().orgPublicPhoneNumber(&recorder, request);
             });
    const auto& r = recorder.phones.at(0);
    EXPECT_EQ(r.total_pages, 3);
    EXPECT_EQ(r.total_count, 21);
    EXPECT_EQ(r.cur_page, 1);
    ASSERT_EQ(r.contacts.size(), 2u);
    const auto& desk = r.contacts.front();
    EXPECT_EQ(desk.id, "5");
    EXPECT_EQ(desk.type, "t");
    // Copied into pairs so that one comparison covers values, kinds, order and count together.
    std::vector<std::pair<std::string, std::string>> numbers;
    for (const auto& n : desk.numbers)
        numbers.emplace_back(n.phone_number, n.kind);
    EXPECT_EQ(numbers, (std::vector<std::pair<std::string, std::string>> {
                           { "110", "电话" }, { "120、130", "电话" }, { "a@b", "邮箱" } }));
    // The same rule does not hold for the pager, whose counts are numbers and are read from text
    // as well: "3" gives 3 above.
    EXPECT_EQ(r.contacts.back().id, "");  // a number is no text

    exchange("/org/public_phone_number.json",
             Response::json(R"({"code":0,"zumet":{"result_code":0,"result":{"pager":{"total_count":4}}}})"),
             [&] { more().orgPublicPhoneNumber(&recorder, {}); });
    EXPECT_TRUE(recorder.phones.at(1).contacts.empty());
    EXPECT_EQ(recorder.phones.at(1).total_count, 4);
}

// Each kind of failure goes through three operations, which must all report the same code and
// message. Text that cannot be parsed and an empty body give -1. Status 500 gives -2 although its
// body is valid JSON, so the status decides there. A server code of 7 is passed on with its own
// message, and the payload beside it is ignored: its result code 0 and desc "x" must not reach the
// record.
TEST_F(MoreCommandsTest, FailuresReachTheCallbackOnceWithAnUnfilledRecord)
{
    struct Case {
        const char* name;
        Response answer;
        int code;
        std::string msg;
    };
    const Case cases[] = {
        { "not JSON", Response::text("<html>oops</html>"), -1, "数据错误,请重试" },
        { "empty body", Response::empty(), -1, "数据错误,请重试" },
        { "HTTP 500", Response::json("{}", 500), -2, "服务器请求失败" },
        { "server code", Response::json(R"({"code":7,"msg":"no","zumet":{"result_code":0,"desc":"x"}})"), 7, "no" },
        { "no payload", Response::json(R"({"code":0})"), 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the lists again at index 0 for each case. The object itself stays in place, so
        // the pointer handed to the commands remains valid.
        recorder = {};
        exchange("/app/help.json", c.answer, [&] { more().getHelp(&recorder); });
        exchange("/org/orgpublicrescategory.json", c.answer, [&] { more().orgPublicResCategory(&recorder, "0"); });
        exchange("/org/public_phone_number.json", c.answer, [&] { more().orgPublicPhoneNumber(&recorder, {}); });
        // Stops the test when the number is wrong, because the checks below index the typed lists
        // without a range check.
        ASSERT_EQ(recorder.reports.size(), 3u);
        for (const auto& report : recorder.reports) {
            EXPECT_EQ(report.code, c.code);
            EXPECT_EQ(report.msg, c.msg);
        }
        // Never a success nor an expired sign-in without a payload.
        EXPECT_EQ(recorder.helps[0].result_code, Callback::kNoResultCode);
        EXPECT_EQ(recorder.helps[0].desc, "");
        EXPECT_EQ(recorder.categories[0].result_code, Callback::kNoResultCode);
        EXPECT_EQ(recorder.phones[0].result_code, Callback::kNoResultCode);
        EXPECT_TRUE(recorder.phones[0].contacts.empty());
        // The command has to be removed after a failure as well, not only after a good answer.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
    // Gives a late second report the chance to arrive; it would show as a fourth entry. The
    // recorder was emptied at the start of the last case, so the three expected here are the
    // reports of that case.
    drain();
    EXPECT_EQ(recorder.reports.size(), 3u);
}

// The 126 letters fit and the three bytes of the Chinese character do not, so the character is
// dropped whole. Filling up to the last free byte would leave a broken UTF-8 sequence at the end.
TEST(FixedTextTest, TextsAreCutOnWholeCharactersAndReadUpToTheNul)
{
    IMore::FeedbackRequestStruct record;
    const std::string longText(126, 'a');
    logic::setFixedText(record.bug_type, longText + "中");  // 129 bytes: the character does not fit
    EXPECT_EQ(logic::fixedText(record.bug_type), longText);
    // Writes a short text over a long one, so leftovers of the first would show.
    logic::setFixedText(record.bug_type, "x");
    EXPECT_EQ(logic::fixedText(record.bug_type), "x");
    // Index 1 is zero in any case, as the end of "x". Index 2 held an "a" from the long text, so a
    // zero there proves that the rest was cleared and not just ended.
    EXPECT_EQ(record.bug_type[2], '\0');  // the rest is zero-filled again
}

} // namespace
