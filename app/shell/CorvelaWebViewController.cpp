/*
 * Hosts a web view for an address or a ready request. loadView turns an address into a request and
 * installs this object as the delegate; viewDidLoad then starts the load. Requests the web view
 * asks about pass through the scheme check, and the back button picks the way to close from the
 * navigation stack.
 */
#include "app/shell/CorvelaWebViewController.h"

#include "app/shell/NSLogEx.h"
#include "logic/command/LogMask.h"
#include "platform/net/Url.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kBarHeight = 44;
constexpr double kStatusBarHeight = 20;

} // namespace

std::shared_ptr<CorvelaWebViewController> CorvelaWebViewController::initWithWebViewURLString(std::string address)
{
    auto screen = std::make_shared<CorvelaWebViewController>();
    screen->m_loadURLString = std::move(address);
    return screen;
}

std::shared_ptr<CorvelaWebViewController> CorvelaWebViewController::initWithWebViewURLRequest(
    platform::UrlRequest request)
{
    auto screen = std::make_shared<CorvelaWebViewController>();
    screen->m_loadURLRequest = std::move(request);
    return screen;
}

// A text that does not parse is refused, as is any scheme other than these two, for example
// "file".
bool CorvelaWebViewController::isAllowedAddress(const std::string& address)
{
    auto url = platform::Url::parse(address);
    return url && (url->scheme == "http" || url->scheme == "https");
}

void CorvelaWebViewController::loadView()
{
    // The base goes first, as the left button, the title bar and view() are used below.
    RootViewController::loadView();
    // The back button already calls leftBtnClick, which this screen overrides.
    navigationLeftButton->setHidden(false);
    setNavigationTitle(title());

    const ui::Rect screen = ui::Screen::main().bounds();
    // Leaves room for both bars: on a screen 480 high the page starts at 44 and is 480 - 44 - 20 =
    // 416 high.
    m_webView = std::make_shared<ui::WebView>(
        ui::Rect { 0, kBarHeight, screen.width(), screen.height() - kBarHeight - kStatusBarHeight });
    m_webView->setBackgroundColor(ui::Color::white());

    // An address wins over a request: if both are set, the request is replaced.
    if (m_loadURLString) {
        // A text that is no URL gives a request without one: an empty page.
        platform::UrlRequest request;
        if (platform::Url::isValid(*m_loadURLString))
            request.url = *m_loadURLString;
        m_loadURLRequest = std::move(request);
    }

    // Set before viewDidLoad starts the first load, so the delegate is in place for it too.
    m_webView->setDelegate(this);
    view()->addSubview(m_webView);
}

void CorvelaWebViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    // An empty URL marks an address that was not valid; it is skipped and the page stays blank.
    if (m_loadURLRequest && !m_loadURLRequest->url.empty())
        m_webView->loadRequest(*m_loadURLRequest);
}

bool CorvelaWebViewController::webViewShouldStartLoadWithRequestNavigationType(ui::WebView&,
    const platform::UrlRequest& request, ui::WebViewNavigationType)
{
    // The address is masked before it reaches the log, since a query can carry secrets, and is
    // passed as an argument because its percent signs would be read as formats.
    NSLOGEX("%s", logic::maskSecrets(request.url).c_str());
    return isAllowedAddress(request.url);
}

void CorvelaWebViewController::leftBtnClick(ui::Button*)
{
    // Popping a pushed page, or dismissing a presented one: never both, which
    // would also close the presented stack a page was pushed on.
    ui::NavigationController* navigation = navigationController();
    // Pops only when a page lies beneath and this one is on top. A stack of list and page pops to
    // the list; a presented stack holding just this page has nothing to pop to, so it is
    // dismissed, as is a screen without a navigation controller.
    if (navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == this) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimated(true);
}
