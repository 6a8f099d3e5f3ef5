/*
 * Drives the read-receipt request end to end against a local HTTP server and checks what is sent,
 * what is posted back and what reaches the logs. The fixture stores the server's address and a
 * token where the app looks for them and collects the posted notifications in a vector. A test
 * routes an answer, sends through the adapter or the app delegate facade, and pumps until a post
 * arrives. That wait only asks whether the vector is non-empty, so it has to be cleared before
 * each further request.
 */
#include "app/login/AppDelegateAdapter.h"
#include "app/assistant/AssistantAdapter.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testserver::Response;

constexpr const char* kPath = "/im/sure_read.json";
constexpr const char* kToken = "tok-SECRET-4711";

class ReadReceiptTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        platform::NotificationCenter::defaultCenter().addObserver(
            this, AssistantAdapter::kImSureReadNotification,
            [this](const platform::Notification& n) { posts.push_back(n); });
    }

    void TearDown() override
    {
        // The observer's lambda captures the fixture, so it goes before the fixture does.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AssistantAdapter::resetForTesting();
        ManagerModule::resetForTesting();
    }

    static void send(const std::string& msgId)
    {
        IAssistant::ImSureReadRequestStruct request;
        request.msg_id = msgId;
        AssistantAdapter::sharedAssistantAdapter()->imSureRead(request);
    }

    // The one post of a one-request test.
    std::optional<platform::Notification> onlyPost()
    {
        // No post before the pump gives up yields nullopt, which the callers turn into a failed
        // ASSERT.
        if (!test::pumpUntil([&] { return !posts.empty(); }))
            return std::nullopt;
        EXPECT_EQ(posts.size(), 1u);
        return posts.front();
    }

    // "<absent>" keeps a missing key apart from one that holds an empty text.
    static std::string text(const platform::Dictionary& info, const std::string& key)
    {
        auto found = info.find(key);
        return found == info.end() ? std::string("<absent>") : found->second.string();
    }

    testserver::HttpServer server;
    std::vector<platform::Notification> posts;
};

TEST_F(ReadReceiptTest, EveryAnswerIsPostedWithCodeMessageAndResultObject)
{
    struct Case {
        const char* name;
        Response response;
        std::string iErrorCode;
        std::string strErrorMsg;
        int resultCode;
        std::string desc;
    };
    // The detail carries the service's own result only when the outer code is 0: there result_code
    // 12 comes through as 12. With code 5 the result_code 3 is dropped for -1 and an empty text.
    // An unreadable body gives code -1, and status 500 gives -2 even though its body is valid
    // JSON.
    const Case cases[] = {
        { "success", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"read"}})"), "0", "ok", 0,
          "read" },
        { "service refuses", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":12,"desc":"无此消息"}})"),
          "0", "ok", 12, "无此消息" },
        { "server code not zero", Response::json(R"({"code":5,"msg":"失败","zumet":{"result_code":3,"desc":"no"}})"),
          "5", "失败", -1, "" },
        { "not JSON", Response::text("<html>busy</html>"), "-1", "数据错误,请重试", -1, "" },
        { "status 500", Response::json("{}", 500), "-2", "服务器请求失败", -1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        server.route("*", kPath, c.response);
        send("m1");
        const auto post = onlyPost();
        ASSERT_TRUE(post);
        const platform::Dictionary& info = post->userInfo;
        // Exactly the three keys checked below, so an extra one fails too.
        EXPECT_EQ(info.size(), 3u);
        EXPECT_EQ(text(info, "iErrorCode"), c.iErrorCode);
        EXPECT_EQ(text(info, "strErrorMsg"), c.strErrorMsg);
        auto detail = info.count("dataDetail") ? info.at("dataDetail").objectAs<AssistantResponseObject>() : nullptr;
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->m_iCode, c.resultCode);
        EXPECT_EQ(detail->m_strMsg, c.desc);
        EXPECT_FALSE(detail->gift_uuid);
    }
    // After five answers, failures included, no command is left in the module.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ReadReceiptTest, TheFacadeSendsTheIdToTheServerIntact)
{
    server.route("*", kPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"read"}})"));
    // Unescaped, "a&msg_id=b" would reach the server as two msg_id pairs; the pair count at the
    // end of the loop catches that. An empty id must still be sent as a pair.
    const std::pair<const char*, std::string> cases[] = {
        { "plain", "80-1001" },
        { "ampersand", "a&msg_id=b" },
        { "empty", "" },
    };
    for (const auto& [name, msgId] : cases) {
        SCOPED_TRACE(name);
        posts.clear();
        // The records pile up over the cases; without this the count of 1 would fail from the
        // second case on.
        server.clearRecords();
        AppDelegateAdapter().imSureRead(msgId);
        ASSERT_TRUE(onlyPost());
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, kPath);
        EXPECT_EQ(requests[0].queryValue("token"), kToken);
        EXPECT_EQ(requests[0].queryValue("msg_id"), msgId);
        EXPECT_EQ(requests[0].queryPairs.size(), 2u);
    }
}

TEST_F(ReadReceiptTest, NoLogLineCarriesTheToken)
{
    server.route("*", kPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"read"}})"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    AppDelegateAdapter().imSureRead("m1");
    // Kept in a variable and asserted after both captures are fetched, since an ASSERT here would
    // leave the test with the output still captured.
    const bool posted = test::pumpUntil([&] { return !posts.empty(); });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(posted);
    ASSERT_EQ(server.requestCount(), 1u);

    const std::string log = test::logFileText(getDocumentDir());
    // An empty log would pass the search below without proving anything.
    ASSERT_FALSE(log.empty());
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
}

} // namespace
