// The microblog sharing screen: the way in from the conversation, opening
// and authorizing with each service, posting and its outcomes, the layout,
// and that no credential reaches the log.

#include "app/assistant/AssistantSessionViewController.h"
#include "app/share/WeiBoViewController.h"
#include "foundation/ravo_log.h"
#include "platform/graphics/Image.h"
#include "platform/services/MicroblogClients.h"
#include "tests/server/MicroblogService.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextView.h"
#include "tests/app/assistant/AssistantScreenFixture.h"
#include "tests/server/test/CurlSession.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "tests/support/PictureBytes.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using platform::MicroblogEngine;
using platform::MicroblogOAuthClient;
using Session = AssistantSessionViewController;
using Share = WeiBoViewController;

// The value of `key` in a query text or page ("" when absent).
std::string fieldOf(const std::string& text, const std::string& key)
{
    // Takes the first place where the key is followed at once by "=". In
    // "oauth_token_secret=s&oauth_token=k" the key oauth_token therefore gives "k", because the
    // longer name has "_" at that place. The start of a name is not checked, so a longer name
    // ending in the key would match too.
    const std::size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size() + 1;
    // Besides "&", a quote, "#" or space ends the value, so the same search works on a link inside
    // a page: from oauth_verifier=ab12" it takes ab12. With none of them the value runs to the end
    // of the text.
    const std::size_t end = text.find_first_of("&\"# ", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// Gives each test an HTTP server of its own with the microblog service on it, and points the
// settings of both clients there. Log-ins and posts therefore travel over the network, and a test
// can tell the service to refuse and can read what it received.
class ShareScreenTest : public assistantscreen_test::AssistantScreenTest {
public:
    void SetUp() override
    {
        // The base goes first: it sets up the bundle that the skin images below are written into.
        AssistantScreenTest::SetUp();
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
        writeSkinImage("share_icon.png", screentest::kButtonRed, { 38, 39 });
        writeSkinImage("Assistant_bg.png", screentest::kBackgroundGreen, { 320, 480 });
        // The conversation hands this same path to the sharing screen, so the file has to lie
        // exactly here.
        picture = Utility::getDocumentsDirectory() + "/WeiBoShareImage.png";
        writeImage(picture, ui::Color::blue(), { 80, 80 });
        auto& defaults = platform::UserDefaults::standard();
        // The addresses and keys are read from the defaults, so they must be stored before a
        // screen is opened.
        defaults.setObjectForKey(service.address(), platform::kMicroblogServiceSetting);
        defaults.setObjectForKey(service.redirectAddress(), Share::kRedirectSetting);
        defaults.setObjectForKey(service.authorizePage(), Share::kAuthorizePageSetting);
        defaults.setObjectForKey(service.appKey(), Share::kAppKeySetting);
        defaults.setObjectForKey(service.appSecret(), Share::kAppSecretSetting);
        defaults.setObjectForKey(service.consumerKey(), Share::kConsumerKeySetting);
        defaults.setObjectForKey(service.consumerSecret(), Share::kConsumerSecretSetting);
        // The authorization page is really fetched, since its text carries the verifier. The base
        // fixture switches fetching off, so this has to follow its SetUp.
        ui::WebView::setFetchesPages(true);
        // Lets the conversation open the sharing screen from its sheet. TearDown takes the factory
        // out again, as it is static and would outlast the test.
        Share::registerScreen();
    }

    void TearDown() override
    {
        Session::setShareScreenFactory({});
        ui::WebView::setFetchesPages(false);
        // Releases the screens, and only then are the clients they work with reset.
        AssistantScreenTest::TearDown();
        MicroblogEngine::reset();
        MicroblogOAuthClient::reset();
    }

    // The sharing screen pushed over a plain screen; its opening started.
    // `pushed`, when given, is called once the screen is on the stack and
    // before the loop runs: what a screen does at once, not what an answer
    // over the network makes of it.
    std::shared_ptr<Share> open(int service, const std::string& image,
                                const std::function<void(Share&)>& pushed = {})
    {
        // A plain screen lies below the new one, so a sharing screen that closes itself shows up
        // as a change of top().
        auto screen = Share::initWithTextImagepathCvrWeiboType("分享的话", image, service);
        show(std::make_shared<ui::ViewController>());
        navigation->pushViewController(screen, false);
        // Runs before the loop has turned, so no answer from the network can have changed the
        // screen yet.
        if (pushed)
            pushed(*screen);
        drain();
        return screen;
    }
    std::shared_ptr<Share> open(int service) { return open(service, picture); }

    static void drain()
    {
        // Several turns, because work run in one turn may queue more for the next. Nothing here
        // waits for an answer; use until() for that.
        for (int i = 0; i < 4; ++i)
            loop().poll();
        ui::ScreenDriver::settle();
    }

    // Runs the loop until `done` holds (the service answers over the network).
    static bool until(const std::function<bool()>& done)
    {
        // The result is kept while settle() finishes the animations, so a screen that closed
        // itself is off the stack when the caller looks at top(). False means the condition did
        // not come to hold.
        const bool held = test::pumpUntil(done);
        ui::ScreenDriver::settle();
        return held;
    }

    static ui::Button& send(Share& screen) { return *screen.navigationRightButton; }
    // Both have to hold: the button is hidden while the service is not authorized and disabled
    // while a post is under way.
    static bool sendShown(Share& screen) { return !send(screen).isHidden() && send(screen).isEnabled(); }

    std::vector<std::string> toastTexts() const
    {
        std::vector<std::string> out;
        for (const auto& toast : toasts)
            out.push_back(toast.text);
        return out;
    }

    // An absent item and an empty one both read as "".
    static std::string item(const char* name) { return platform::Keychain::shared().get(name).value_or(""); }

    // The first service's client as a log-in long ago left it.
    static void storeEngineAuthorization(double until)
    {
        // `until` is in seconds on the platform clock: now + 3600 leaves an hour, now - 1 has
        // already expired. The service never issued this token, so it only serves tests that do
        // not need a post accepted; the others use logInEngine.
        auto& keychain = platform::Keychain::shared();
        ASSERT_TRUE(keychain.set(MicroblogEngine::kAccessTokenItem, "kept-token"));
        // Stored as text in whole seconds; the cast drops the fraction.
        ASSERT_TRUE(keychain.set(MicroblogEngine::kExpiryItem, std::to_string(static_cast<long long>(until))));
    }

    // Logs the first service's client in with the service.
    void logInEngine()
    {
        // With no authorization kept, the screen logs in by itself as it opens. What it stores
        // lets the screens opened later in the test start ready.
        auto screen = open(Share::kServiceEngine);
        ASSERT_TRUE(until([&] { return sendShown(*screen); }));
        // Drops the log-in's own toast, so that tests compare only the toasts they cause.
        toasts.clear();
    }

    // Authorizes the second service as its page would, and keeps what the
    // screen keeps.
    void authorizeSecondService()
    {
        // Three steps, each needing the answer of the one before: a request token, the verifier
        // from the page for that token, then the access token. `answered` is separate from the
        // text because a failed call also answers, with no text.
        std::optional<std::string> request;
        bool answered = false;
        auto asking = MicroblogOAuthClient::getRequestToken(service.consumerKey(), service.consumerSecret(),
                                                            [&](std::optional<std::string> text) {
                                                                answered = true;
                                                                request = std::move(text);
                                                            });
        ASSERT_TRUE(test::pumpUntil([&] { return answered; }));
        ASSERT_TRUE(request);
        const std::string key = fieldOf(*request, "oauth_token");
        const std::string secret = fieldOf(*request, "oauth_token_secret");
        testserver::client::CurlSession session;
        // Reads the page directly, without a web view, and picks the verifier out of the link in
        // its body.
        const std::string verifier = fieldOf(session.fetch(service.authorizePage() + "?oauth_token=" + key).body,
                                             "oauth_verifier");
        std::optional<std::string> access;
        // Must be cleared before the second call, or the wait below would end at once on the first
        // answer.
        answered = false;
        auto granting = MicroblogOAuthClient::getAccessToken(service.consumerKey(), service.consumerSecret(), key,
                                                             secret, verifier, [&](std::optional<std::string> text) {
                                                                 answered = true;
                                                                 access = std::move(text);
                                                             });
        ASSERT_TRUE(test::pumpUntil([&] { return answered; }));
        ASSERT_TRUE(access);
        auto& keychain = platform::Keychain::shared();
        // Key and secret of the access token go under the same items that the screen first uses
        // for the request token. The verifier is stored as well, since without it a later share
        // has to authorize again.
        ASSERT_TRUE(keychain.set(Share::kTokenKeyItem, fieldOf(*access, "oauth_token")));
        ASSERT_TRUE(keychain.set(Share::kTokenSecretItem, fieldOf(*access, "oauth_token_secret")));
        ASSERT_TRUE(keychain.set(Share::kVerifierItem, verifier));
        // Forgets the calls made here, so a test counts only those of the screen.
        MicroblogOAuthClient::calls().clear();
    }

    // The authorization page shown and loaded; its request token.
    static std::string pageShown(Share& screen)
    {
        // The web view appears once the request token has arrived, so the wait covers that call
        // and the loading of the page. On failure the result is "", which callers check before
        // going on.
        if (!until([&] { return screen.m_webView && !screen.m_webView->isLoading(); }))
            return {};
        // The first load is the authorization page, and its address carries the request token.
        return fieldOf(screen.m_webView->loads().front().url, "oauth_token");
    }

    static bool loaded(ui::WebView& page, const std::string& url)
    {
        // Looks through the whole history of loads, so a page that was left again still counts.
        const auto& loads = page.loads();
        return std::any_of(loads.begin(), loads.end(), [&](const auto& load) { return load.url == url; });
    }

    // Declared before the service, which is built on it; members are destroyed in reverse order,
    // so the server also outlives the service.
    testserver::HttpServer blogServer;
    testserver::MicroblogService service { blogServer };
    std::string picture;
};

TEST_F(ShareScreenTest, TheShareButtonShowsTheSheetWhoseButtonsOpenTheirService)
{
    struct Case {
        int button;
        bool online;
        int pushed; // the service, or -1 for nothing
    };
    // Offline, the sheet still appears but its button opens nothing. Button 2 is the cancel entry
    // and opens nothing even when online.
    for (const Case& c : { Case { 0, true, 0 }, Case { 1, true, 1 }, Case { 0, false, -1 }, Case { 2, true, -1 } }) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << (c.online ? " online" : " offline"));
        storeAssistant("7", "小薇", 2);
        auto conversation = Session::initWithAssistantData(rowOf("7"));
        show(conversation);
        // Set before the share button is tapped, so the whole way through the sheet sees this
        // state.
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
        // Null when the conversation is still on top, which is what the cases with -1 expect.
        auto* pushed = dynamic_cast<Share*>(top());
        if (c.pushed < 0) {
            EXPECT_EQ(top(), conversation.get());
        } else {
            ASSERT_TRUE(pushed);
            EXPECT_EQ(pushed->m_weibotype, c.pushed);
            EXPECT_EQ(pushed->content, Session::shareText());
            EXPECT_EQ(pushed->contentImagePath, picture);
        }
        // Lets go of this round's screens, because the next round stores the same assistant and
        // shows a conversation again.
        navigation.reset();
        ui::ViewController::setRootViewController(*window, nullptr);
        drain();
    }
}

TEST_F(ShareScreenTest, TheFirstServiceOpensReadyOrLogsInWithTheService)
{
    const double now = platform::Clock::now();
    struct Case {
        const char* name;
        // Without a value nothing is stored, as if the user had never logged in. A time in the
        // past makes the screen log in again.
        std::optional<double> keptUntil; // a kept authorization and its end
        std::function<void()> arrange;
        bool logsIn;
        std::vector<std::string> toasts;
        bool sendShown;
        bool closed;
    };
    // A refusal by the service and a user who denies end differently: the refusal shows a toast
    // and leaves the screen open without its send button, the denial closes the screen without a
    // toast. A missing service address is handled like a refusal.
    const Case cases[] = {
        { "ready", now + 3600, [] {}, false, {}, true, false },
        { "expired, the service grants", now - 1, [] {}, true, { "登录成功！" }, true, false },
        { "not logged in, the service refuses", std::nullopt, [&] { service.setLogInRefused(true); }, true,
          { "登录失败！" }, false, false },
        { "expired, the user denies", now - 1, [&] { service.setAuthorizationDenied(true); }, true, {}, false, true },
        { "no service address", std::nullopt,
          [] { platform::UserDefaults::standard().removeObjectForKey(platform::kMicroblogServiceSetting); }, true,
          { "登录失败！" }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service lives through all cases and an earlier one may have logged in, so the
        // client, its calls and the stored items are cleared before each case is arranged.
        MicroblogEngine::reset();
        toasts.clear();
        platform::Keychain::shared().remove(MicroblogEngine::kAccessTokenItem);
        platform::Keychain::shared().remove(MicroblogEngine::kExpiryItem);
        if (c.keptUntil)
            storeEngineAuthorization(*c.keptUntil);
        c.arrange();
        // The log-in may well be answered while the loop drains.
        bool shownWhenPushed = false;
        // Taken inside the callback, because the drain at the end of open() may already bring the
        // answer and show the button.
        auto screen = open(Share::kServiceEngine, picture, [&](Share& pushed) { shownWhenPushed = sendShown(pushed); });
        const auto& calls = MicroblogEngine::calls();
        // A kept authorization that is still valid must not cause a log-in, and the other cases
        // cause exactly one.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "logIn"), c.logsIn ? 1 : 0);
        if (c.logsIn) {
            EXPECT_FALSE(shownWhenPushed) << "hidden while logging in";
            // The page goes away on a grant, a refusal and a denial alike, so one wait serves
            // every case.
            ASSERT_TRUE(until([&] { return !screen->weiBoEngine->isAuthorizePageShown(); }));
        }
        EXPECT_EQ(toastTexts(), c.toasts);
        if (!c.toasts.empty()) {
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
            EXPECT_EQ(toasts[0].offset, 60);
        }
        EXPECT_EQ(sendShown(*screen), c.sendShown);
        EXPECT_EQ(top() != screen.get(), c.closed);
        EXPECT_EQ(screen->weiBoEngine->redirectURI(), service.redirectAddress());
        // Undoes whatever arrange() changed; the next case expects a willing service at a known
        // address.
        service.setLogInRefused(false);
        service.setAuthorizationDenied(false);
        platform::UserDefaults::standard().setObjectForKey(service.address(), platform::kMicroblogServiceSetting);
    }
}

TEST_F(ShareScreenTest, TheSecondServiceIsAuthorizedInItsPageAndStaysAuthorized)
{
    auto screen = open(Share::kServicePage);
    const std::string request = pageShown(*screen);
    ASSERT_FALSE(request.empty());
    // While the page is open, the request token is stored under the item that later holds the
    // access token.
    EXPECT_EQ(item(Share::kTokenKeyItem), request);
    EXPECT_FALSE(item(Share::kTokenSecretItem).empty());
    EXPECT_FALSE(sendShown(*screen));
    // A reference of the test's own, so the page can still be examined after the screen has
    // dropped it.
    auto page = screen->m_webView;
    // The page begins below the 44-point bar and takes the rest of the screen, so the back button
    // stays within reach.
    EXPECT_EQ(page->frame(), (ui::Rect { 0, 44, 320, ui::Screen::main().bounds().height() - 44 }));
    EXPECT_EQ(page->loads()[0].url, service.authorizePage() + "?oauth_token=" + request);

    // The page's link carries the verifier back to the redirect address.
    const std::string verifier = fieldOf(page->pageText(), "oauth_verifier");
    ASSERT_EQ(verifier.size(), 16u);
    // The address the service would send the user back to, built from the request token and the
    // verifier in the page.
    const std::string back = service.redirectAddress() + "?oauth_token=" + request + "&oauth_verifier=" + verifier;
    page->clickLink(back);
    // The screen gives up its page once the access token has arrived, so the stored items are read
    // only after this wait.
    ASSERT_TRUE(until([&] { return !screen->m_webView; }));
    EXPECT_NE(item(Share::kTokenKeyItem), request);
    EXPECT_FALSE(item(Share::kTokenKeyItem).empty());
    EXPECT_EQ(item(Share::kVerifierItem), verifier);
    // The screen catches the redirect address and takes the verifier from it; the page itself must
    // not load it.
    EXPECT_FALSE(loaded(*page, back));
    EXPECT_FALSE(page->superview());
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "登录成功！" });
    EXPECT_TRUE(sendShown(*screen));

    // The next share opens ready, and its post is accepted with those tokens.
    MicroblogOAuthClient::calls().clear();
    auto second = open(Share::kServicePage);
    // No wait is needed: with all three items stored the screen is ready as soon as it opens, and
    // neither a page nor a call to the service follows.
    EXPECT_TRUE(sendShown(*second));
    EXPECT_FALSE(second->m_webView);
    EXPECT_TRUE(MicroblogOAuthClient::calls().empty());
    ui::Driver::tapView(send(*second));
    ASSERT_TRUE(until([&] { return !second->isPosting(); }));
    ASSERT_EQ(service.posts().size(), 1u);
    EXPECT_EQ(service.posts()[0].service, 1);
}

TEST_F(ShareScreenTest, TheAuthorizationPageTakesOnlyAWholeVerifierAndOnlyWebAddresses)
{
    struct Case {
        const char* path;
        // `loads` tells whether the web view follows the link, `closes` whether the sharing screen
        // leaves the stack.
        bool loads;
        bool closes;
    };
    // An empty verifier, one with a second "=" and a name without a value are ordinary links: they
    // load, and no access token is asked for. The error answer loads as well but closes the
    // screen. The javascript and file links name a verifier too, but are not web addresses and are
    // not loaded.
    const Case cases[] = {
        { "callback?oauth_verifier=&oauth_token=x", true, false },
        { "callback?oauth_verifier=v=w&x=y", true, false },
        { "next?a=b=c&oauth_verifier", true, false },
        { "callback?checkType=error", true, true },
        { "javascript:location='back?oauth_verifier=v'", false, false },
        { "file:///etc/passwd?oauth_verifier=v", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A kept verifier would let the next screen open ready, without the page this test needs.
        platform::Keychain::shared().remove(Share::kVerifierItem);
        MicroblogOAuthClient::calls().clear();
        auto screen = open(Share::kServicePage);
        const std::string request = pageShown(*screen);
        ASSERT_FALSE(request.empty());
        auto page = screen->m_webView;
        // An entry with a colon is a whole address of its own; the others are paths added to the
        // service's address.
        const std::string url = std::string(c.path).find(':') != std::string::npos ? c.path : service.address() + c.path;
        page->clickLink(url);
        // A drain and not a wait on a condition: the test is about calls that must not be made.
        drain();
        EXPECT_EQ(loaded(*page, url), c.loads);
        EXPECT_EQ(item(Share::kTokenKeyItem), request) << "nothing stored";
        EXPECT_EQ(item(Share::kVerifierItem), "");
        const auto& calls = MicroblogOAuthClient::calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "getAccessToken"), 0);
        EXPECT_FALSE(sendShown(*screen));
        EXPECT_EQ(top() != screen.get(), c.closes);
    }
}

TEST_F(ShareScreenTest, TokensTheServiceRefusesStoreNothing)
{
    auto& keychain = platform::Keychain::shared();
    // Key and secret without a verifier do not count as authorized, so the screen below still asks
    // for a new request token.
    ASSERT_TRUE(keychain.set(Share::kTokenKeyItem, "kept-key"));
    ASSERT_TRUE(keychain.set(Share::kTokenSecretItem, "kept-secret"));
    service.setLogInRefused(true);
    auto screen = open(Share::kServicePage);
    ASSERT_TRUE(until([&] { return !toasts.empty(); }));
    // Without a request token there is no page to show, and the items from before stay as they
    // were.
    EXPECT_FALSE(screen->m_webView);
    EXPECT_EQ(item(Share::kTokenKeyItem), "kept-key");
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "登录失败！" });

    // A verifier the page did not give is refused: nothing is kept.
    toasts.clear();
    service.setLogInRefused(false);
    // Now the request token is granted and replaces "kept-key", so the checks below compare with
    // this new token.
    screen = open(Share::kServicePage);
    const std::string request = pageShown(*screen);
    ASSERT_FALSE(request.empty());
    const std::string secret = item(Share::kTokenSecretItem);
    // The value has the usual 16 characters, so the screen accepts its form and asks for an access
    // token. It is the service that refuses, because it did not give out this verifier.
    screen->m_webView->clickLink(service.redirectAddress() + "?oauth_verifier=0123456789abcdef");
    ASSERT_TRUE(until([&] { return !toasts.empty(); }));
    EXPECT_EQ(item(Share::kTokenKeyItem), request);
    EXPECT_EQ(item(Share::kTokenSecretItem), secret);
    EXPECT_EQ(item(Share::kVerifierItem), "") << "a later share must authorize again";
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "登录失败！" });
    EXPECT_FALSE(sendShown(*screen));
}

TEST_F(ShareScreenTest, QueryValuesCountOnlyPartsOfExactlyTwoPieces)
{
    struct Case {
        const char* text;
        // No value means that the name was not found in a usable part; an empty text means it was
        // there with nothing after "=".
        std::optional<std::string> value;
    };
    // A part counts when it splits at "=" into exactly two pieces: "oauth_token=k" gives "k",
    // while "oauth_token=a=b" has three and "oauth_token" has one. The address before "?" and the
    // fragment after "#" do not belong to the value, and the name has to match as a whole.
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
    // Both services are authorized beforehand, so being offline is the only thing that can hold
    // the post back.
    storeEngineAuthorization(platform::Clock::now() + 3600);
    authorizeSecondService();
    for (int kind : { Share::kServiceEngine, Share::kServicePage }) {
        SCOPED_TRACE(kind);
        auto screen = open(kind);
        // Switched off only after the screen has opened, and on again at the end of the round for
        // the next one.
        delegate->online = false;
        ui::Driver::sendControlEvent(send(*screen), ui::TouchUpInside);
        drain();
        const auto& engineCalls = MicroblogEngine::calls();
        const auto& pageCalls = MicroblogOAuthClient::calls();
        EXPECT_EQ(std::count(engineCalls.begin(), engineCalls.end(), "sendWeibo"), 0);
        EXPECT_EQ(std::count(pageCalls.begin(), pageCalls.end(), "publishMsg"), 0);
        // Still usable, so the user can try again once the connection is back.
        EXPECT_TRUE(sendShown(*screen));
        EXPECT_FALSE(screen->isPosting());
        delegate->online = true;
    }
    EXPECT_TRUE(service.posts().empty());
}

TEST_F(ShareScreenTest, TheFirstServicePostsOnceWhileBusyAndReportsTheOutcome)
{
    // A real log-in, because the service has to accept the token for the first post.
    logInEngine();
    for (bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        service.setPostsRefused(refused);
        toasts.clear();
        auto screen = open(Share::kServiceEngine);
        // The edited text has to be posted, not the one the screen was opened with.
        screen->m_TxtView->setText("改过的话");
        ui::Driver::tapView(send(*screen));
        // Checked before the loop runs: the button has to be disabled in the tap itself, not when
        // the answer arrives.
        EXPECT_FALSE(send(*screen).isEnabled());
        EXPECT_TRUE(screen->m_IndicatorView->isAnimating());
        EXPECT_FALSE(screen->m_IndicatorView->isHidden());
        ui::Driver::tapView(send(*screen));
        // A direct call goes past the disabled button, so the screen itself has to refuse a second
        // post while one is under way.
        screen->rightBtnClick();
        ASSERT_TRUE(until([&] { return !screen->isPosting(); }));
        const auto& calls = MicroblogEngine::calls();
        // The calls add up over both rounds: one after the first, two after the second. A repeated
        // post in either round would raise the number.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "sendWeibo"), refused ? 2 : 1) << "one post per attempt";
        // Still one after the refused round, since the service keeps only what it accepted. The
        // checks below therefore read the first round's post both times.
        ASSERT_EQ(service.posts().size(), 1u);
        EXPECT_EQ(service.posts()[0].text, "改过的话");
        EXPECT_EQ(service.posts()[0].picture, platform::Files::read(picture).value_or(""));
        EXPECT_EQ(toastTexts(), std::vector<std::string> { refused ? "发送失败！" : "发送成功！" });
        EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
        EXPECT_EQ(toasts[0].offset, 70);
        EXPECT_TRUE(sendShown(*screen));
        EXPECT_FALSE(screen->m_IndicatorView->isAnimating());
        EXPECT_TRUE(screen->m_IndicatorView->isHidden());
        // An accepted post closes the screen; a refused one leaves it open with the edited text in
        // place.
        EXPECT_EQ(top() == screen.get(), refused);
        EXPECT_EQ(screen->m_TxtView->text(), "改过的话");
    }
}

TEST_F(ShareScreenTest, TheSecondServiceReadsItsReplyAndOnlyANumericZeroIsASuccess)
{
    authorizeSecondService();
    // A reply scripted for this path is given in place of the service's own answer.
    const std::string publishPath = "/microblog/t/add_pic";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* toast;
        bool closes;
    };
    // Success takes both a good status and an errcode that is the number 0: the text "0" fails,
    // and so does 0 with status 500. A failure shows the service's message after a colon when the
    // reply has one, even with an error status, and the bare text otherwise.
    const Case cases[] = {
        { "accepted", [] {}, "发送成功!", true },
        { "the service's error", [&] { service.setPublishError(3, "x"); }, "发送失败:x", false },
        { "stale tokens", [&] { service.setPublishError(0, ""); service.revokeTokens(); }, "发送失败:token invalid", false },
        { "a page, not JSON", [&] { blogServer.script("POST", publishPath, { testserver::Response::text("<html>busy</html>") }); },
          "发送失败", false },
        { "no errcode", [&] { blogServer.script("POST", publishPath, { testserver::Response::json(R"({"msg":"ok"})") }); },
          "发送失败", false },
        { "a text errcode", [&] { blogServer.script("POST", publishPath, { testserver::Response::json(R"({"errcode":"0"})") }); },
          "发送失败", false },
        { "an error status with errcode 0",
          [&] { blogServer.script("POST", publishPath, { testserver::Response::json(R"({"errcode":0})", 500) }); },
          "发送失败", false },
        { "an error status with the service's error",
          [&] { blogServer.script("POST", publishPath, { testserver::Response::json(R"({"errcode":7,"msg":"忙"})", 503) }); },
          "发送失败:忙", false },
        { "an error status with an errcode and no message",
          [&] { blogServer.script("POST", publishPath, { testserver::Response::json(R"({"errcode":7})", 404) }); },
          "发送失败", false },
        { "no service address",
          [] { platform::UserDefaults::standard().removeObjectForKey(platform::kMicroblogServiceSetting); }, "发送失败",
          false },
    };
    // Read before the first post, to show at the end that no failure, not even that of the revoked
    // tokens, changed the stored key.
    const std::string key = item(Share::kTokenKeyItem);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What a case arranges is not undone, so the order of the rows matters: the accepted post
        // has to come before the tokens are revoked, and the service address goes last.
        c.arrange();
        toasts.clear();
        MicroblogOAuthClient::calls().clear();
        auto screen = open(Share::kServicePage);
        ui::Driver::tapView(send(*screen));
        // A second tap while the post is under way; the single publishMsg below shows that it did
        // nothing.
        ui::Driver::tapView(send(*screen));
        EXPECT_FALSE(send(*screen).isEnabled());
        ASSERT_TRUE(until([&] { return !screen->isPosting(); }));
        EXPECT_EQ(MicroblogOAuthClient::calls(), std::vector<std::string> { "publishMsg" });
        EXPECT_EQ(toastTexts(), std::vector<std::string> { c.toast });
        EXPECT_TRUE(sendShown(*screen));
        EXPECT_TRUE(screen->m_IndicatorView->isHidden());
        // The finished call must be let go on failure as well as on success.
        EXPECT_FALSE(screen->connection);
        EXPECT_EQ(top() != screen.get(), c.closes);
    }
    // Only the first row's post was accepted; the later ones were refused, answered by a script or
    // had no address to go to.
    ASSERT_EQ(service.posts().size(), 1u);
    EXPECT_EQ(service.posts()[0].text, "分享的话");
    EXPECT_EQ(service.posts()[0].picture, platform::Files::read(picture).value_or(""));
    EXPECT_EQ(item(Share::kTokenKeyItem), key);
}

TEST_F(ShareScreenTest, TheScreenOutlivesItsUserUntilThePostEnds)
{
    authorizeSecondService();
    auto screen = open(Share::kServicePage);
    ui::Driver::tapView(*screen->navigationLeftButton);
    ui::ScreenDriver::settle();
    // Leaving hides the editor at once, although the test still holds the screen.
    EXPECT_TRUE(screen->m_TxtView->isHidden());
    EXPECT_NE(top(), screen.get());
    // A post that was under way when the user left.
    screen->rightBtnClick();
    std::weak_ptr<Share> weak = screen;
    // The screen is off the stack and this drops the test's reference, so what keeps it alive now
    // is the running post.
    screen.reset();
    EXPECT_FALSE(weak.expired()) << "kept while posting";
    // The end of the post has to release the screen, or it would stay in memory for good.
    ASSERT_TRUE(until([&] { return weak.expired(); }));
    // The outcome is still reported although the screen is no longer on show.
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "发送成功!" });
    EXPECT_EQ(service.posts().size(), 1u);
}

TEST_F(ShareScreenTest, TheThumbnailLeansOverTheEditorOnlyForAPictureThatLoads)
{
    logInEngine();
    auto screen = open(Share::kServiceEngine);
    EXPECT_EQ(screen->m_TxtView->frame(), (ui::Rect { 10, 54, 300, 120 }));
    EXPECT_EQ(screen->m_TxtView->text(), "分享的话");
    // Decoded on a worker.
    ASSERT_TRUE(until([&] { return !screen->pictureDecoding(); }));
    // The image view is made only when decoding succeeded, so it is looked for after the wait.
    ASSERT_TRUE(screen->m_ImgView);
    // The frame is that of the unturned picture. It starts at y 144 while the editor ends at 54 +
    // 120 = 174, so the two overlap by 30 points.
    EXPECT_EQ(screen->m_ImgView->frame(), (ui::Rect { 220, 144, 100, 100 }));
    // In radians, close to 25 degrees.
    EXPECT_DOUBLE_EQ(screen->m_ImgView->rotation(), 0.43611112);
    EXPECT_DOUBLE_EQ(screen->m_ImgView->shadowOpacity(), 0.8);
    EXPECT_EQ(screen->m_ImgView->shadowColor(), ui::Color::white());
    EXPECT_DOUBLE_EQ(screen->m_IndicatorView->center().y, 120);
    // Rendered at two pixels per point, which is why the points sampled below are doubled.
    auto shot = render(*window, "share-compose.png");
    // The picture's middle, and its top right corner turned down into the right edge.
    EXPECT_TRUE(screentest::near(shot->pixelAt(270 * 2, 194 * 2), ui::Color::blue()));
    EXPECT_FALSE(screentest::near(shot->pixelAt(318 * 2, 146 * 2), ui::Color::blue()));

    const std::string broken = Utility::getDocumentsDirectory() + "/broken.png";
    // The file exists but cannot be decoded, unlike the empty path, which names no file at all.
    std::ofstream(broken) << "not a picture";
    std::size_t posted = 0;
    for (const std::string& path : { std::string(), broken }) {
        SCOPED_TRACE(path);
        auto plain = open(Share::kServiceEngine, path);
        ASSERT_TRUE(until([&] { return !plain->pictureDecoding(); }));
        // With no picture to show there is no image view either, not an empty one.
        EXPECT_FALSE(plain->m_ImgView);
        ui::Driver::sendControlEvent(send(*plain), ui::TouchUpInside);
        ASSERT_TRUE(until([&] { return !plain->isPosting(); }));
        // Both posts go through, so the count rises to 1 and then to 2.
        ASSERT_EQ(service.posts().size(), ++posted);
        // The broken file is left out and only the text is posted; a picture that cannot be shown
        // does not stop the share.
        EXPECT_TRUE(service.posts().back().picture.empty());
    }
}

TEST_F(ShareScreenTest, NoCredentialReachesTheLog)
{
    test::TempDir logs;
    // Opened before the first screen, so the log covers both authorizations and both posts.
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    // The standard streams are captured as well, because a credential printed there would not
    // appear in the log file.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto screen = open(Share::kServicePage);
    const std::string request = pageShown(*screen);
    // Read now, since the access token's secret takes the place of this one in the same item.
    const std::string requestSecret = item(Share::kTokenSecretItem);
    // A refused link, which has to leave a line in the log.
    screen->m_webView->clickLink("javascript:alert(1)");
    const std::string verifier = fieldOf(screen->m_webView->pageText(), "oauth_verifier");
    screen->m_webView->clickLink(service.redirectAddress() + "?oauth_token=" + request + "&oauth_verifier=" + verifier);
    // The results of these waits are not checked here. The two posts counted below show that both
    // ways were gone through to the end.
    until([&] { return !screen->m_webView; });
    ui::Driver::sendControlEvent(send(*screen), ui::TouchUpInside);
    until([&] { return !screen->isPosting(); });
    auto other = open(Share::kServiceEngine, Utility::getDocumentsDirectory() + "/missing.png");
    until([&] { return sendShown(*other); });
    ui::Driver::sendControlEvent(send(*other), ui::TouchUpInside);
    until([&] { return !other->isPosting(); });
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    // The log is closed before its file is read.
    ravo_log_shutdown();
    const std::string log = test::logFileText(logs.path());
    // An empty log would satisfy the search below without proving anything.
    EXPECT_FALSE(log.empty()) << "the refused load and the missing picture are logged";
    EXPECT_EQ(service.posts().size(), 2u);
    // The request secret was set aside earlier; the access token's secret and the first service's
    // token are read here, after both authorizations are done.
    for (const std::string& secret : { service.appKey(), service.appSecret(), service.consumerKey(),
                                       service.consumerSecret(), requestSecret, item(Share::kTokenSecretItem),
                                       item(MicroblogEngine::kAccessTokenItem) }) {
        // An empty text is found at the start of any string, so a missing secret is reported as
        // such and not as a leak.
        ASSERT_FALSE(secret.empty());
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
    }
}

// Globals, because the observer is a plain function and cannot carry state of its own. The
// counters are atomic since decoding happens on worker threads.
std::vector<std::uint8_t> g_sharePicture;
std::atomic<int> g_shareDecodes { 0 };
std::atomic<int> g_shareMainThreadDecodes { 0 };

void countShareDecodes(std::span<const std::uint8_t> bytes)
{
    // Only the share picture counts. Other pictures decoded meanwhile, such as skin images, have
    // different bytes and are passed over.
    if (!std::equal(bytes.begin(), bytes.end(), g_sharePicture.begin(), g_sharePicture.end()))
        return;
    ++g_shareDecodes;
    if (platform::RunLoop::isMainThread())
        ++g_shareMainThreadDecodes;
}

TEST_F(ShareScreenTest, TheSharePictureIsDecodedOnAWorkerThroughTheJpegDecoder)
{
    logInEngine();
    // Filled before the observer is installed, because the observer compares with it from other
    // threads.
    g_sharePicture = picturebytes::photoJpeg(1200, 900, true);
    const std::string path = Utility::getDocumentsDirectory() + "/share.jpg";
    ASSERT_TRUE(platform::Files::writeAtomically(
        path, std::string_view(reinterpret_cast<const char*>(g_sharePicture.data()), g_sharePicture.size())));
    g_shareDecodes = 0;
    g_shareMainThreadDecodes = 0;
    // This counter is not reset, so the test notes its value and later looks at the difference.
    const std::int64_t jpegDecodes = gfx::detail::jpegLibraryDecodes();
    // Installed after the log-in, so the screen opened there is not observed.
    gfx::detail::setDecodeObserver(&countShareDecodes);
    auto screen = open(Share::kServiceEngine, path);
    ASSERT_TRUE(until([&] { return !screen->pictureDecoding(); }));
    ASSERT_TRUE(screen->m_ImgView);
    // A copy the size of the thumbnail it shows, not the picture whole.
    EXPECT_LE(screen->m_ImgView->image()->pixelWidth(), 300);
    // The post is sent while the observer is still in place, so a second decode made for sending
    // would be counted too.
    ui::Driver::sendControlEvent(send(*screen), ui::TouchUpInside);
    ASSERT_TRUE(until([&] { return !screen->isPosting(); }));
    gfx::detail::setDecodeObserver(nullptr);
    // One decode serves thumbnail and post together.
    EXPECT_EQ(g_shareDecodes, 1);
    EXPECT_EQ(g_shareMainThreadDecodes, 0);
    // At least one and not exactly one, as this counter is not limited to the share picture.
    EXPECT_GE(gfx::detail::jpegLibraryDecodes() - jpegDecodes, 1);
    ASSERT_EQ(service.posts().size(), 1u);
    // The post carries the file's bytes unchanged, not the reduced copy made for the thumbnail.
    EXPECT_EQ(service.posts()[0].picture, std::string(g_sharePicture.begin(), g_sharePicture.end()));
}

} // namespace
