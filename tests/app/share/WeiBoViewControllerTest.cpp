// The microblog sharing screen: the way in from the conversation, opening
// and authorizing with each service, posting and its outcomes, the layout,
// and that no credential reaches the log.

#include "app/assistant/AssistantSessionViewController.h"
#include "app/share/WeiBoViewController.h"
#include "foundation/ravo_log.h"
#include "platform/graphics/Image.h"
#include "platform/services/MicroblogClients.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextView.h"
#include "tests/app/assistant/AssistantScreenFixture.h"

#include <algorithm>
#include <fstream>

namespace {

using platform::MicroblogEngine;
using platform::MicroblogLogIn;
using platform::MicroblogOAuthClient;
using Session = AssistantSessionViewController;
using Share = WeiBoViewController;

constexpr const char* kRedirect = "http://127.0.0.1:9/back";
constexpr const char* kPage = "http://127.0.0.1:9/cgi-bin/authorize";

class ShareScreenTest : public assistantscreen_test::AssistantScreenTest {
public:
    void SetUp() override
    {
        AssistantScreenTest::SetUp();
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
        writeSkinImage("share_icon.png", screentest::kButtonRed, { 38, 39 });
        writeSkinImage("Assistant_bg.png", screentest::kBackgroundGreen, { 320, 480 });
        picture = Utility::getDocumentsDirectory() + "/WeiBoShareImage.png";
        writeImage(picture, ui::Color::blue(), { 80, 80 });
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(kRedirect, Share::kRedirectSetting);
        defaults.setObjectForKey(kPage, Share::kAuthorizePageSetting);
        Share::registerScreen();
    }

    void TearDown() override
    {
        Session::setShareScreenFactory({});
        AssistantScreenTest::TearDown();
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
    }

    // The sharing screen pushed over a plain screen, its opening done.
    std::shared_ptr<Share> open(int service, const std::string& image)
    {
        auto screen = Share::initWithTextImagepathCvrWeiboType("分享的话", image, service);
        show(std::make_shared<ui::ViewController>());
        navigation->pushViewController(screen, false);
        drain();
        return screen;
    }
    std::shared_ptr<Share> open(int service) { return open(service, picture); }

    static void drain()
    {
        for (int i = 0; i < 4; ++i)
            loop().poll();
        ui::ScreenDriver::settle();
    }

    static ui::Button& send(Share& screen) { return *screen.navigationRightButton; }
    static bool sendShown(Share& screen) { return !send(screen).isHidden() && send(screen).isEnabled(); }

    std::vector<std::string> toastTexts() const
    {
        std::vector<std::string> out;
        for (const auto& toast : toasts)
            out.push_back(toast.text);
        return out;
    }

    static std::string item(const char* name) { return platform::Keychain::shared().get(name).value_or(""); }

    static void storeAuthorization()
    {
        auto& keychain = platform::Keychain::shared();
        ASSERT_TRUE(keychain.set(Share::kTokenKeyItem, "kept-key"));
        ASSERT_TRUE(keychain.set(Share::kTokenSecretItem, "kept-secret"));
        ASSERT_TRUE(keychain.set(Share::kVerifierItem, "kept-verifier"));
    }

    static bool loaded(ui::WebView& page, const std::string& url)
    {
        const auto& loads = page.loads();
        return std::any_of(loads.begin(), loads.end(), [&](const auto& load) { return load.url == url; });
    }

    std::string picture;
};

TEST_F(ShareScreenTest, TheShareButtonShowsTheSheetWhoseButtonsOpenTheirService)
{
    struct Case {
        int button;
        bool online;
        int pushed; // the service, or -1 for nothing
    };
    for (const Case& c : { Case { 0, true, 0 }, Case { 1, true, 1 }, Case { 0, false, -1 }, Case { 2, true, -1 } }) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.online ? " online" : " offline"));
        storeAssistant("7", "小薇", 2);
        auto conversation = Session::initWithAssistantData(rowOf("7"));
        show(conversation);
        delegate->online = c.online;
        auto* share = dynamic_cast<ui::Button*>(conversation->m_tailView()->viewWithTag(Session::kShareButtonTag));
        ASSERT_TRUE(share);
        EXPECT_EQ(share->frame(), (ui::Rect { 5, 25, 38, 39 }));
        ui::Driver::tapView(*share);
        ASSERT_TRUE(ui::ScreenDriver::presentedSheet());
        EXPECT_EQ(ui::ScreenDriver::presentedSheet()->buttonTitles(),
                  (std::vector<std::string> { Session::shareServiceName(0), Session::shareServiceName(1), "取消" }));
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(c.button));
        drain();
        auto* pushed = dynamic_cast<Share*>(top());
        if (c.pushed < 0) {
            EXPECT_EQ(top(), conversation.get());
        } else {
            ASSERT_TRUE(pushed);
            EXPECT_EQ(pushed->m_weibotype, c.pushed);
            EXPECT_EQ(pushed->content, Session::shareText());
            EXPECT_EQ(pushed->contentImagePath, picture);
        }
        navigation.reset();
        ui::ViewController::setRootViewController(*window, nullptr);
        drain();
    }
}

TEST_F(ShareScreenTest, TheFirstServiceOpensReadyOrLogsInFirst)
{
    struct Case {
        const char* name;
        bool loggedIn;
        bool expired;
        MicroblogLogIn logIn;
        bool logsIn;
        std::vector<std::string> toasts;
        bool sendShown;
        bool closed;
    };
    const Case cases[] = {
        { "ready", true, false, MicroblogLogIn::Failed, false, {}, true, false },
        { "expired, log-in succeeds", true, true, MicroblogLogIn::Succeeded, true, { "登录成功！" }, true, false },
        { "not logged in, log-in fails", false, false, MicroblogLogIn::Failed, true, { "登录失败！" }, false, false },
        { "expired, cancelled", true, true, MicroblogLogIn::Cancelled, true, {}, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MicroblogEngine::reset();
        toasts.clear();
        MicroblogEngine::script() = { c.loggedIn, c.expired, c.logIn, true };
        auto screen = open(Share::kServiceEngine);
        const auto& calls = MicroblogEngine::calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "logIn"), c.logsIn ? 1 : 0);
        EXPECT_EQ(toastTexts(), c.toasts);
        if (!c.toasts.empty()) {
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
            EXPECT_EQ(toasts[0].offset, 60);
        }
        EXPECT_EQ(sendShown(*screen), c.sendShown);
        EXPECT_EQ(top() != screen.get(), c.closed);
        EXPECT_TRUE(screen->weiBoEngine->redirectURI() == kRedirect);
    }
}

TEST_F(ShareScreenTest, TheSecondServiceIsAuthorizedInItsPageAndStaysAuthorized)
{
    auto screen = open(Share::kServicePage);
    EXPECT_EQ(item(Share::kTokenKeyItem), "request-key");
    EXPECT_EQ(item(Share::kTokenSecretItem), "request-secret");
    EXPECT_FALSE(sendShown(*screen));
    ASSERT_TRUE(screen->m_webView);
    auto page = screen->m_webView;
    EXPECT_EQ(page->frame(), (ui::Rect { 0, 44, 320, ui::Screen::main().bounds().height() - 44 }));
    ASSERT_FALSE(page->loads().empty());
    EXPECT_EQ(page->loads()[0].url, std::string(kPage) + "?oauth_token=request-key");

    const std::string back = std::string(kRedirect) + "?oauth_token=request-key&oauth_verifier=v";
    page->clickLink(back);
    drain();
    EXPECT_EQ(item(Share::kTokenKeyItem), "access-key");
    EXPECT_EQ(item(Share::kTokenSecretItem), "access-secret");
    EXPECT_EQ(item(Share::kVerifierItem), "v");
    ASSERT_EQ(MicroblogOAuthClient::accessRequests().size(), 1u);
    EXPECT_EQ(MicroblogOAuthClient::accessRequests()[0].requestKey, "request-key");
    EXPECT_FALSE(loaded(*page, back));
    EXPECT_FALSE(screen->m_webView);
    EXPECT_FALSE(page->superview());
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "登录成功！" });
    EXPECT_TRUE(sendShown(*screen));

    // The next share opens ready.
    MicroblogOAuthClient::calls().clear();
    auto second = open(Share::kServicePage);
    EXPECT_TRUE(sendShown(*second));
    EXPECT_FALSE(second->m_webView);
    EXPECT_TRUE(MicroblogOAuthClient::calls().empty());
}

TEST_F(ShareScreenTest, TheAuthorizationPageTakesOnlyAWholeVerifierAndOnlyWebAddresses)
{
    struct Case {
        const char* url;
        bool loads;
        bool closes;
    };
    const Case cases[] = {
        { "http://127.0.0.1:9/back?oauth_verifier=&oauth_token=request-key", true, false },
        { "http://127.0.0.1:9/back?oauth_verifier=v=w&x=y", true, false },
        { "https://127.0.0.1:9/next?a=b=c&oauth_verifier", true, false },
        { "http://127.0.0.1:9/cgi-bin/authorize?checkType=error", true, true },
        { "javascript:location='http://127.0.0.1:9/back?oauth_verifier=v'", false, false },
        { "file:///etc/passwd?oauth_verifier=v", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        platform::Keychain::shared().remove(Share::kVerifierItem);
        auto screen = open(Share::kServicePage);
        auto page = screen->m_webView;
        ASSERT_TRUE(page);
        page->clickLink(c.url);
        drain();
        EXPECT_EQ(loaded(*page, c.url), c.loads);
        EXPECT_EQ(item(Share::kTokenKeyItem), "request-key") << "nothing stored";
        EXPECT_EQ(item(Share::kVerifierItem), "");
        EXPECT_TRUE(MicroblogOAuthClient::accessRequests().empty());
        EXPECT_FALSE(sendShown(*screen));
        EXPECT_EQ(top() != screen.get(), c.closes);
    }
}

TEST_F(ShareScreenTest, ATokenAnswerWithoutItsTwoValuesStoresNothing)
{
    storeAuthorization();
    platform::Keychain::shared().remove(Share::kVerifierItem);
    MicroblogOAuthClient::script().requestToken = "oauth_token=only-key";
    auto screen = open(Share::kServicePage);
    EXPECT_FALSE(screen->m_webView);
    EXPECT_EQ(item(Share::kTokenKeyItem), "kept-key");
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "登录失败！" });

    toasts.clear();
    MicroblogOAuthClient::script() = {};
    MicroblogOAuthClient::script().accessToken = "oauth_token=a&oauth_token_secret=b=c";
    screen = open(Share::kServicePage);
    ASSERT_TRUE(screen->m_webView);
    screen->m_webView->clickLink(std::string(kRedirect) + "?oauth_verifier=v");
    drain();
    EXPECT_EQ(item(Share::kTokenKeyItem), "request-key");
    EXPECT_EQ(item(Share::kTokenSecretItem), "request-secret");
    EXPECT_EQ(item(Share::kVerifierItem), "") << "a later share must authorize again";
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "登录失败！" });
    EXPECT_FALSE(sendShown(*screen));
}

TEST_F(ShareScreenTest, QueryValuesCountOnlyPartsOfExactlyTwoPieces)
{
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        { "oauth_token=k&oauth_token_secret=s", "k" },
        { "http://h/p?x=1&oauth_token=k#frag", "k" },
        { "http://h/p?oauth_token=", "" },
        { "oauth_token=a=b", std::nullopt },
        { "oauth_token", std::nullopt },
        { "xoauth_token=k", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Share::queryValue(c.text, "oauth_token"), c.value) << c.text;
}

TEST_F(ShareScreenTest, OfflineNothingIsPostedAndSendStaysEnabled)
{
    MicroblogEngine::script().loggedIn = true;
    for (int service : { Share::kServiceEngine, Share::kServicePage }) {
        SCOPED_TRACE(service);
        storeAuthorization();
        auto screen = open(service);
        delegate->online = false;
        ui::Driver::sendControlEvent(send(*screen), ui::TouchUpInside);
        drain();
        EXPECT_TRUE(MicroblogEngine::posts().empty());
        EXPECT_TRUE(MicroblogOAuthClient::publishes().empty());
        EXPECT_TRUE(sendShown(*screen));
        EXPECT_FALSE(screen->isPosting());
        delegate->online = true;
    }
}

TEST_F(ShareScreenTest, TheFirstServicePostsOnceWhileBusyAndReportsTheOutcome)
{
    for (bool succeeds : { true, false }) {
        SCOPED_TRACE(succeeds ? "ok" : "failed");
        MicroblogEngine::reset();
        MicroblogEngine::script().loggedIn = true;
        MicroblogEngine::script().sendSucceeds = succeeds;
        toasts.clear();
        auto screen = open(Share::kServiceEngine);
        screen->m_TxtView->setText("改过的话");
        ui::Driver::tapView(send(*screen));
        EXPECT_FALSE(send(*screen).isEnabled());
        EXPECT_TRUE(screen->m_IndicatorView->isAnimating());
        EXPECT_FALSE(screen->m_IndicatorView->isHidden());
        ui::Driver::tapView(send(*screen));
        screen->rightBtnClick();
        drain();
        ASSERT_EQ(MicroblogEngine::posts().size(), 1u);
        EXPECT_EQ(MicroblogEngine::posts()[0].text, "改过的话");
        const std::string bytes = platform::Files::read(picture).value_or("");
        EXPECT_EQ(MicroblogEngine::posts()[0].picture, platform::Data(bytes.begin(), bytes.end()));
        EXPECT_EQ(toastTexts(), std::vector<std::string> { succeeds ? "发送成功！" : "发送失败！" });
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
        EXPECT_EQ(toasts[0].offset, 70);
        EXPECT_TRUE(sendShown(*screen));
        EXPECT_FALSE(screen->m_IndicatorView->isAnimating());
        EXPECT_TRUE(screen->m_IndicatorView->isHidden());
        EXPECT_EQ(top() == screen.get(), !succeeds);
        EXPECT_EQ(screen->m_TxtView->text(), "改过的话");
    }
}

TEST_F(ShareScreenTest, TheSecondServiceReadsItsReplyAndOnlyANumericZeroIsASuccess)
{
    struct Case {
        std::optional<std::string> reply;
        const char* toast;
        bool closes;
    };
    const Case cases[] = {
        { std::string(R"({"errcode":0})"), "发送成功!", true },
        { std::string(R"({"errcode":3,"msg":"x"})"), "发送失败:x", false },
        { std::string("<html>busy</html>"), "发送失败", false },
        { std::string(R"({"msg":"ok"})"), "发送失败", false },
        { std::string(R"({"errcode":"0"})"), "发送失败", false },
        { std::nullopt, "发送失败", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.value_or("(failed connection)"));
        MicroblogOAuthClient::reset();
        MicroblogOAuthClient::script().publishReply = c.reply;
        toasts.clear();
        storeAuthorization();
        auto screen = open(Share::kServicePage);
        ui::Driver::tapView(send(*screen));
        ui::Driver::tapView(send(*screen));
        EXPECT_FALSE(send(*screen).isEnabled());
        drain();
        ASSERT_EQ(MicroblogOAuthClient::publishes().size(), 1u);
        const auto& publish = MicroblogOAuthClient::publishes()[0];
        EXPECT_EQ(publish.tokenKey, "kept-key");
        EXPECT_EQ(publish.text, "分享的话");
        EXPECT_EQ(publish.imagePath, picture);
        EXPECT_EQ(publish.format, "json");
        EXPECT_EQ(toastTexts(), std::vector<std::string> { c.toast });
        EXPECT_TRUE(sendShown(*screen));
        EXPECT_TRUE(screen->m_IndicatorView->isHidden());
        EXPECT_FALSE(screen->connection);
        EXPECT_EQ(top() != screen.get(), c.closes);
    }
}

TEST_F(ShareScreenTest, TheScreenOutlivesItsUserUntilThePostEnds)
{
    storeAuthorization();
    auto screen = open(Share::kServicePage);
    ui::Driver::tapView(*screen->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_TRUE(screen->m_TxtView->isHidden());
    EXPECT_NE(top(), screen.get());
    // A post that was under way when the user left.
    screen->rightBtnClick();
    std::weak_ptr<Share> weak = screen;
    screen.reset();
    EXPECT_FALSE(weak.expired()) << "kept while posting";
    drain();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "发送成功!" });
}

TEST_F(ShareScreenTest, TheThumbnailLeansOverTheEditorOnlyForAPictureThatLoads)
{
    MicroblogEngine::script().loggedIn = true;
    auto screen = open(Share::kServiceEngine);
    EXPECT_EQ(screen->m_TxtView->frame(), (ui::Rect { 10, 54, 300, 120 }));
    EXPECT_EQ(screen->m_TxtView->text(), "分享的话");
    ASSERT_TRUE(screen->m_ImgView);
    EXPECT_EQ(screen->m_ImgView->frame(), (ui::Rect { 220, 144, 100, 100 }));
    EXPECT_DOUBLE_EQ(screen->m_ImgView->rotation(), 0.43611112);
    EXPECT_DOUBLE_EQ(screen->m_ImgView->shadowOpacity(), 0.8);
    EXPECT_EQ(screen->m_ImgView->shadowColor(), ui::Color::white());
    EXPECT_DOUBLE_EQ(screen->m_IndicatorView->center().y, 120);
    auto shot = render(*window, "share-compose.png");
    // The picture's middle, and its top right corner turned down into the right edge.
    EXPECT_TRUE(screentest::near(shot->pixelAt(270 * 2, 194 * 2), ui::Color::blue()));
    EXPECT_FALSE(screentest::near(shot->pixelAt(318 * 2, 146 * 2), ui::Color::blue()));

    const std::string broken = Utility::getDocumentsDirectory() + "/broken.png";
    std::ofstream(broken) << "not a picture";
    for (const std::string& path : { std::string(), broken }) {
        SCOPED_TRACE(path);
        MicroblogEngine::posts().clear();
        auto plain = open(Share::kServiceEngine, path);
        EXPECT_FALSE(plain->m_ImgView);
        ui::Driver::sendControlEvent(send(*plain), ui::TouchUpInside);
        drain();
        ASSERT_EQ(MicroblogEngine::posts().size(), 1u);
        EXPECT_FALSE(MicroblogEngine::posts()[0].picture.has_value());
    }
}

TEST_F(ShareScreenTest, NoCredentialReachesTheLog)
{
    test::TempDir logs;
    auto& defaults = platform::UserDefaults::standard();
    const std::vector<std::pair<const char*, const char*>> secrets {
        { Share::kAppKeySetting, "1234509876" },
        { Share::kAppSecretSetting, "abcdef0123456789abcdef0123456789" },
        { Share::kConsumerKeySetting, "801234567" },
        { Share::kConsumerSecretSetting, "fedcba9876543210fedcba9876543210" },
    };
    for (const auto& [key, value] : secrets)
        defaults.setObjectForKey(value, key);
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    MicroblogOAuthClient::script().requestToken = "oauth_token=rk&oauth_token_secret=request-token-secret";
    auto screen = open(Share::kServicePage);
    screen->m_webView->clickLink("javascript:alert(1)");
    screen->m_webView->clickLink(std::string(kRedirect) + "?oauth_verifier=v");
    ui::Driver::sendControlEvent(send(*screen), ui::TouchUpInside);
    drain();
    auto other = open(Share::kServiceEngine, Utility::getDocumentsDirectory() + "/missing.png");
    ui::Driver::sendControlEvent(send(*other), ui::TouchUpInside);
    drain();
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    ravo_log_shutdown();
    const std::string log = test::logFileText(logs.path());
    EXPECT_FALSE(log.empty()) << "the refused load and the missing picture are logged";
    for (const auto& [key, value] : secrets) {
        EXPECT_EQ(log.find(value), std::string::npos) << key;
        EXPECT_EQ(out.find(value), std::string::npos) << key;
    }
    for (const char* token : { "request-token-secret", "access-secret" }) {
        EXPECT_EQ(log.find(token), std::string::npos) << token;
        EXPECT_EQ(out.find(token), std::string::npos) << token;
    }
}

} // namespace
