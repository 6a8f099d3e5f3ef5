#include "platform/services/MicroblogClients.h"

#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::MicroblogConnection;
using platform::MicroblogEngine;
using platform::MicroblogLogIn;
using platform::MicroblogOAuthClient;

// Reports of either client, in the order they came.
class Recorder : public platform::MicroblogEngineDelegate, public platform::MicroblogConnectionDelegate {
public:
    void engineDidLogIn(MicroblogEngine&) override { reports.push_back("logged in"); }
    void engineDidFailToLogIn(MicroblogEngine&) override { reports.push_back("log-in failed"); }
    void engineDidCancelAuthorization(MicroblogEngine&) override { reports.push_back("cancelled"); }
    void engineDidSendWeibo(MicroblogEngine&) override { reports.push_back("sent"); }
    void engineDidFailToSendWeibo(MicroblogEngine&) override { reports.push_back("send failed"); }
    void connectionDidReceiveResponse(MicroblogConnection&) override { reports.push_back("response"); }
    void connectionDidReceiveData(MicroblogConnection&, const platform::Data& data) override
    {
        bytes.append(data.begin(), data.end());
    }
    void connectionDidFinishLoading(MicroblogConnection&) override { reports.push_back("finished"); }
    void connectionDidFailWithError(MicroblogConnection&, const std::string&) override { reports.push_back("failed"); }

    std::vector<std::string> reports;
    std::string bytes;
};

class MicroblogClientsTest : public testing::Test {
public:
    void SetUp() override
    {
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
    }
    void TearDown() override
    {
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
    }
    static void drain()
    {
        for (int i = 0; i < 3; ++i)
            platform::RunLoop::main().poll();
    }
};

TEST_F(MicroblogClientsTest, LogInReportsTheScriptedOutcomeOnALaterPass)
{
    struct Case {
        MicroblogLogIn outcome;
        const char* report;
        bool loggedInAfter;
    };
    for (const Case& c : { Case { MicroblogLogIn::Succeeded, "logged in", true },
                           Case { MicroblogLogIn::Failed, "log-in failed", false },
                           Case { MicroblogLogIn::Cancelled, "cancelled", false } }) {
        MicroblogEngine::reset();
        MicroblogEngine::script().expired = true;
        MicroblogEngine::script().logIn = c.outcome;
        Recorder recorder;
        auto engine = std::make_shared<MicroblogEngine>("key", "secret");
        engine->setDelegate(&recorder);
        engine->logIn();
        EXPECT_TRUE(engine->isAuthorizePageShown());
        EXPECT_TRUE(recorder.reports.empty()) << "not inside the call";
        drain();
        EXPECT_EQ(recorder.reports, std::vector<std::string> { c.report });
        EXPECT_FALSE(engine->isAuthorizePageShown());
        EXPECT_EQ(engine->isLoggedIn() && !engine->isAuthorizeExpired(), c.loggedInAfter) << c.report;
    }
}

TEST_F(MicroblogClientsTest, SendRecordsThePostAndNothingArrivesAfterTheClientOrDelegateIsGone)
{
    MicroblogEngine::script().sendSucceeds = false;
    Recorder recorder;
    auto engine = std::make_shared<MicroblogEngine>("key", "secret");
    engine->setDelegate(&recorder);
    engine->sendWeiBoWithTextImage("hello", platform::Data { 1, 2, 3 });
    drain();
    EXPECT_EQ(recorder.reports, std::vector<std::string> { "send failed" });
    ASSERT_EQ(MicroblogEngine::posts().size(), 1u);
    EXPECT_EQ(MicroblogEngine::posts()[0].text, "hello");
    EXPECT_EQ(MicroblogEngine::posts()[0].picture, (platform::Data { 1, 2, 3 }));

    engine->sendWeiBoWithTextImage("again", std::nullopt);
    engine->setDelegate(nullptr);
    engine->logIn();
    engine.reset();
    drain();
    EXPECT_EQ(recorder.reports.size(), 1u);
    EXPECT_FALSE(MicroblogEngine::posts()[1].picture.has_value());
}

TEST_F(MicroblogClientsTest, TokenAnswersComeFromTheScriptAndCallsHoldNoCredential)
{
    MicroblogOAuthClient::script().requestToken = "oauth_token=r&oauth_token_secret=rs";
    EXPECT_EQ(MicroblogOAuthClient::getRequestToken("ck-123", "cs-456"), "oauth_token=r&oauth_token_secret=rs");
    EXPECT_EQ(MicroblogOAuthClient::getAccessToken("ck-123", "cs-456", "r", "rs", "v"),
              MicroblogOAuthClient::script().accessToken);
    ASSERT_EQ(MicroblogOAuthClient::accessRequests().size(), 1u);
    EXPECT_EQ(MicroblogOAuthClient::accessRequests()[0].verifier, "v");
    auto engine = std::make_shared<MicroblogEngine>("ak-789", "as-000");
    for (const auto* list : { &MicroblogOAuthClient::calls(), &MicroblogEngine::calls() })
        for (const std::string& call : *list)
            for (const char* secret : { "ck-123", "cs-456", "ak-789", "as-000", "rs" })
                EXPECT_EQ(call.find(secret), std::string::npos) << call;
}

TEST_F(MicroblogClientsTest, PublishDeliversTheScriptedBytesOrAFailure)
{
    Recorder ok;
    MicroblogOAuthClient::script().publishReply = R"({"errcode":3,"msg":"x"})";
    auto connection = MicroblogOAuthClient::publishMsg("k", "s", "tk", "ts", "text", "/p.png", "json", &ok);
    EXPECT_TRUE(ok.reports.empty());
    drain();
    EXPECT_EQ(ok.reports, (std::vector<std::string> { "response", "finished" }));
    EXPECT_EQ(ok.bytes, R"({"errcode":3,"msg":"x"})");
    ASSERT_EQ(MicroblogOAuthClient::publishes().size(), 1u);
    EXPECT_EQ(MicroblogOAuthClient::publishes()[0].imagePath, "/p.png");
    EXPECT_EQ(MicroblogOAuthClient::publishes()[0].format, "json");

    Recorder failed;
    MicroblogOAuthClient::script().publishReply.reset();
    auto broken = MicroblogOAuthClient::publishMsg("k", "s", "tk", "ts", "text", "", "json", &failed);
    drain();
    EXPECT_EQ(failed.reports, std::vector<std::string> { "failed" });

    Recorder cancelled;
    auto stopped = MicroblogOAuthClient::publishMsg("k", "s", "tk", "ts", "text", "", "json", &cancelled);
    stopped->cancel();
    drain();
    EXPECT_TRUE(cancelled.reports.empty());
}

} // namespace
