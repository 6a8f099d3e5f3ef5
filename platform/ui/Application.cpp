/*
 * Holds the application's state and drives its life. Resigning, becoming active and moving to or
 * from the background first check the current state, then store the new one, tell the delegate and
 * post the notification, so the delegate and observers already see the new state. A call that does
 * not fit the current state returns without telling anyone. For URLs, the text is cut down to its
 * scheme, which is looked up in the settable map first and in the built-in list after that.
 */
#include "platform/ui/Application.h"

#include "platform/text/AsciiCase.h"

#include <algorithm>
#include <cctype>

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

using platform::text::asciiLowercase;

bool opensByDefault(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "tel" || scheme == "mailto" || scheme == "sms";
}

} // namespace

std::string urlScheme(std::string_view url)
{
    auto colon = url.find(':');
    // A colon at 0 would leave an empty scheme, and scheme[0] below needs at least one character.
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string_view scheme = url.substr(0, colon);
    // A letter must come first: "Tel:123" gives "tel", but "1a:b" gives an empty string. The casts
    // matter because the character tests are undefined for negative char values.
    bool valid = std::isalpha(static_cast<unsigned char>(scheme[0]))
        && std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '+' || c == '-' || c == '.';
           });
    return valid ? asciiLowercase(scheme) : std::string {};
}

Application& Application::shared()
{
    static Application application;
    return application;
}

Window* Application::keyWindow() const
{
    return Window::keyWindow();
}

bool Application::openURL(const std::string& url)
{
    // Recorded before the check, so refused and repeated URLs are listed too.
    m_openedURLs.push_back(url);
    return canOpenURL(url);
}

bool Application::canOpenURL(std::string_view url) const
{
    std::string scheme = urlScheme(url);
    if (scheme.empty())
        return false;
    // A set scheme wins over the defaults in both directions: after setCanOpenScheme("TEL",
    // false), "tel:123" is refused.
    auto it = m_schemes.find(scheme);
    return it != m_schemes.end() ? it->second : opensByDefault(scheme);
}

void Application::setCanOpenScheme(std::string scheme, bool canOpen)
{
    // Lower case, to match the keys that urlScheme() produces.
    m_schemes[asciiLowercase(scheme)] = canOpen;
}

void Application::setStatusBarHidden(bool hidden, bool)
{
    m_statusBarHidden = hidden;
}

void Application::setStatusBarStyle(StatusBarStyle style, bool)
{
    m_statusBarStyle = style;
}

Rect Application::statusBarFrame() const
{
    if (m_statusBarHidden)
        return {};
    return { 0, 0, Screen::main().bounds().width(), Screen::kStatusBarHeight };
}

void Application::post(const char* name)
{
    platform::NotificationCenter::defaultCenter().post(name, {}, this);
}

bool Application::launch(const platform::Dictionary& options)
{
    bool launched = true;
    // The local copy keeps the delegate alive during the call even if it replaces itself; the
    // other life calls do the same.
    if (auto delegate = m_delegate)
        launched = delegate->applicationDidFinishLaunchingWithOptions(*this, options);
    // Runs even when the delegate returned false; that answer only goes back to the caller.
    becomeActive();
    return launched;
}

void Application::resignActive()
{
    if (m_state != ApplicationState::Active)
        return;
    m_state = ApplicationState::Inactive;
    if (auto delegate = m_delegate)
        delegate->applicationWillResignActive(*this);
    post(kWillResignActiveNotification);
}

void Application::becomeActive()
{
    if (m_state == ApplicationState::Active)
        return;
    m_state = ApplicationState::Active;
    if (auto delegate = m_delegate)
        delegate->applicationDidBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::enterBackground()
{
    if (m_state == ApplicationState::Background)
        return;
    // From Active, the delegate gets the resign call before the background one; from Inactive this
    // does nothing, so resigning is not announced twice.
    resignActive();
    m_state = ApplicationState::Background;
    if (auto delegate = m_delegate)
        delegate->applicationDidEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
}

void Application::enterForeground()
{
    if (m_state != ApplicationState::Background)
        return;
    // Inactive is what the delegate and observers see until becomeActive() completes the return.
    m_state = ApplicationState::Inactive;
    if (auto delegate = m_delegate)
        delegate->applicationWillEnterForeground(*this);
    post(kWillEnterForegroundNotification);
    becomeActive();
}

void Application::terminate()
{
    if (auto delegate = m_delegate)
        delegate->applicationWillTerminate(*this);
    post(kWillTerminateNotification);
}

void Application::receiveMemoryWarning()
{
    if (auto delegate = m_delegate)
        delegate->applicationDidReceiveMemoryWarning(*this);
    post(kDidReceiveMemoryWarningNotification);
    ViewController::broadcastMemoryWarning();
}

bool Application::openURLFromOtherApplication(const std::string& url)
{
    auto delegate = m_delegate;
    return delegate && delegate->applicationHandleOpenURL(*this, url);
}

// Works silently: no life call or notification goes out.
void Application::reset()
{
    m_delegate.reset();
    m_state = ApplicationState::Inactive;
    m_openedURLs.clear();
    m_schemes.clear();
    m_badgeNumber = 0;
    m_statusBarHidden = false;
    m_statusBarStyle = StatusBarStyle::Default;
    m_networkActivity = false;
    m_carrierName = kDefaultCarrierName;
    m_batteryLevel = kDefaultBatteryLevel;
}

} // namespace ui
