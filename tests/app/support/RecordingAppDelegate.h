#pragma once
// The application delegate as the screens and adapters see it, recording
// what they ask of it: the expired-sign-in alerts, the policies handed over
// at sign-in, the logouts, the moves to the main view and the push
// connection requests. Tests set it on
// the shared application; a test that needs more derives from it.

#include "app/shell/AppDelegateHooks.h"
#include "platform/core/Value.h"
#include "platform/ui/Application.h"

#include <vector>

namespace apptest {

class RecordingAppDelegate : public ui::ApplicationDelegate, public AppDelegateHooks {
public:
    void tipsRegistration() override { ++alerts; }
    void loginSuccessful(const platform::Dictionary& info) override { policies.push_back(info); }
    void logout() override { ++logouts; }
    void connectToHost() override { ++connects; }
    void goToMainView() override
    {
        ++mainViews;
        statusBarHiddenAtMainView = ui::Application::shared().isStatusBarHidden();
    }

    int alerts { 0 }; // tipsRegistration calls
    std::vector<platform::Dictionary> policies;
    int logouts { 0 };
    int connects { 0 };
    int mainViews { 0 };
    bool statusBarHiddenAtMainView { true };
};

} // namespace apptest
