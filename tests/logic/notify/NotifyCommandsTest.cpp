/*
 * Sends the notify module's three requests to a test server and checks both what goes out and what
 * comes back through the callback. The fixture first stores a token in the keychain; a test then
 * sets the server's answer, sends through INotify with the shared recorder as callback, and pumps
 * until the recorder holds one more report. After that it reads the server's last request or the
 * recorded responses. The route has to stand before the send, and the report count has to be taken
 * before it too, because that count is the only sign that an answer arrived.
 */
#include "logic/core/FixedText.h"
#include "logic/notify/INotify.h"
#include "logic/notify/INotifyCallback.h"

#include "platform/security/Keychain.h"
#include "tests/logic/command/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace commandtest;
using testserver::Response;

// Each callback appends to reports and to the list of its own response type. An index into reports
// therefore counts answers of all three kinds, while an index into broadcasts, contacts or commits
// counts one kind only.
class RecordingNotifyCallback : public INotifyCallback {
public:
    struct Report {
        int code { 0 };
        std::string message;
        // Kept only to compare addresses. The module lists no command once an answer is in, so the
        // pointer must not be followed later.
        const ICommand* command { nullptr };
    };

    void getBroadcastCallback(const int& code, const std::string& message, const GetBroadcastResponseStruct& r,
                              const ICommand* command) override
    {
        reports.push_back({ code, message, command });
        broadcasts.push_back(r);
    }
    void getPublicContactsCallback(const int& code, const std::string& message,
                                   const GetPublicContactsResponseStruct& r, const ICommand* command) override
    {
        reports.push_back({ code, message, command });
        contacts.push_back(r);
    }
    void commitPublicResCallback(const int& code, const std::string& message, const CommitPublicResResponseStruct& r,
                                 const ICommand* command) override
    {
        reports.push_back({ code, message, command });
        commits.push_back(r);
    }

    std::vector<Report> reports;
    std::vector<GetBroadcastResponseStruct> broadcasts;
    std::vector<GetPublicContactsResponseStruct> contacts;
    std::vector<CommitPublicResResponseStruct> commits;
};

// Percent-encoding leaves letters, digits and the dot alone, so the expected targets can join this
// text in as it stands.
constexpr const char* kToken = "T0k.en";

class NotifyCommandsTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // The request structs are given no token, yet the expected requests carry this one. A
        // failed assertion here keeps the test body from running.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
    }

    INotify& notify() { return *ManagerModule::sharedManagerModule()->getINotifyInstance(); }

    // Waits for at least one report more than before the send, so an answer delivered while send()
    // is still running counts as well. A timeout ends only this helper, not the test; callers then
    // read with at(), which throws when the record is missing.
    void exchange(const std::string& path, Response answer, const std::function<void()>& send)
    {
        server.route("*", path, std::move(answer));
        const std::size_t before = recorder.reports.size();
        send();
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.reports.size() > before; }));
    }

    // The request struct dies when this returns, before the answer is pumped, so the command
    // cannot rely on a reference to it.
    ICommand* broadcast(const char* timestamp)
    {
        INotify::GetBroadcastRequestStruct request;
        logic::setFixedText(request.timestamp, timestamp);
        return notify().getBroadcast(&recorder, request);
    }

    ICommand* publicContacts(const char* timestamp)
    {
        INotify::GetPublicContractsRequestStruct request;
        logic::setFixedText(request.timestamp, timestamp);
        return notify().getPublicContractList(&recorder, request);
    }

    // Commands hold this object's address while they run, so it has to outlive them. Assigning an
    // empty recorder clears the lists but keeps the address.
    RecordingNotifyCallback recorder;
};

TEST_F(NotifyCommandsTest, EachRequestHasItsPathMethodHeaderAndBody)
{
    // number1, number3 and number4 stay unset on purpose of the check: the body must still name
    // them, with empty values.
    INotify::CommitPublicResRequestStruct commit;
    logic::setFixedText(commit.title, "Front desk & co");
    logic::setFixedText(commit.desc, "前台");
    logic::setFixedText(commit.number0, "0571-1");
    logic::setFixedText(commit.number2, "+86 138");
    logic::setFixedText(commit.mail, "a@b.c");

    const std::string device = getDeviceUID();
    struct Case {
        const char* name;
        std::function<ICommand*()> send;
        const char* method;
        std::string target;
        std::string body;
    };
    // Values are percent-encoded with a blank as %20, so "17 00" arrives as 17%2000 and "+86 138"
    // as %2B86%20138. The POST target keeps a bare question mark, and its body starts with a
    // separator.
    const Case cases[] = {
        { "announcements", [&] { return broadcast("0"); }, "GET",
          "/org/broadcast.json?imei=" + device + "&token=" + kToken + "&timestamp=0", "" },
        { "public contacts", [&] { return publicContacts("17 00"); }, "GET",
          "/org/orgpubliccontractlist.json?token=" + std::string(kToken) + "&timestamp=17%2000&version=2", "" },
        { "commit", [&] { return notify().commitPublicRes(&recorder, commit); }, "POST", "/org/public_res_commit.json?",
          "&token=" + std::string(kToken)
              + "&title=Front%20desk%20%26%20co&desc=%E5%89%8D%E5%8F%B0&number0=0571-1&number1=&number2=%2B86%20138"
                "&number3=&number4=&mail=a%40b.c" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the request count of 1 below would hold for the first case only.
        server.clearRecords();
        // The route takes the path alone, cut before the question mark. It accepts every method,
        // so a wrong one shows in the comparison below.
        server.route("*", c.target.substr(0, c.target.find('?')), Response::json(R"({"code":0})"));
        const std::size_t before = recorder.reports.size();
        const ICommand* key = c.send();
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.reports.size() > before; }));
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, c.method);
        EXPECT_EQ(request->target, c.target);
        EXPECT_EQ(request->body, c.body);
        // Expected of the two GET requests as well, although their bodies are empty.
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(server.requestCount(), 1u);
        // The command reports with itself as the key it was started under.
        EXPECT_EQ(recorder.reports.back().command, key);
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
}

TEST_F(NotifyCommandsTest, AnnouncementsAreReadFromTheirList)
{
    exchange("/org/broadcast.json", Response::json(R"({"code":0,"msg":"m","zumet":{"result_code":"2","userid":"u1",
        "desc":"d","timestamp":1700,"result":{"broadcast":[
          {"broad_id":"9","broad_title":"t","broad_date":"2023-01-02 03:04:05","broad_from":"f","broad_kind":"k",
           "broad_href":"http://h","broad_desc":"x","read_status":"1"},
          {"broad_id":10}]}}})"),
             [&] { broadcast("0"); });
    const auto& r = recorder.broadcasts.at(0);
    EXPECT_EQ(recorder.reports[0].message, "m");
    EXPECT_EQ(r.resultCode, 2);  // a text of digits reads as the number
    EXPECT_EQ(r.userId, "u1");
    EXPECT_EQ(r.description, "d");
    EXPECT_EQ(r.timestamp, 1700);
    ASSERT_EQ(r.broadcasts.size(), 2u);
    const auto& first = r.broadcasts.front();
    EXPECT_EQ(first.id, "9");
    EXPECT_EQ(first.title, "t");
    EXPECT_EQ(first.date, "2023-01-02 03:04:05");
    EXPECT_EQ(first.from, "f");
    EXPECT_EQ(first.kind, "k");
    EXPECT_EQ(first.link, "http://h");
    EXPECT_EQ(first.description, "x");
    EXPECT_EQ(first.readStatus, "1");
    // The second entry's broad_id is the number 10. A number is not taken for a text field, but
    // the entry itself stays in the list.
    EXPECT_EQ(r.broadcasts.back().id, "");

    // An object in place of the list yields its values in name order.
    exchange("/org/broadcast.json", Response::json(R"({"code":0,"zumet":{"result":{"broadcast":
        {"b":{"broad_id":"2"},"a":{"broad_id":"1"}}}}})"),
             [&] { broadcast("0"); });
    const auto& objectList = recorder.broadcasts.at(1).broadcasts;
    ASSERT_EQ(objectList.size(), 2u);
    // "b" with id 2 comes first in the answer, yet "a" with id 1 leads the list.
    EXPECT_EQ(objectList.front().id, "1");
}

TEST_F(NotifyCommandsTest, PublicContactsAreReadOnlyFromAnArray)
{
    exchange("/org/orgpubliccontractlist.json", Response::json(R"({"code":0,"zumet":{"result_code":0,"userid":"u",
        "desc":"d","timeaspn":"88","result":{"contacts":{"contact":[
          {"title":"T","desc":"D","phone_number":"1","phone_number1":"2","phone_number2":"3","phone_number3":"4",
           "phone_number4":"5","mail":"m@x"}]}}}})"),
             [&] { publicContacts("0"); });
    const auto& r = recorder.contacts.at(0);
    // Here the result code is kept as text: the number 0 becomes "0", where the announcements turn
    // the text "2" into a number.
    EXPECT_EQ(r.resultCode, "0");
    EXPECT_EQ(r.timestamp, "88");
    ASSERT_EQ(r.contacts.size(), 1u);
    const auto& c = r.contacts.front();
    EXPECT_EQ(std::vector<std::string>({ c.title, c.desc, c.phoneNumber, c.phoneNumber1, c.phoneNumber2,
                                         c.phoneNumber3, c.phoneNumber4, c.mail }),
              std::vector<std::string>({ "T", "D", "1", "2", "3", "4", "5", "m@x" }));

    exchange("/org/orgpubliccontractlist.json",
             Response::json(R"({"code":0,"zumet":{"result_code":"2","result":{"contacts":{"contact":{"title":"T"}}}}})"),
             [&] { publicContacts("0"); });
    EXPECT_EQ(recorder.contacts.at(1).resultCode, "2");
    // A single object under "contact" gives no entries, unlike the announcements, which accept an
    // object in place of their list.
    EXPECT_TRUE(recorder.contacts.at(1).contacts.empty());
}

TEST_F(NotifyCommandsTest, FailuresAndAnswersWithoutPayloadLeaveTheRecordEmpty)
{
    struct Case {
        const char* name;
        Response answer;
        int code;
        std::string message;
    };
    // Code 9 comes with a filled payload that must be ignored, and HTTP 500 with valid JSON whose
    // status must decide. The last case succeeds with code 0 and still fills nothing.
    const Case cases[] = {
        { "not JSON", Response::text("<html/>"), -1, "数据错误,请重试" },
        { "HTTP 500", Response::json("{}", 500), -2, "服务器请求失败" },
        { "server code", Response::json(R"({"code":9,"msg":"x","zumet":{"result_code":2,"userid":"u"}})"), 9, "x" },
        { "no payload", Response::json(R"({"code":0})"), 0, "" },
    };
    INotify::CommitPublicResRequestStruct commit;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts every case with empty lists, so at(0) below is this case's answer and not the
        // first case's.
        recorder = {};
        exchange("/org/broadcast.json", c.answer, [&] { broadcast("0"); });
        exchange("/org/orgpubliccontractlist.json", c.answer, [&] { publicContacts("0"); });
        exchange("/org/public_res_commit.json", c.answer, [&] { notify().commitPublicRes(&recorder, commit); });
        for (const auto& report : recorder.reports) {
            EXPECT_EQ(report.code, c.code);
            EXPECT_EQ(report.message, c.message);
        }
        EXPECT_EQ(recorder.broadcasts.at(0).resultCode, -1); // a fresh record is no success
        EXPECT_EQ(recorder.broadcasts.at(0).userId, "");
        EXPECT_EQ(recorder.contacts.at(0).resultCode, "");
        EXPECT_EQ(recorder.commits.at(0).resultCode, "");
        EXPECT_EQ(recorder.commits.at(0).userId, "");
    }
}

} // namespace
