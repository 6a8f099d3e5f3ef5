#pragma once
// Shared pieces of the login, home grid and start page tests: a visible key
// window, the network reachable, toasts of the shell shown as toast views, a
// delegate that records what the screens ask of it, and a loopback server
// that plays the enterprise's route, key, credentials and policy.

#include "app/account/AccountAdapter.h"
#include "app/more/MoreAdapter.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/net/Reachability.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace logintest {

using RecordingDelegate = apptest::RecordingAppDelegate;

inline std::string answer(const std::string& zumet)
{
    return R"({"code":0,"msg":"ok","zumet":)" + zumet + "}";
}

inline std::vector<std::string> toastTexts()
{
    return ui::ScreenDriver::toasts();
}

inline bool hasToast(const std::string& text)
{
    auto shown = toastTexts();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        ui::Screen::main().reset();
        ui::Application::shared().reset();
        ui::PopupPanel::reset();
        ui::Toast::reset();
        ui::Animation::reset();
        ui::Application::shared().setDelegate(delegate);
        platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
        Utility::setToastPresenter([](const Utility::Toast& toast) {
            ui::Toast::show(toast.text,
                            toast.edge == Utility::Toast::Edge::Top ? ui::ToastPosition::Top : ui::ToastPosition::Bottom,
                            toast.offset, toast.duration);
        });
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        ui::ViewController::setRootViewController(*window, nullptr);
        window.reset();
        platform::RunLoop::main().poll();
        Utility::setToastPresenter({});
        platform::Reachability::clearNetworkStatusForTesting();
        // Commands still under way go first: their callbacks are the adapters.
        ManagerModule::resetForTesting();
        AccountAdapter::resetForTesting();
        MoreAdapter::resetForTesting();
        AnnouncementAdapter::resetForTesting();
        ui::PopupPanel::reset();
        ui::Toast::reset();
        ui::Application::shared().reset();
        // A case may size the screen; the next suite's cases expect the default.
        ui::Screen::main().reset();
    }

    // Lets late events happen.
    static void drain() { test::pumpUntil([] { return false; }, 0.2); }

    static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
    std::shared_ptr<ui::Window> window;
};

} // namespace logintest
