#pragma once
// The application delegate: it starts the system, signs a user in and out,
// builds the policy-driven module screens under the home grid, keeps the
// push connection up with a 10-second heartbeat, follows the application
// into the background and back, dispatches pushed messages, answers position
// requests and takes the payment client's return. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppDelegateHooks.h"
#include "logic/push/MessagerManager.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/device/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace platform {
struct LocalNotification;
}
namespace ui {
class NavigationController;
class ViewController;
}
class ConsoleGesture;
class MainViewController;

class AppDelegate : public ui::ApplicationDelegate,
                    public AppDelegateHooks,
                    public MessagerManagerDelegate,
                    public platform::LocationManagerDelegate {
public:
    static constexpr double kHeartbeatInterval = 10;
    static constexpr double kReminderDelay = 604800; // seven days
    static constexpr const char* kReminderBody = "您的Corvela想您了哦。";
    static constexpr const char* kExpiredMessage = "用户长时间未操作，已过期，请重新登录";
    static constexpr const char* kFirstLoadKey = "isFirstLoad";
    static constexpr const char* kDeviceTokenKey = "kCVRToken";

    AppDelegate();
    ~AppDelegate() override;

    // The application's delegate, or null when it is not an AppDelegate.
    static AppDelegate* shared();

    // Platform callbacks.
    bool applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                  const platform::Dictionary& options) override;
    void applicationWillResignActive(ui::Application& application) override;
    void applicationDidEnterBackground(ui::Application& application) override;
    void applicationWillEnterForeground(ui::Application& application) override;
    void applicationDidBecomeActive(ui::Application& application) override;
    void applicationWillTerminate(ui::Application& application) override;
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application& application,
                                                                    const platform::Data& token) override;
    void applicationDidFailToRegisterForRemoteNotificationsWithError(ui::Application& application,
                                                                    const std::string& error) override;
    void applicationDidReceiveRemoteNotification(ui::Application& application,
                                                 const platform::Dictionary& userInfo) override;
    void applicationDidReceiveLocalNotification(const platform::LocalNotification& notification);
    bool applicationHandleOpenURL(ui::Application& application, const std::string& url) override;

    // What screens and services ask of the delegate.
    void loginSuccessful(const platform::Dictionary& policyUserInfo) override;
    void logout() override;
    void tipsRegistration() override;
    void goToMainView() override;
    void connectToHost() override;
    void sendHeartbeat();
    void resumeSystem();
    bool checkNetworkIsOK() override;
    bool checkNetworkIsOKAndShowTipsAtTop() override;
    bool messageServiceIsConnected() override;
    void setAnnouncementPopNum() override;
    std::shared_ptr<ui::NavigationController> mainViewController() const { return m_navigationController; }
    std::shared_ptr<ui::NavigationController> navigationController() override { return mainViewController(); }
    void hideTabBar(bool) { }
    bool IsDisplayContruction() const { return m_isDisplayConstruction; }
    static bool isActive() { return true; }
    // Cancels the scheduled local notifications whose user info "key" is
    // `value`.
    void cancelLocalNotification(const platform::Value& value);
    // No single-task devices here.
    bool isSingleTask() const { return false; }

    // Pushed messages, positions and the payment return.
    void messagerManagerMessage(MessagerManager& manager, const std::shared_ptr<Messager>& message) override;
    bool handleMESSAGE_80(const platform::Dictionary& userInfo);
    void startLocMgrUpdatingLocation();
    void locationManagerDidUpdateToLocationFromLocation(platform::LocationManager& manager,
                                                        const platform::Location& newLocation,
                                                        const std::optional<platform::Location>& oldLocation) override;
    void parseURLApplication(const std::string& url, ui::Application& application);

    // Reachability.
    void networkListening();
    void reachabilityChanged(const void* sender);
    void setCVRLocalNotification();

    bool isExistenceNetwork() const { return m_isExistenceNetwork; }
    bool isLoginStatue() const { return m_isLoginStatue; }
    bool hasHeartbeat() const { return m_timer != 0; }
    platform::LocationManager* locManager() const { return m_locManager.get(); }
    ConsoleGesture* consoleGesture() const { return m_consoleGesture.get(); }
    // The home grid when it is the root of the navigation stack.
    MainViewController* homeGrid() const;

private:
    void installScreenEnvironments();
    void setRoot(std::shared_ptr<ui::ViewController> root);
    void stopHeartbeat();
    void createUserTables();
    void buildModules(const platform::Dictionary& policyUserInfo);
    void showPaymentAlert(const std::string& message);

    bool m_isExistenceNetwork { true };
    bool m_isLoginStatue { false };
    bool m_isDisplayConstruction { false };
    std::unique_ptr<platform::Reachability> m_hostReach;
    std::unique_ptr<platform::LocationManager> m_locManager;
    std::shared_ptr<ui::NavigationController> m_navigationController;
    std::unique_ptr<ConsoleGesture> m_consoleGesture;
    platform::TimerId m_timer { 0 };
    // The expired-sign-in alert while it shows: answers with code 2 that
    // arrive together open it once.
    std::weak_ptr<ui::AlertView> m_expiredAlert;
};
