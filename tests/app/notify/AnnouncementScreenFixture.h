#pragma once
// The announcement screens under test: the shell's screen fixture with the
// skin pictures the reply bar and the detail page name, a recording
// application delegate whose network check a test can fail, and the toasts
// the screens show.

#include "app/shell/Utility.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"

#include <memory>
#include <vector>

namespace announcementtest {

class NetworkDelegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOK() override
    {
        ++networkChecks;
        return online;
    }
    bool checkNetworkIsOKAndShowTipsAtTop() override
    {
        ++topNetworkChecks;
        return online;
    }
    bool online { true };
    int networkChecks { 0 };
    int topNetworkChecks { 0 };
};

class AnnouncementScreenTest : public screentest::ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        writeSkinImage("Corvela_assistant_Shop_button_bg.png", ui::Color::fromRGB255(60, 60, 60), { 320, 48 });
        writeSkinImage("Corvela_assistant_Shop_button.png", ui::Color::fromRGB255(0, 120, 220), { 65, 34 });
        writeSkinImage("Corvela_assistant_Drop.png", ui::Color::fromRGB255(220, 220, 220), { 38, 38 });
        writeSkinImage("Corvela_assistant_Drop_press.png", ui::Color::fromRGB255(160, 160, 160), { 38, 38 });
        writeSkinImage("ann_line.png", ui::Color::fromRGB255(200, 200, 200), { 292, 1 });
        delegate = std::make_shared<NetworkDelegate>();
        ui::Application::shared().setDelegate(delegate);
        Utility::setToastPresenter([this](const Utility::Toast& toast) { toasts.push_back(toast); });
    }

    void TearDown() override
    {
        Utility::setToastPresenter({});
        ScreenTest::TearDown();
    }

    // A home screen in a navigation stack, with `screen` pushed on it; with
    // `settle` off nothing the push started has run yet.
    std::shared_ptr<ui::NavigationController> push(const std::shared_ptr<ui::ViewController>& screen, bool settle = true)
    {
        auto navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(screen, settle);
        if (settle)
            ui::ScreenDriver::settle();
        return navigation;
    }

    std::shared_ptr<NetworkDelegate> delegate;
    std::vector<Utility::Toast> toasts;
};

} // namespace announcementtest
