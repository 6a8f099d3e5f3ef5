#pragma once
// What the services ask of the application's delegate before and without
// knowing its class: the delegate implements this interface beside
// ui::ApplicationDelegate, tests install a recording one. Main thread only.

#include "platform/ui/Application.h"

#include <memory>

namespace ui {
class NavigationController;
}

class AppDelegateHooks {
public:
    virtual ~AppDelegateHooks() = default;

    // A service answered that the sign-in has expired (result code 2): the
    // delegate raises its login-expired alert.
    virtual void tipsRegistration() = 0;

    // The rest of what screens and services ask of the delegate; a recording
    // delegate in a test overrides what it watches.
    // The login screen hands over the policy notification's user info.
    virtual void loginSuccessful(const platform::Dictionary&) { }
    virtual void logout() { }
    // The login screen as the root (after the start pages).
    virtual void goToMainView() { }
    // Brings the push connection up when a user is signed in.
    virtual void connectToHost() { }
    // False, after a toast, when there is no network.
    virtual bool checkNetworkIsOK() { return true; }
    virtual bool checkNetworkIsOKAndShowTipsAtTop() { return true; }
    virtual bool messageServiceIsConnected() { return false; }
    // The home grid recounts its announcement badge.
    virtual void setAnnouncementPopNum() { }
    // The main navigation controller, which in-app pages are pushed onto;
    // null before the main screens exist.
    virtual std::shared_ptr<ui::NavigationController> navigationController() { return nullptr; }

    // The application delegate's hooks, or null when there is no delegate or
    // it does not offer them (nothing is then done).
    static AppDelegateHooks* shared()
    {
        return dynamic_cast<AppDelegateHooks*>(ui::Application::shared().delegate());
    }

    // The result code with which a service says the sign-in has expired.
    static constexpr int kSignInExpired = 2;

    // Raises the delegate's login-expired alert, when there is a delegate.
    static void signInExpired()
    {
        if (AppDelegateHooks* hooks = shared())
            hooks->tipsRegistration();
    }

    // True, after the alert, when `resultCode` says the sign-in has expired.
    static bool alertIfSignInExpired(int resultCode)
    {
        if (resultCode != kSignInExpired)
            return false;
        signInExpired();
        return true;
    }
};
