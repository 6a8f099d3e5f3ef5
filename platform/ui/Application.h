#pragma once
// The running application: its delegate and the life calls it receives in
// the phone's order, the URL opener (every openURL is recorded; which
// schemes can be opened is settable), the icon badge number, the status bar
// and the network activity indicator. The lifecycle functions are how the
// process entry and tests drive it. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"
#include "platform/ui/Types.h"

namespace ui {

class Application;
class Window;

// The scheme of an absolute URL, lower case; empty when there is none.
std::string urlScheme(std::string_view url);

enum class ApplicationState { Active, Inactive, Background };
enum class StatusBarStyle { Default = 0, BlackTranslucent = 1, BlackOpaque = 2 };

class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(Application&, const platform::Dictionary&) { return true; }
    virtual void applicationWillResignActive(Application&) { }
    virtual void applicationDidEnterBackground(Application&) { }
    virtual void applicationWillEnterForeground(Application&) { }
    virtual void applicationDidBecomeActive(Application&) { }
    virtual void applicationWillTerminate(Application&) { }
    virtual void applicationDidReceiveMemoryWarning(Application&) { }
    virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&, const platform::Data&) { }
    virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&, const std::string&) { }
    virtual void applicationDidReceiveRemoteNotification(Application&, const platform::Dictionary&) { }
    // Another application opened one of this application's URLs.
    virtual bool applicationHandleOpenURL(Application&, const std::string&) { return false; }

    // The application's one window.
    const std::shared_ptr<Window>& window() const { return m_window; }
    void setWindow(std::shared_ptr<Window> window) { m_window = std::move(window); }

private:
    std::shared_ptr<Window> m_window;
};

class Application {
public:
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";
    static constexpr const char* kDidReceiveMemoryWarningNotification =
        "UIApplicationDidReceiveMemoryWarningNotification";

    static constexpr const char* kDefaultCarrierName = "中国移动";
    static constexpr double kDefaultBatteryLevel = 0.8;

    static Application& shared();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application owns its delegate.
    ApplicationDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
    Window* keyWindow() const;
    ApplicationState applicationState() const { return m_state; }

    // Records the URL; true when it can be opened.
    bool openURL(const std::string& url);
    // By scheme (case-insensitive): http, https, tel, mailto and sms open
    // unless a test says otherwise; other schemes only when set.
    bool canOpenURL(std::string_view url) const;
    void setCanOpenScheme(std::string scheme, bool canOpen);
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }

    int applicationIconBadgeNumber() const { return m_badgeNumber; }
    void setApplicationIconBadgeNumber(int number) { m_badgeNumber = number < 0 ? 0 : number; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    StatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    // Empty while hidden.
    Rect statusBarFrame() const;
    // What the status bar shows besides the time: the carrier's name and the
    // battery's charge (0 to 1).
    const std::string& carrierName() const { return m_carrierName; }
    void setCarrierName(std::string name) { m_carrierName = std::move(name); }
    double batteryLevel() const { return m_batteryLevel; }
    void setBatteryLevel(double level) { m_batteryLevel = level < 0 ? 0 : level > 1 ? 1 : level; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivity = visible; }

    // The process's life, each calling the delegate and posting the phone's
    // notification. launch: did-finish-launching, then becomeActive.
    bool launch(const platform::Dictionary& options = {});
    void resignActive();
    void becomeActive();
    // Resigns first when active.
    void enterBackground();
    // Then becomes active.
    void enterForeground();
    void terminate();
    // The delegate, the notification, then every screen.
    void receiveMemoryWarning();
    bool openURLFromOtherApplication(const std::string& url);

    // Back to a fresh application (test isolation).
    void reset();

private:
    Application() = default;
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> m_delegate;
    ApplicationState m_state { ApplicationState::Inactive };
    std::vector<std::string> m_openedURLs;
    std::map<std::string, bool> m_schemes;
    int m_badgeNumber { 0 };
    bool m_statusBarHidden { false };
    StatusBarStyle m_statusBarStyle { StatusBarStyle::Default };
    bool m_networkActivity { false };
    std::string m_carrierName { kDefaultCarrierName };
    double m_batteryLevel { kDefaultBatteryLevel };
};

} // namespace ui
