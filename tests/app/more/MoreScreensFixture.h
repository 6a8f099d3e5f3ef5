/*
 * Prepares and clears the state that a screen reads when it is built. Setup fills the bundle, the
 * user defaults and the keychain, then installs the delegate and registers the screens; only after
 * that does a test write a menu file and show a screen. Teardown lets go of the navigation
 * controller before the base fixture goes down and resets the adapters last.
 */
#pragma once
// What the More module's screen tests share: the screen fixture's bundle
// with a running version of "1.9", a loopback server for the more-services
// requests, an application delegate whose network check a test turns off,
// and helpers that write a menu file and show a screen in a navigation
// controller.

#include "app/more/FeedbackViewController.h"
#include "app/more/MoreAdapter.h"
#include "app/more/MoreViewController.h"
#include "app/more/PersonalStatusVC.h"
#include "app/more/ThemeBackgroundViewController.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "platform/security/Keychain.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace morescreens {

// Both checks count the call before they look at `online`, so `checks` also grows for refused
// calls. The toast's place tells which one was asked: bottom with offset 60, or top with offset
// 70.
class NetworkDelegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOK() override
    {
        ++checks;
        if (!online)
            ui::Toast::show("CVNET_ERROR_MESSAGE", ui::ToastPosition::Bottom, 60);
        return online;
    }
    bool checkNetworkIsOKAndShowTipsAtTop() override
    {
        ++checks;
        if (!online)
            ui::Toast::show("CVNET_ERROR_MESSAGE", ui::ToastPosition::Top, 70);
        return online;
    }
    bool online { true };
    int checks { 0 };
};

// One menu row: (title, class name or none).
struct Row {
    std::string title;
    // An empty optional leaves the attribute out of the XML altogether.
    std::optional<std::string> className;
};

class MoreScreensTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(platform::PropertyList::writeFile(bundle.file("Info.plist"),
                                                      platform::Dictionary { { "CFBundleVersion", "1.9" } }));
        // `server` is a member, so it exists before setup runs and its base URL can be stored
        // ahead of the first request.
        platform::UserDefaults::standard().setObjectForKey(platform::Value(server.baseUrl()), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        ui::Application::shared().setDelegate(appDelegate);
        registerMoreScreens();
        // The presenter captures this fixture, so teardown has to replace it before the object
        // dies.
        Utility::setToastPresenter([this](const Utility::Toast& toast) { shellToasts.push_back(toast.text); });
    }

    void TearDown() override
    {
        Utility::setToastPresenter({});
        // The registry is static and outlives the test, while a test's factory under one of these
        // names may capture that test.
        for (const char* name : { kPublicNumbers, "ContactsBackupViewController" })
            ui::ScreenRegistry::unregisterClass(name);
        navigation.reset();
        ScreenTest::TearDown();
        MoreAdapter::resetForTesting();
        ManagerModule::resetForTesting();
    }

    static constexpr const char* kPublicNumbers = "OftenUseNumberViewController";

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a screen reads it. Each call replaces the previous menu.
    void writeMenu(const std::string& xml) { std::ofstream(bundle.file("More.xml")) << xml; }

    // A menu of `rows` in the first group and one logout row.
    void writeMenu(const std::vector<Row>& rows)
    {
        std::string xml = "<root><Group>";
        for (const Row& row : rows) {
            // Values go in unescaped, so a title or class name must not hold quotes, `<` or `&`.
            xml += "<Item Title=\"" + row.title + "\" Icon=\"i.png\" HighlightIcon=\"a.png\"";
            if (row.className)
                xml += " ClassName=\"" + *row.className + "\"";
            xml += "/>";
        }
        writeMenu(xml + "</Group><Group><Item Title=\"退出登录\" Icon=\"plate.png\"/></Group></root>");
    }

    void useBundleMenu()
    {
        // A plain copy would fail if a menu had already been written.
        std::filesystem::copy_file(std::string(CORVELA_SOURCE_DIR) + "/resources/More.xml", bundle.file("More.xml"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Shows `screen` as the root of a navigation controller.
    template <class Screen> std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen)
    {
        // Assigning drops the fixture's hold on the previous controller, so a test may show
        // several screens in turn.
        navigation = std::make_shared<ui::NavigationController>(screen);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
        return screen;
    }

    std::shared_ptr<MoreViewController> showMenu() { return show(std::make_shared<MoreViewController>()); }

    std::vector<ui::ViewController*> stack() const { return ui::ScreenDriver::navigationStack(*navigation); }
    ui::ViewController* top() const { return navigation->topViewController(); }

    // Texts of the shell's failure toasts.
    std::vector<std::string> shellToasts;
    testserver::HttpServer server;
    std::shared_ptr<NetworkDelegate> appDelegate { std::make_shared<NetworkDelegate>() };
    std::shared_ptr<ui::NavigationController> navigation;
};

} // namespace morescreens
