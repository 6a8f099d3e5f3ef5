/*
 * Checks the built-in help text and the web help page, from the way they are created and opened to
 * the way they close. The web tests store a help address, open the screen, and compare the
 * requests recorded by its web view with the address expected. Page fetching is a static switch on
 * the web view, so tests that need a real load turn it on and TearDown turns it off again. Overlay
 * checks depend on catching the screen before its page has finished loading.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/more/HelpInformationViewController.h"
#include "app/more/HelpWebViewController.h"
#include "app/more/PasswordSettingViewController.h"
#include "app/shell/AppUtility.h"
#include "app/shell/LoadingView.h"
#include "app/login/LoginViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"

namespace {

using namespace morescreens;
using testserver::Response;

class HelpScreensTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        server.route("GET", "/help/page.html", Response::text("<html><head><title>帮助</title></head>"
                                                              "<body><p>使用说明</p></body></html>"));
        // The fallback address stored below leads to this page, so cases that reject the stored
        // address still stay on the test server.
        server.route("GET", "/browser/template/help/index.html",
                     Response::text("<html><head><title>默认帮助</title></head><body>x</body></html>"));
        platform::UserDefaults::standard().setObjectForKey(platform::Value(defaultAddress()),
                                                           HelpWebViewController::kDefaultAddressKey);
    }

    // Both web view settings are static and would carry over into later tests, so they are put
    // back before the base fixture is torn down.
    void TearDown() override
    {
        ui::WebView::setFetchesPages(false);
        ui::WebView::setLoadOutcome({});
        MoreScreensTest::TearDown();
    }

    // The base URL already ends in a slash, so the path is added without one.
    std::string defaultAddress() const { return server.baseUrl() + "browser/template/help/index.html"; }

    // Pushed onto a root screen, as the login screen does.
    // Without settling, a page still loads when this returns.
    template <class Screen> std::shared_ptr<Screen> openPushed(bool settle = true)
    {
        // The root below makes the stack two deep after the push, and one deep again once the back
        // button has worked.
        show(std::make_shared<ui::ViewController>());
        auto screen = std::make_shared<Screen>();
        navigation->pushViewController(screen, false);
        if (settle)
            ui::ScreenDriver::settle();
        return screen;
    }

    // Presented over a root screen, as the home grid's menu does.
    std::shared_ptr<HelpWebViewController> openPresented()
    {
        // Does not settle, so with fetching on the page is still loading when the caller gets the
        // screen.
        auto root = show(std::make_shared<ui::ViewController>());
        auto screen = std::make_shared<HelpWebViewController>();
        root->presentViewController(screen, false);
        return screen;
    }

    // Counts loading views in the view tree instead of looking at m_waitingView, since a single
    // pointer could not reveal a second overlay.
    static int overlays(ui::ViewController& screen)
    {
        return int(ui::Driver::findAll<LoadingView>(*screen.view()).size());
    }

    // Lists the requested addresses in order, so a comparison also catches a repeated or
    // additional load.
    static std::vector<std::string> loadedUrls(const HelpWebViewController& screen)
    {
        std::vector<std::string> urls;
        for (const auto& request : screen._helpWebView->loads())
            urls.push_back(request.url);
        return urls;
    }
};

TEST_F(HelpScreensTest, TheThreeScreensAreMadeByClassName)
{
    EXPECT_NE(std::dynamic_pointer_cast<PasswordSettingViewController>(
                  ui::ScreenRegistry::create("PasswordSettingViewController")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<HelpInformationViewController>(
                  ui::ScreenRegistry::create("HelpInformationViewController")),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<HelpWebViewController>(ui::ScreenRegistry::create("HelpWebViewController")),
              nullptr);
}

TEST_F(HelpScreensTest, FixedHelpShowsTheThreeSectionsInAReadOnlyTextView)
{
    auto screen = openPushed<HelpInformationViewController>();
    EXPECT_EQ(screen->navigationTitleLabel->text(), "帮助");
    EXPECT_FALSE(screen->navigationLeftButton->isHidden());
    EXPECT_TRUE(screen->navigationRightButton->isHidden());

    ui::TextView& text = *screen->_textView;
    EXPECT_EQ(text.frame(), ui::Rect(0, 44, 320, 416));
    EXPECT_FALSE(text.isEditable());
    EXPECT_EQ(text.font().pointSize(), 16);
    EXPECT_EQ(text.dataDetectorTypes(), unsigned(ui::TextView::DataDetectorAll));
    const std::string& shown = text.text();
    // Each search starts where the previous part was found, which enforces the order of the
    // sections. It starts at that hit and not after it, so a part may lie inside the one before,
    // as 忘记密码 does in 二.忘记密码.
    std::size_t last = 0;
    for (const char* part : { "一.登录", "企业名称", "用户名", "密码", "二.忘记密码", "忘记密码", "发送",
                              "三.Corvela企业版功能", "1.通讯录", "2.通话记录", "3.企业助理", "4.待办事项",
                              "5.项目组", "6.快捷提醒", "7.消息中心", "8.个人信息", "9.更多" }) {
        const std::size_t at = shown.find(part, last);
        ASSERT_NE(at, std::string::npos) << part;
        last = at;
    }

    screen->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(HelpScreensTest, LoginScreensHelpButtonPushesTheFixedHelp)
{
    auto login = show(std::make_shared<LoginViewController>());
    ui::View* help = ui::Driver::findByTag(*login->view(), LoginViewController::kHelpButtonTag);
    ASSERT_NE(help, nullptr);
    ui::Driver::tapView(*help);
    ui::ScreenDriver::settle();
    // The login screen leads to the built-in text, not to the web page.
    EXPECT_NE(dynamic_cast<HelpInformationViewController*>(top()), nullptr);
}

TEST_F(HelpScreensTest, WebHelpRequestsTheStoredAddressOrTheDefault)
{
    // An empty optional means that no address is stored, which is a different case from a stored
    // empty string. Both must end at the default.
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string requested;
    };
    const std::string base = server.baseUrl();
    // The escaped case turns non-ASCII characters into their UTF-8 bytes and spaces into %20, yet
    // keeps the ? and = that divide the query: 页 becomes %E9%A1%B5. Text without a scheme, http
    // without a host, and schemes such as file and javascript are all replaced by the default
    // address.
    const Case cases[] = {
        { "none stored", std::nullopt, defaultAddress() },
        { "empty", std::string(), defaultAddress() },
        { "stored", base + "help/page.html", base + "help/page.html" },
        { "escaped", base + "help/帮助 页.html?q=a b", base + "help/%E5%B8%AE%E5%8A%A9%20%E9%A1%B5.html?q=a%20b" },
        { "no URL", "not an address", defaultAddress() },
        { "no host", "http://", defaultAddress() },
        { "local file", "file:///etc/passwd", defaultAddress() },
        { "script", "javascript:alert(1)", defaultAddress() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to precede opening, because the screen requests its page as it appears.
        AppUtility::setHelpUrl(c.stored);
        auto screen = openPushed<HelpWebViewController>();
        EXPECT_EQ(loadedUrls(*screen), (std::vector<std::string> { c.requested }));
    }
}

TEST_F(HelpScreensTest, WebHelpLaysOutAPageViewUnderTheBar)
{
    auto screen = openPushed<HelpWebViewController>();
    EXPECT_EQ(screen->navigationTitleLabel->text(), "帮助");
    EXPECT_FALSE(screen->navigationLeftButton->isHidden());
    ui::WebView& page = *screen->_helpWebView;
    // The page starts below the 44-point bar and ends at 44 + 416 = 460.
    EXPECT_EQ(page.frame(), ui::Rect(0, 44, 320, 416));
    EXPECT_FALSE(page.isOpaque());
    EXPECT_EQ(page.backgroundColor(), ui::Color::clear());
    EXPECT_EQ(page.delegate(), screen.get());
    EXPECT_EQ(page.dataDetectorTypes(), unsigned(ui::DataDetectorAll));
    EXPECT_TRUE(page.scalesPageToFit());
}

TEST_F(HelpScreensTest, WebHelpOfflineRequestsNothingAndShowsNoOverlay)
{
    // Set before the screen opens, since the connection matters at the moment the page would be
    // requested.
    appDelegate->online = false;
    AppUtility::setHelpUrl(server.baseUrl() + "help/page.html");
    auto screen = openPushed<HelpWebViewController>();
    // Pumps for 0.2 seconds so that a late request or overlay would have time to show.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_TRUE(loadedUrls(*screen).empty());
    EXPECT_EQ(overlays(*screen), 0);
    EXPECT_EQ(screen->m_waitingView, nullptr);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "CVNET_ERROR_MESSAGE" }));
    EXPECT_EQ(server.requestCount(), 0u);
    // The back button still closes it.
    screen->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(HelpScreensTest, TheOverlayCoversThePageUntilItFinishesOrFails)
{
    // The overlay lasts as long as the load, so this test needs pages that are really fetched.
    ui::WebView::setFetchesPages(true);
    struct Case {
        const char* name;
        std::string address;
        bool finishes;
    };
    const Case cases[] = {
        { "found", server.baseUrl() + "help/page.html", true },
        { "missing", server.baseUrl() + "help/missing.html", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop ends by expecting no toasts, so each case begins with an empty list.
        ui::Toast::reset();
        AppUtility::setHelpUrl(c.address);
        // Settling here could let the page finish before the overlay is looked at.
        auto screen = openPushed<HelpWebViewController>(false);
        ASSERT_EQ(overlays(*screen), 1);
        ASSERT_NE(screen->m_waitingView, nullptr);
        // The overlay reaches 44 + 436 = 480, which is 20 points further down than the page
        // itself.
        EXPECT_EQ(screen->m_waitingView->frame(), ui::Rect(0, 44, 320, 436));
        // Asking again adds no second overlay.
        screen->showWatingView();
        EXPECT_EQ(overlays(*screen), 1);

        ASSERT_TRUE(test::pumpUntil([&] { return !screen->_helpWebView->isLoading(); }));
        EXPECT_EQ(overlays(*screen), 0);
        EXPECT_EQ(screen->m_waitingView, nullptr);
        // No route exists for missing.html, so the server answers 404. The overlay must go away in
        // that case just as it does after a 200.
        EXPECT_EQ(screen->_helpWebView->statusCode(), c.finishes ? 200 : 404);
        if (c.finishes) {
            EXPECT_EQ(ui::WebView::pageTitle(screen->_helpWebView->pageText()), "帮助");
        }
        // A failure shows no message.
        EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
        EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
    }
}

TEST_F(HelpScreensTest, LinksInThePageLoadOnlyOverHttp)
{
    auto screen = openPushed<HelpWebViewController>();
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->_helpWebView->isLoading(); }));
    // These three must leave no trace in the list of loads; the http link after them shows that
    // clicking still works.
    for (const char* link : { "file:///etc/passwd", "javascript:alert(1)", "data:text/html,x" })
        screen->_helpWebView->clickLink(link);
    screen->_helpWebView->clickLink(server.baseUrl() + "help/page.html");
    EXPECT_EQ(loadedUrls(*screen), (std::vector<std::string> { defaultAddress(), server.baseUrl() + "help/page.html" }));
}

TEST_F(HelpScreensTest, BackClosesTheWebHelpHoweverItWasOpened)
{
    // Presented, as the home grid does; the page still loading.
    ui::WebView::setFetchesPages(true);
    auto presented = openPresented();
    ASSERT_EQ(overlays(*presented), 1);
    presented->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    // Checked before settling: the overlay is taken away by the tap itself, not by the end of the
    // closing transition or of the load.
    EXPECT_EQ(overlays(*presented), 0);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*top()), nullptr);

    // Pushed.
    auto pushed = openPushed<HelpWebViewController>(false);
    // Makes sure that the push took place, so the size of 1 below really comes from the back
    // button.
    ASSERT_EQ(stack().size(), 2u);
    pushed->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_EQ(stack().size(), 1u);
    // The local pointer keeps the popped screen alive, so its view can still be searched.
    EXPECT_EQ(overlays(*pushed), 0);
}

} // namespace
