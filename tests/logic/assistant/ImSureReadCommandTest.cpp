/*
 * Tests the read receipt command from both sides: how the token and message id travel in a GET
 * query, and how the server's answer becomes a code, a message and a record. Each test sends
 * through the manager, pumps until the callback has stored the answer, and then examines the
 * request kept by the loopback server. Further tests cover how long a command stays listed with
 * the manager and that the token stays out of console output and the log file. Tests that send
 * repeatedly clear the stored answers between rounds, because the waiting helper accepts whatever
 * is already there.
 */
#include "logic/assistant/IAssistant.h"
#include "logic/assistant/ImSureReadCommand.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <list>
#include <string>
#include <vector>

namespace {

using testserver::Response;

constexpr const char* kPath = "/im/sure_read.json";

// What one imSureReadCallback received, and whether its command was still
// listed with the manager at that moment.
struct Answer {
    int code { 0 };
    std::string msg;
    IAssistantCallback::ImSureReadResponseStruct record;
    std::size_t liveCommands { 0 };
};

// Stores read receipt answers and turns an answer of any other kind into a test failure.
// ADD_FAILURE is not fatal, so the test runs on and can report more.
class RecordingCallback : public IAssistantCallback {
public:
    void imSureReadCallback(const int& code, const std::string& msg, const ImSureReadResponseStruct& r) override
    {
        // The count is taken inside the callback because the command is gone from the list soon
        // afterwards.
        answers.push_back({ code, msg, r, ManagerModule::sharedManagerModule()->commandCount() });
    }
    // Only read receipts are sent here.
    void textsendCallback(const int&, const std::string&, const MessageResponseStruct&, const ICommand*) override
    {
        ADD_FAILURE() << "unexpected text send answer";
    }
    void audiosendCallback(const int&, const std::string&, const MessageResponseStruct&, const ICommand*) override
    {
        ADD_FAILURE() << "unexpected voice send answer";
    }
    void getAssistantCallback(const int&, const std::string&, const std::list<AssistantResponseStruct>&) override
    {
        ADD_FAILURE() << "unexpected assistant list answer";
    }
    void updateAssistantCallback(const int&, const std::string&, const UpdateAssistantResponseStruct&) override
    {
        ADD_FAILURE() << "unexpected status update answer";
    }
    void assistantIntroduceCallback(const int&, const std::string&, const AssistantIntroduceResponseStruct&) override
    {
        ADD_FAILURE() << "unexpected introduction answer";
    }
    void giftBuyCallback(const int&, const std::string&, const GiftResponseStruct&, const ICommand*) override
    {
        ADD_FAILURE() << "unexpected gift purchase answer";
    }
    void giftUseCallback(const int&, const std::string&, const GiftResponseStruct&, const ICommand*) override
    {
        ADD_FAILURE() << "unexpected gift use answer";
    }
    void giftRestoreCallback(const int&, const std::string&, const std::list<GiftRestoreResponseStruct>&) override
    {
        ADD_FAILURE() << "unexpected gift list answer";
    }
    void getPhizCallback(const int&, const std::string&, const GetPhizResponseStruct&) override
    {
        ADD_FAILURE() << "unexpected emoticon answer";
    }
    void telsendCallback(const int&, const std::string&, const TelsendeResponseStruct&) override
    {
        ADD_FAILURE() << "unexpected phone relay answer";
    }
    void messageReadCallback(const int&, const std::string&, const MessageReadResponseStruct&) override
    {
        ADD_FAILURE() << "unexpected message read answer";
    }
    std::vector<Answer> answers;
};

class ImSureReadTest : public testing::Test {
protected:
    static constexpr const char* kToken = "Tok3n-Secret_9876";

    // The route accepts every method, so a receipt sent with the wrong one still gets its answer
    // and fails on the method check instead of on a timeout.
    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        setToken(kToken);
        server.route("*", kPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"read"}})"));
    }

    void TearDown() override { ManagerModule::resetForTesting(); }

    static void setToken(const std::string& token) { ASSERT_TRUE(platform::Keychain::shared().set("kToken", token)); }

    // The request is a local that ends on return, while the answer comes later, so the command
    // cannot rely on it. The returned pointer is for comparing and for looking the command up.
    ICommand* send(const std::string& msgId)
    {
        IAssistant::ImSureReadRequestStruct request;
        request.msg_id = msgId;
        return ManagerModule::sharedManagerModule()->getIAssistantInstance()->imSureRead(&callback, request);
    }

    // The one answer of a one-request test.
    std::optional<Answer> onlyAnswer()
    {
        // On a timeout the caller gets nullopt and its ASSERT_TRUE stops the test there.
        if (!test::pumpUntil([&] { return !callback.answers.empty(); }))
            return std::nullopt;
        EXPECT_EQ(callback.answers.size(), 1u);
        return callback.answers.front();
    }

    std::optional<testserver::Request> lastRequest() const { return server.lastRequestTo(kPath); }

    testserver::HttpServer server;
    RecordingCallback callback;
};

TEST_F(ImSureReadTest, IsAGetWithTheTokenAndTheIdInTheQuery)
{
    struct Case {
        const char* name;
        std::string msgId;
        std::string query; // as it arrives, undecoded
    };
    // Letters, digits and "-", "_", ".", "~" travel as they are. "&" and "=" become %26 and %3D,
    // as they would otherwise split the query. The two Chinese characters are three UTF-8 bytes
    // each and give six escapes. An empty id still sends its parameter.
    const Case cases[] = {
        { "plain", "m-1024_a.b~", std::string("token=") + kToken + "&msg_id=m-1024_a.b~" },
        { "ampersand and equals", "a&b=c", std::string("token=") + kToken + "&msg_id=a%26b%3Dc" },
        { "empty", "", std::string("token=") + kToken + "&msg_id=" },
        { "not ASCII", "消息", std::string("token=") + kToken + "&msg_id=%E6%B6%88%E6%81%AF" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are emptied, or the checks below could be met by the previous case's answer
        // or request.
        callback.answers.clear();
        server.clearRecords();
        send(c.msgId);
        ASSERT_TRUE(onlyAnswer());
        const auto request = lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // The raw target shows the exact escapes; the decoded values after it show that a server
        // gets the original text back.
        EXPECT_EQ(request->target, std::string(kPath) + "?" + c.query);
        EXPECT_EQ(request->queryValue("msg_id"), c.msgId);
        EXPECT_EQ(request->queryValue("token"), kToken);
        EXPECT_TRUE(request->body.empty());
        EXPECT_FALSE(request->header("Content-Type"));
    }
}

TEST_F(ImSureReadTest, TheTokenIsEncodedOnceAndAMissingOneIsEmpty)
{
    // Each character here has a meaning in a query. "+" must arrive as %2B: unencoded it could be
    // read as a space, and encoded twice it would be %252B and decode to "%2B".
    setToken("a+b/c=d&e");
    send("m1");
    ASSERT_TRUE(onlyAnswer());
    auto request = lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query, "token=a%2Bb%2Fc%3Dd%26e&msg_id=m1");
    EXPECT_EQ(request->queryValue("token"), "a+b/c=d&e");

    // With no stored token the receipt is still sent, with an empty token parameter.
    ASSERT_TRUE(platform::Keychain::shared().remove("kToken"));
    callback.answers.clear();
    send("m2");
    ASSERT_TRUE(onlyAnswer());
    request = lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->query, "token=&msg_id=m2");
}

TEST_F(ImSureReadTest, AnswersAreReadIntoCodeMessageAndRecord)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        int resultCode; // -1: the answer did not say it succeeded
        std::string desc;
    };
    // The layers are read from the outside in. A body that is not JSON gives -1 and status 500
    // gives -2, even though that body would parse. With outer code 5 the payload is skipped, so
    // its 3 never reaches the record, which keeps -1. Codes written as text are converted, "7" to
    // 7, while an array for result_code or a number for desc leaves the default in place.
    const Case cases[] = {
        { "success", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"read"}})"), 0, "ok",
          0, "read" },
        { "service refuses", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":12,"desc":"无此消息"}})"),
          0, "ok", 12, "无此消息" },
        { "codes as text", Response::json(R"({"code":"0","msg":"ok","zumet":{"result_code":"7","desc":"x"}})"), 0,
          "ok", 7, "x" },
        { "server code not zero", Response::json(R"({"code":5,"msg":"失败","zumet":{"result_code":3,"desc":"no"}})"),
          5, "失败", -1, "" },
        { "empty object", Response::json("{}"), 0, "", -1, "" },
        { "no payload", Response::json(R"({"code":0,"msg":"ok"})"), 0, "ok", -1, "" },
        { "payload not an object", Response::json(R"({"code":0,"msg":"ok","zumet":"done"})"), 0, "ok", -1, "" },
        { "members of the wrong type", Response::json(R"({"code":0,"zumet":{"result_code":[1],"desc":5}})"), 0, "",
          -1, "" },
        { "not JSON", Response::text("<html><body>busy</body></html>"), -1, "数据错误,请重试", -1, "" },
        { "status 500", Response::json(R"({"code":0,"zumet":{"result_code":9,"desc":"x"}})", 500), -2,
          "服务器请求失败", -1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callback.answers.clear();
        // Replaces the answer set for this path by SetUp or by the previous case.
        server.route("*", kPath, c.response);
        send("m1");
        const auto a = onlyAnswer();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->msg, c.msg);
        EXPECT_EQ(a->record.result_code, c.resultCode);
        EXPECT_EQ(a->record.desc, c.desc);
    }
}

TEST_F(ImSureReadTest, TheCommandIsListedDuringItsCallbackAndGoneAfterIt)
{
    // Both are sent before any pumping, so both commands exist at the same time and their
    // addresses must differ.
    const ICommand* first = send("m1");
    const ICommand* second = send("m2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, second);
    EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(first));
    EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(second));

    // The expected sum of 3 comes from 2 + 1: the first callback sees both commands, the second
    // only its own. Removal before the callback would give 1 + 0, and no removal at all 2 + 2.
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    // Each command was still listed while its callback ran, and is gone now.
    EXPECT_EQ(callback.answers[0].liveCommands + callback.answers[1].liveCommands, 3u);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    // The condition is never true, so this just pumps until its limit of 0.2 and gives a surplus
    // answer the chance to show up.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(callback.answers.size(), 2u);
}

// Covers two ways for the token to leak: from the request's own query and from an answer that
// repeats it, once as readable JSON and once as text that cannot be parsed.
TEST_F(ImSureReadTest, NoOutputLineCarriesTheToken)
{
    const std::string token = "tok-SECRET-4711";
    setToken(token);
    server.route("*", kPath,
                 Response::json(R"({"code":0,"msg":"ok","token":")" + token + R"(","zumet":{"result_code":0}})"));
    // No ASSERT may return between here and the matching GetCaptured calls, since a capture left
    // open would upset the next test that starts one. The waits therefore keep their results in
    // bools that are checked later.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    send("m1");
    const bool answered = test::pumpUntil([&] { return callback.answers.size() >= 1; });
    // Changed only after the first answer is in, so that the first send cannot receive this text.
    server.route("*", kPath, Response::text("token=" + token + " not json"));
    send("m2");
    const bool unreadable = test::pumpUntil([&] { return callback.answers.size() >= 2; });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered && unreadable);
    // Confirms that the second answer really went down the path for unreadable data.
    ASSERT_EQ(callback.answers[1].code, -1);

    const auto request = lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("token"), token); // it did travel

    const std::string log = test::logFileText(getDocumentDir());
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(token), std::string::npos) << output;
    // The request must be in the log with its token masked; otherwise an empty log would pass the
    // search above.
    EXPECT_NE(log.find("im/sure_read.json?token=***&msg_id=m1"), std::string::npos) << log;
}

} // namespace
