/*
 * Runs two microblog clients against a test HTTP server and checks what they report and what the
 * service ends up storing. The fixture puts the service's address into the user defaults, where
 * the clients look for it, and the tests pump the main run loop until a report or callback
 * arrives, since nothing is delivered inside the call that started it. The engine keeps its token
 * in the keychain, so a log-in done by one engine serves another made later. With the OAuth client
 * the test itself carries the request token, verifier and access token from step to step.
 */
#include "platform/services/MicroblogClients.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/server/MicroblogService.h"
#include "tests/server/test/CurlSession.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::MicroblogConnection;
using platform::MicroblogEngine;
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
    // Body bytes are gathered apart from the reports, because an answer may come in any number of
    // pieces and the list of reports must not depend on how it was split.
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
        // Both clients keep state that outlives a single object, such as the recorded calls, so
        // they are reset before and after each test.
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
        platform::UserDefaults::standard().setObjectForKey(service.address(), platform::kMicroblogServiceSetting);
    }
    void TearDown() override
    {
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
    }

    std::shared_ptr<MicroblogEngine> engine(Recorder& recorder) const
    {
        // The recorder is handed over by address, so it has to live for as long as the engine may
        // report to it.
        auto made = std::make_shared<MicroblogEngine>(service.appKey(), service.appSecret());
        made->setDelegate(&recorder);
        return made;
    }

    // Logs a fresh engine in; true when the service gave it a token.
    bool logIn(Recorder& recorder) const
    {
        // This engine has to stay alive until the pump ends, since a destroyed engine reports
        // nothing more. The token outlives it in the keychain, so a test can carry on with another
        // engine.
        auto client = engine(recorder);
        client->logIn();
        // The last report is read only after the pump has seen one, so back() is not called on an
        // empty list. If the wait ends without a report, the result is false.
        return test::pumpUntil([&] { return !recorder.reports.empty(); }) && recorder.reports.back() == "logged in";
    }

    // Removes the token together with its expiry. Otherwise the token from the "granted" case
    // would still be there when the next case expects a fresh engine not to be logged in.
    static void forgetLogIn()
    {
        platform::Keychain::shared().remove(MicroblogEngine::kAccessTokenItem);
        platform::Keychain::shared().remove(MicroblogEngine::kExpiryItem);
    }

    // The service is built on the server, so the server must be declared first: members are
    // constructed in this order and destroyed in reverse.
    testserver::HttpServer server;
    testserver::MicroblogService service { server };
};

TEST_F(MicroblogClientsTest, LogInReportsWhatTheServiceAnsweredOnALaterPass)
{
    struct Case {
        const char* name;
        std::function<void(testserver::MicroblogService&)> arrange;
        bool wrongSecret;
        const char* report;
    };
    const Case cases[] = {
        { "granted", {}, false, "logged in" },
        { "refused", [](auto& s) { s.setLogInRefused(true); }, false, "log-in failed" },
        { "denied by the user", [](auto& s) { s.setAuthorizationDenied(true); }, false, "cancelled" },
        { "wrong credentials", {}, true, "log-in failed" },
        { "no service address", [](auto&) {
             platform::UserDefaults::standard().removeObjectForKey(platform::kMicroblogServiceSetting);
         }, false, "log-in failed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so whatever the previous case left behind (token, address,
        // refusal flags) is undone first. This has to happen before arrange, or it would wipe out
        // the change the case is about.
        forgetLogIn();
        platform::UserDefaults::standard().setObjectForKey(service.address(), platform::kMicroblogServiceSetting);
        service.setLogInRefused(false);
        service.setAuthorizationDenied(false);
        // Cases without a change hold an empty function, and calling one of those would throw.
        if (c.arrange)
            c.arrange(service);
        Recorder recorder;
        auto client = std::make_shared<MicroblogEngine>(service.appKey(), c.wrongSecret ? "0000" : service.appSecret());
        client->setDelegate(&recorder);
        EXPECT_FALSE(client->isLoggedIn());
        client->logIn();
        // The page counts as shown as soon as logIn returns, even when there is no service
        // address, and it is gone once the report has come.
        EXPECT_TRUE(client->isAuthorizePageShown());
        EXPECT_TRUE(recorder.reports.empty()) << "not inside the call";
        ASSERT_TRUE(test::pumpUntil([&] { return !recorder.reports.empty(); }));
        // The whole list is compared, not just its last entry, so a second report made in the same
        // pass would show up too.
        EXPECT_EQ(recorder.reports, std::vector<std::string> { c.report });
        EXPECT_FALSE(client->isAuthorizePageShown());
        const bool granted = std::string(c.report) == "logged in";
        // Holding a token is not enough, because isLoggedIn stays true after the token has
        // expired. Only both answers together mean that the engine can be used.
        EXPECT_EQ(client->isLoggedIn() && !client->isAuthorizeExpired(), granted);
    }
}

TEST_F(MicroblogClientsTest, TheTokenExpiresWhenTheServiceSaidItWould)
{
    // The clock has to be set before the log-in, as the end of the token is reckoned from it: a
    // token granted at 1700000000 for 3600 seconds ends at 1700003600, and advancing by 3601 goes
    // past that.
    platform::RunLoop::main().useVirtualClock(1700000000);
    service.setTokenLifetime(3600);
    Recorder recorder;
    ASSERT_TRUE(logIn(recorder));
    // This is not the engine that logged in. It answers from the keychain, which is also why
    // changing the kept expiry further down affects it at once.
    auto client = engine(recorder);
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_FALSE(client->isAuthorizeExpired());
    platform::RunLoop::main().advance(3601);
    EXPECT_TRUE(client->isAuthorizeExpired());
    // Expiry does not log the engine out, so a caller has to ask both questions.
    EXPECT_TRUE(client->isLoggedIn());
    // A kept end that does not read as a time counts as passed.
    ASSERT_TRUE(platform::Keychain::shared().set(MicroblogEngine::kExpiryItem, "soon"));
    EXPECT_TRUE(client->isAuthorizeExpired());
}

TEST_F(MicroblogClientsTest, APostReachesTheServiceAndItsAnswerDecides)
{
    Recorder login;
    ASSERT_TRUE(logIn(login));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* report;
    };
    // Nothing is undone between these cases, so the accepted one has to come first. After it, the
    // refusal, the revoked token and the missing address pile up.
    const Case cases[] = {
        { "accepted", [] {}, "sent" },
        { "refused", [&] { service.setPostsRefused(true); }, "send failed" },
        { "token revoked", [&] { service.revokeTokens(); }, "send failed" },
        { "no service address", [] {
             platform::UserDefaults::standard().removeObjectForKey(platform::kMicroblogServiceSetting);
         }, "send failed" },
    };
    // Counts the accepted posts: 1 after the first case and still 1 after the three failures, so a
    // post that was reported as failed but stored all the same would be noticed.
    std::size_t kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        Recorder recorder;
        auto client = engine(recorder);
        client->sendWeiBoWithTextImage("分享一下", platform::Data { 1, 2, 3 });
        // This holds for the missing address too, a failure that could be known at once: it is
        // still reported on a later pass, so the caller is not called back from inside its own
        // call.
        EXPECT_TRUE(recorder.reports.empty());
        ASSERT_TRUE(test::pumpUntil([&] { return !recorder.reports.empty(); }));
        EXPECT_EQ(recorder.reports, std::vector<std::string> { c.report });
        if (std::string(c.report) == "sent")
            ++kept;
        ASSERT_EQ(service.posts().size(), kept);
    }
    ASSERT_EQ(kept, 1u);
    // Text and picture must arrive byte for byte, the text as UTF-8 and the picture as the three
    // raw bytes 1, 2, 3.
    EXPECT_EQ(service.posts()[0].text, "分享一下");
    EXPECT_EQ(service.posts()[0].picture, std::string("\x01\x02\x03", 3));
}

TEST_F(MicroblogClientsTest, NothingArrivesAfterTheClientOrItsDelegateIsGone)
{
    Recorder login;
    ASSERT_TRUE(logIn(login));
    Recorder recorder;
    auto client = engine(recorder);
    client->sendWeiBoWithTextImage("没人听", std::nullopt);
    // Taking the delegate away after sending must silence an answer that is already on its way,
    // not just later calls.
    client->setDelegate(nullptr);
    auto gone = engine(recorder);
    gone->sendWeiBoWithTextImage("也没人听", std::nullopt);
    gone->logIn();
    // Drops the test's only reference while a post and a log-in are still outstanding.
    gone.reset();
    // Waiting for a stored post proves that a request really went through, so the silence checked
    // below is not just a lack of activity.
    ASSERT_TRUE(test::pumpUntil([&] { return service.posts().size() == 1; }));
    // The condition is never true, so the loop runs for the full 0.3 seconds and a late report has
    // time to show itself.
    platform::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_FALSE(service.posts()[0].picture.size());
}

// Follows the OAuth steps in their order: request token, verifier from the authorize page, access
// token, publishing. Each step needs what the one before it returned.
TEST_F(MicroblogClientsTest, TheSecondServiceGrantsTokensForAVerifierItsPageGaveAndPublishes)
{
    std::optional<std::string> request;
    bool answered = false;
    auto asking = MicroblogOAuthClient::getRequestToken(service.consumerKey(), service.consumerSecret(),
                                                        [&](std::optional<std::string> text) {
                                                            answered = true;
                                                            request = std::move(text);
                                                        });
    EXPECT_FALSE(answered) << "not inside the call";
    ASSERT_TRUE(test::pumpUntil([&] { return answered; }));
    ASSERT_TRUE(request);
    // Reads one value from text like "oauth_token=ab&oauth_token_secret=cd". For "oauth_token", at
    // is 0 and end is 14, so substr(12, 2) gives "ab". Searching with the "=" keeps "oauth_token"
    // from matching "oauth_token_secret". A missing key gives an empty string, and a last field
    // runs to the end of the text.
    auto field = [](const std::string& text, const std::string& key) {
        const std::size_t at = text.find(key + "=");
        if (at == std::string::npos)
            return std::string();
        const std::size_t end = text.find('&', at);
        return text.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
    };
    const std::string key = field(*request, "oauth_token");
    const std::string secret = field(*request, "oauth_token_secret");
    ASSERT_FALSE(key.empty());

    // The page hands out the verifier in its link.
    testserver::client::CurlSession session;
    const auto page = session.fetch(service.authorizePage() + "?oauth_token=" + key);
    ASSERT_EQ(page.status, 200);
    // The verifier sits in a link inside the page, so the text is first cut to begin at its name.
    // What field returns may still carry the markup after the value, and keeping 16 characters
    // drops it.
    const std::string verifier = field(page.body.substr(page.body.find("oauth_verifier")), "oauth_verifier").substr(0, 16);
    ASSERT_EQ(verifier.size(), 16u);

    auto grant = [&](const std::string& given) {
        std::optional<std::string> answer;
        // The flag is shared with the request-token step and is already true. Without clearing it
        // the pump would return at once and the answer would be read before it came.
        answered = false;
        auto call = MicroblogOAuthClient::getAccessToken(service.consumerKey(), service.consumerSecret(), key, secret,
                                                         given, [&](std::optional<std::string> text) {
                                                             answered = true;
                                                             answer = std::move(text);
                                                         });
        EXPECT_TRUE(test::pumpUntil([&] { return answered; }));
        return answer;
    };
    // The wrong verifier is tried first and the right one still works afterwards, so a failed
    // attempt does not use up the request token.
    EXPECT_FALSE(grant("0123456789abcdef")) << "a verifier the page did not give";
    const auto access = grant(verifier);
    ASSERT_TRUE(access);

    // The second round publishes with the request token in place of the access token. The exchange
    // finishes just the same, but the number of posts stays at 1: "finished" means that an answer
    // came, not that the post was taken, and the caller has to read the body to know.
    for (const auto& [token, tokenSecret, reports, posted] :
         { std::tuple { field(*access, "oauth_token"), field(*access, "oauth_token_secret"), std::string("finished"), 1u },
           std::tuple { key, secret, std::string("finished"), 1u } }) {
        Recorder recorder;
        auto publish = MicroblogOAuthClient::publishMsg(service.consumerKey(), service.consumerSecret(), token,
                                                        tokenSecret, "第二个服务", "", "json", &recorder);
        // "response" only marks the start of an answer, so the wait goes on until the connection
        // has finished or failed.
        ASSERT_TRUE(test::pumpUntil([&] { return !recorder.reports.empty() && recorder.reports.back() != "response"; }));
        EXPECT_EQ(recorder.reports.back(), reports);
        EXPECT_EQ(service.posts().size(), posted);
        EXPECT_NE(recorder.bytes.find("errcode"), std::string::npos) << "the service's own answer to read";
    }
    EXPECT_EQ(service.posts()[0].service, 1);
    EXPECT_EQ(service.posts()[0].text, "第二个服务");

    // Without a service address every request fails, later.
    platform::UserDefaults::standard().removeObjectForKey(platform::kMicroblogServiceSetting);
    Recorder offline;
    auto nowhere = MicroblogOAuthClient::publishMsg("k", "s", "t", "ts", "x", "", "json", &offline);
    EXPECT_TRUE(offline.reports.empty());
    ASSERT_TRUE(test::pumpUntil([&] { return !offline.reports.empty(); }));
    EXPECT_EQ(offline.reports, std::vector<std::string> { "failed" });
    Recorder cancelled;
    auto stopped = MicroblogOAuthClient::publishMsg("k", "s", "t", "ts", "x", "", "json", &cancelled);
    // Cancelled before the loop gets to run, so the "failed" report that the same call produced
    // just above must not come.
    stopped->cancel();
    platform::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(cancelled.reports.empty());
}

TEST_F(MicroblogClientsTest, CallsAreRecordedWithoutACredential)
{
    Recorder recorder;
    ASSERT_TRUE(logIn(recorder));
    auto asking = MicroblogOAuthClient::getRequestToken(service.consumerKey(), service.consumerSecret(),
                                                        [](std::optional<std::string>) { });
    // Searches inside each recorded call, so a key or secret buried in a longer text is found as
    // well.
    for (const auto* list : { &MicroblogOAuthClient::calls(), &MicroblogEngine::calls() })
        for (const std::string& call : *list)
            for (const std::string& secret :
                 { service.appKey(), service.appSecret(), service.consumerKey(), service.consumerSecret() })
                EXPECT_EQ(call.find(secret), std::string::npos) << call;
    // The loops above would also pass on empty lists. This makes sure that the engine had recorded
    // something to search.
    EXPECT_FALSE(MicroblogEngine::calls().empty());
}

} // namespace
