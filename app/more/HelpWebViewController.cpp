/*
 * Loads one web page into a web view and covers it with a busy overlay until the load ends.
 * loadView builds the web view with this screen as its delegate, viewDidLoad chooses the address
 * and starts the request, and the finish and failure callbacks take the overlay down. One address
 * check serves both for choosing the stored address and for admitting navigations.
 */
#include "app/more/HelpWebViewController.h"

#include "app/shell/AppDelegateHooks.h"
#include "app/shell/AppUtility.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "platform/net/Url.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <cstdlib>

// CORVELA_DEFAULT_HELP_ADDRESS is a setting of the build (app/more/CMakeLists.txt).

namespace {

// The bar and the status bar.
constexpr double kHelpWebChromeHeight = 64;

} // namespace

HelpWebViewController::~HelpWebViewController()
{
    // The web view got this screen as a raw pointer and is held by a shared one, so it may live
    // longer; clearing the delegate keeps late callbacks off a destroyed screen. The member is
    // null if loadView never ran.
    if (_helpWebView)
        _helpWebView->setDelegate(nullptr);
}

std::string HelpWebViewController::defaultHelpAddress()
{
    std::string stored = platform::UserDefaults::standard().stringForKey(kDefaultAddressKey);
    if (!stored.empty())
        return stored;
    // getenv gives null for an unset variable, so the pointer is tested before its first
    // character.
    if (const char* fromEnvironment = std::getenv(kDefaultAddressVariable); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return CORVELA_DEFAULT_HELP_ADDRESS;
}

std::string HelpWebViewController::helpAddress()
{
    // Escaped before the check, so that the string judged is the very one loaded.
    const std::string escaped = platform::Url::escapeInvalidCharacters(AppUtility::getHelpUrl());
    // A local file or another application's scheme is no help page either.
    if (CorvelaWebViewController::isAllowedAddress(escaped))
        return escaped;
    return defaultHelpAddress();
}

void HelpWebViewController::loadView()
{
    RootViewController::loadView();
    // The root screen's back button already calls leftBtnClick.
    navigationLeftButton->setHidden(false);
    setNavigationTitle("帮助");

    const ui::Rect screen = ui::Screen::main().bounds();
    _helpWebView = std::make_shared<ui::WebView>(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kHelpWebChromeHeight));
    _helpWebView->setBackgroundColor(ui::Color::clear());
    _helpWebView->setOpaque(false);
    _helpWebView->setDelegate(this);
    _helpWebView->setDataDetectorTypes(ui::DataDetectorAll);
    _helpWebView->setScalesPageToFit(true);
    view()->addSubview(_helpWebView);
}

void HelpWebViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    // Offline the delegate shows its own toast; the page stays empty.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared()) {
        // Without hooks there is nobody to ask, and the page loads unchecked.
        if (!hooks->checkNetworkIsOK())
            return;
    }
    platform::UrlRequest request;
    request.url = helpAddress();
    _helpWebView->loadRequest(request);
    // A refused address never ends its load: no overlay for it.
    if (_helpWebView->isLoading())
        showWatingView();
}

bool HelpWebViewController::webViewShouldStartLoadWithRequestNavigationType(ui::WebView&,
                                                                            const platform::UrlRequest& request,
                                                                            ui::WebViewNavigationType)
{
    // This also covers the fallback address, which helpAddress returns without checking it.
    const bool allowed = CorvelaWebViewController::isAllowedAddress(request.url);
    if (!allowed)
        NSLOGEX("help page refused: %s", platform::loggableUrl(request.url).c_str());
    return allowed;
}

void HelpWebViewController::webViewDidFinishLoad(ui::WebView&) { removeWaitingView(); }

void HelpWebViewController::webViewDidFailLoadWithError(ui::WebView&, const platform::UrlError&)
{
    removeWaitingView();
}

void HelpWebViewController::showWatingView()
{
    // A second overlay would overwrite the pointer to the first, which could then no longer be
    // removed.
    if (m_waitingView)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    m_waitingView = LoadingView::initWithFrame(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight));
    view()->addSubview(m_waitingView);
}

void HelpWebViewController::removeWaitingView()
{
    if (!m_waitingView)
        return;
    // Resetting the pointer lets showWatingView put up a new overlay later.
    m_waitingView->removeFromSuperview();
    m_waitingView.reset();
}

void HelpWebViewController::leftBtnClick(ui::Button*)
{
    removeWaitingView();
    // Closing may drop the last owner.
    auto keep = shared_from_this();
    if (_helpWebView)
        _helpWebView->stopLoading();
    ui::NavigationController* navigation = navigationController();
    // Popped only as the top of a stack with a screen beneath it; otherwise there is nothing to go
    // back to and it is dismissed.
    if (navigation && navigation->viewControllers().size() > 1 && navigation->topViewController() == this) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    dismissViewControllerAnimated(true);
}
