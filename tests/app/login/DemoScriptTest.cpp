#include "LoginTestSupport.h"

#include "app/application/ModuleScreens.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/shell/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ScriptRunner.h"
#include "app/shell/StartPageViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "tests/server/devserver/DemoEnterprise.h"

#include <filesystem>

namespace logintest {
namespace {

// What the application delegate does with these screens, in small.
class DemoDelegate : public RecordingDelegate {
public:
    void goToMainView() override
    {
        RecordingDelegate::goToMainView();
        show(LoginViewController::init());
    }
    void loginSuccessful(const platform::Dictionary& info) override
    {
        RecordingDelegate::loginSuccessful(info);
        platform::Array icons;
        std::vector<std::shared_ptr<ui::ViewController>> screens;
        const platform::Value& items = info.count("displayitems") ? info.at("displayitems") : platform::Value::null();
        if (items.isArray())
            for (const auto& item : items.array()) {
                icons.push_back(platform::Dictionary { { "icon", item["icon"] }, { "title", item["title"] } });
                auto screen = std::make_shared<ModulePlaceholderViewController>("Module");
                screen->setTitle(item["title"].isString() ? item["title"].string() : std::string());
                screens.push_back(std::move(screen));
            }
        auto home = MainViewController::initWithCustomConfig(icons);
        home->setViewControllers(std::move(screens));
        show(home);
    }
    void show(std::shared_ptr<ui::ViewController> root)
    {
        ui::ScreenDriver::show(*ui::Window::keyWindow(),
                               ui::NavigationController::initWithRootViewController(std::move(root)));
    }
};

TEST(DemoScriptTest, TheBundledScriptSignsTheDemoUserInAndSavesItsShots)
{
    // The sign-in talks to a real loopback server, so the clock is the wall's.
    platform::RunLoop::main().useRealClock();
    auto delegate = std::make_shared<DemoDelegate>();
    ui::Application::shared().setDelegate(delegate);
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
    testserver::HttpServer server;
    // The server has no password of its own; the script reads the one it
    // is given from the environment, as `make run` passes it.
    devserver::DemoSettings settings;
    settings.password = "script-pw-42";
    test::ScopedEnv password("CORVELA_DEMO_PASSWORD", settings.password.c_str());
    devserver::DemoEnterprise demo(server, "127.0.0.1:9", settings);
    platform::UserDefaults::standard().setObjectForKey(demo.apiAddress(), "kAddress");
    auto window = std::make_shared<ui::Window>();
    window->makeKeyAndVisible();
    ui::ScreenDriver::show(*window, StartPageViewController::init());

    test::TempDir shots;
    ScriptRunner runner(std::string(CORVELA_SOURCE_DIR) + "/app/run/demo.script", shots.path());
    ASSERT_TRUE(runner.start());
    ASSERT_TRUE(test::pumpUntil([&] { return runner.isFinished(); }, 60));
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_EQ(delegate->policies.size(), 1u);
    for (const char* shot : { "start-page.png", "login.png", "home.png", "home-menu.png", "module-placeholder.png" }) {
        const auto picture = ui::Image::fromFile(shots.file(shot));
        EXPECT_FALSE(picture->isEmpty()) << shot;
        // The phone's screen, status bar included, without the window's strip below it.
        EXPECT_EQ(picture->pixelWidth(), 640) << shot;
        EXPECT_EQ(picture->pixelHeight(), 960) << shot;
    }

    ui::ViewController::setRootViewController(*window, nullptr);
    platform::RunLoop::main().poll();
    platform::Reachability::clearNetworkStatusForTesting();
    AccountAdapter::resetForTesting();
    MoreAdapter::resetForTesting();
    AnnouncementAdapter::resetForTesting();
    ManagerModule::resetForTesting();
    ui::PopupPanel::reset();
    ui::Application::shared().reset();
}

} // namespace
} // namespace logintest
