/*
 * Checks which addresses and requests a web page screen loads, what it logs and how its back
 * button leaves it. The loading tests create a page from a string or a request, push it with
 * pushPage and then read the loads its web view recorded. The back button tests place the page in
 * a pushed, presented or nested position, because that position decides between popping and
 * dismissing.
 */
#include "app/shell/CorvelaWebViewController.h"

#include "app/shell/ConsoleBuffer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"

namespace {

using screentest::countNear;

// Counts the pages that finished loading.
class CorvelaWebViewControllerTest : public screentest::ScreenTest {
protected:
    // A home screen in a navigation stack, with `page` pushed on it.
    std::shared_ptr<ui::NavigationController> pushPage(const std::shared_ptr<CorvelaWebViewController>& page)
    {
        // The plain root controller gives the page something beneath it, so the back button has a
        // screen to pop to.
        auto navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(page, true);
        // The push is animated; settling ends the transition and the poll runs pending loop work
        // before a test reads the page.
        ui::ScreenDriver::settle();
        loop().poll();
        return navigation;
    }

    // Dereferences m_webView without a check, so the page must already have its web view; the
    // tests call this after pushPage. The addresses keep the order of the recorded loads.
    static std::vector<std::string> loadedUrls(const CorvelaWebViewController& page)
    {
        std::vector<std::string> urls;
        for (const auto& request : page.m_webView->loads())
            urls.push_back(request.url);
        return urls;
    }
};

TEST_F(CorvelaWebViewControllerTest, ShowsTheAddressUnderTheBarWithBackButtonAndTitle)
{
    auto page = CorvelaWebViewController::initWithWebViewURLString("https://www.example.com/terms.html");
    page->setTitle("Corvela服务条款");
    pushPage(page);

    ASSERT_NE(page->m_webView, nullptr);
    // The 44-point bar and 416 points of page make 460. In the window the screen starts at 20, so
    // the page area runs from 64 to 480.
    EXPECT_EQ(page->m_webView->frame(), ui::Rect(0, 44, 320, 416));
    EXPECT_EQ(page->m_webView->backgroundColor(), ui::Color::white());
    EXPECT_EQ(page->m_webView->superview(), page->view().get());
    EXPECT_FALSE(page->navigationLeftButton->isHidden());
    EXPECT_TRUE(page->navigationRightButton->isHidden());
    EXPECT_EQ(page->navigationTitleLabel->text(), "Corvela服务条款");
    EXPECT_EQ(loadedUrls(*page), std::vector<std::string> { "https://www.example.com/terms.html" });
    ASSERT_TRUE(page->m_loadURLRequest);
    EXPECT_EQ(page->m_loadURLRequest->url, "https://www.example.com/terms.html");
    // The address must also reach the console log; this one has no query, so it appears there in
    // full.
    EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("https://www.example.com/terms.html"), std::string::npos);
}

TEST_F(CorvelaWebViewControllerTest, TheLoggedAddressHasItsSecretsMasked)
{
    const std::string url = "http://127.0.0.1:8080/page.html?token=tok-SECRET-1&id=7";
    // Capturing starts before the page is created, so output written during creation is checked as
    // well as output written while loading.
    testing::internal::CaptureStdout();
    auto page = CorvelaWebViewController::initWithWebViewURLString(url);
    pushPage(page);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(loadedUrls(*page), std::vector<std::string> { url }) << "loaded unchanged";
    const std::string console = ConsoleBuffer::shareSingleton().text();
    // Masking replaces the value of token alone: the path, the parameter name and id=7 stay
    // readable in the log, while the web view gets the full address.
    EXPECT_NE(console.find("/page.html?token=***&id=7"), std::string::npos) << console;
    // The log goes to two places, the console buffer and standard output, and the secret must be
    // absent from both.
    for (const std::string* text : { &console, &out })
        EXPECT_EQ(text->find("tok-SECRET-1"), std::string::npos) << *text;
}

TEST_F(CorvelaWebViewControllerTest, LoadsAGivenRequestUnchanged)
{
    platform::UrlRequest request;
    request.url = "http://127.0.0.1:8080/pay/form";
    request.method = "POST";
    request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
    const std::string body = "order=42&amount=1.00";
    // The body is held as bytes, not as a string, so the text is copied over byte by byte and
    // later compared in that form.
    request.body.assign(body.begin(), body.end());
    auto page = CorvelaWebViewController::initWithWebViewURLRequest(request);
    pushPage(page);

    ASSERT_EQ(page->m_webView->loads().size(), 1u);
    const platform::UrlRequest& loaded = page->m_webView->loads().front();
    EXPECT_EQ(loaded.url, request.url);
    EXPECT_EQ(loaded.method, "POST");
    EXPECT_EQ(loaded.headers, request.headers);
    EXPECT_EQ(loaded.body, request.body);
    // A page made from a request leaves the address string unset; the request is the one source of
    // what is loaded.
    EXPECT_FALSE(page->m_loadURLString);
}

TEST_F(CorvelaWebViewControllerTest, OnlyWebAddressesLoadFromTheCreatorOrFromLinksInThePage)
{
    struct Case {
        const char* address;
        bool loads;
    };
    // The upper-case HTTPS entry shows that the scheme is compared without regard to case. The
    // refused entries cover local files, an app's own scheme, script, inline data and phone
    // numbers.
    const Case cases[] = {
        { "http://example.com/a", true },
        { "HTTPS://example.com/b", true },
        { "file:///etc/passwd", false },
        { "corvela-pay://result?status=9000", false },
        { "javascript:alert(1)", false },
        { "data:text/html,<b>x</b>", false },
        { "tel:10086", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto page = CorvelaWebViewController::initWithWebViewURLString(c.address);
        pushPage(page);
        // A refused address still gives a page with a web view, but that view has no load
        // recorded.
        EXPECT_EQ(page->m_webView->loads().size(), c.loads ? 1u : 0u);

        auto linked = CorvelaWebViewController::initWithWebViewURLString("https://example.com/start");
        pushPage(linked);
        linked->m_webView->clickLink(c.address);
        // The start page counts as the first load. An accepted link makes it two; a refused one
        // leaves it at one.
        EXPECT_EQ(linked->m_webView->loads().size(), c.loads ? 2u : 1u);
        // A refused link is not handed to the system either: tel:10086, for instance, must not
        // open another application.
        EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    }
}

TEST_F(CorvelaWebViewControllerTest, AnAddressThatIsNoUrlGivesAnEmptyPage)
{
    auto page = CorvelaWebViewController::initWithWebViewURLString("not a url");
    pushPage(page);
    ASSERT_TRUE(page->m_loadURLRequest);
    // The request exists even for unusable text, but with an empty address, and the web view is
    // not asked to load it.
    EXPECT_EQ(page->m_loadURLRequest->url, "");
    EXPECT_TRUE(page->m_webView->loads().empty());
}

TEST_F(CorvelaWebViewControllerTest, TheBackButtonPopsAPushedPage)
{
    auto page = CorvelaWebViewController::initWithWebViewURLString("https://example.com/");
    auto navigation = pushPage(page);
    // The root and the page; the tap below must bring this down to one.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    ui::Driver::tapView(*page->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(CorvelaWebViewControllerTest, TheBackButtonDismissesAPresentedPage)
{
    auto home = std::make_shared<ui::ViewController>();
    ui::ScreenDriver::show(*window, home);
    auto page = CorvelaWebViewController::initWithWebViewURLString("https://example.com/");
    home->presentViewController(page, true);
    ui::ScreenDriver::settle();
    ASSERT_EQ(ui::ScreenDriver::presentedScreen(*home), page.get());

    ui::Driver::tapView(*page->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*home), nullptr);
}

TEST_F(CorvelaWebViewControllerTest, ThePageAtTheRootOfAPresentedStackDismissesIt)
{
    auto home = std::make_shared<ui::ViewController>();
    ui::ScreenDriver::show(*window, home);
    auto page = CorvelaWebViewController::initWithWebViewURLString("https://example.com/");
    // As the root of its stack the page has nothing to pop to, so its back button has to dismiss
    // the whole presented stack.
    auto stack = ui::NavigationController::initWithRootViewController(page);
    home->presentViewController(stack, true);
    ui::ScreenDriver::settle();

    ui::Driver::tapView(*page->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*home), nullptr);
}

TEST_F(CorvelaWebViewControllerTest, APagePushedOnAPresentedStackOnlyPops)
{
    auto home = std::make_shared<ui::ViewController>();
    ui::ScreenDriver::show(*window, home);
    auto stack = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
    home->presentViewController(stack, true);
    ui::ScreenDriver::settle();
    auto page = CorvelaWebViewController::initWithWebViewURLString("https://example.com/");
    // Here the page is the second controller of a presented stack, so both popping and dismissing
    // would be possible. Popping has to win, which the last two checks show: one controller is
    // left and the stack is still presented.
    stack->pushViewController(page, true);
    ui::ScreenDriver::settle();

    ui::Driver::tapView(*page->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*home), stack.get());
}

TEST_F(CorvelaWebViewControllerTest, RendersBarTitleAndAWhitePage)
{
    auto page = CorvelaWebViewController::initWithWebViewURLString("https://example.com/");
    page->setTitle("帮助");
    pushPage(page);
    auto picture = render(*window, "web-page.png");
    // The picture covers the whole window, so positions inside the screen are shifted down by the
    // 20 points of the status bar.
    const double top = 20;
    EXPECT_GT(countNear(*picture, { 80, top + 2, 20, 4 }, screentest::kBarBlue), 150);
    EXPECT_GT(countNear(*picture, { 60, top + 4, 195, 36 }, ui::Color::white()), 100);
    EXPECT_GT(countNear(*picture, { 5, top + 10, 50, 25 }, screentest::kBackOrange), 500);
    const ui::Rect pageArea { 0, top + 44, 320, 416 };
    // Equality with the full pixel count means that nothing at all is drawn over the page area,
    // not even a stray line at its edges.
    EXPECT_EQ(countNear(*picture, pageArea, ui::Color::white()), screentest::pixelCount(pageArea));
}

} // namespace
