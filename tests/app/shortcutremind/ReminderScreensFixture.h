#pragma once
// What the quick-reminder screen tests share: the screen fixture's bundle
// with the reminder pictures as plain colours, the reminder tables of user
// "u1", a loopback server for the adapter's requests, a recording
// application delegate, and the tab root shown in a navigation controller.

#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/ElementScreens.h"
#include "app/shortcutremind/AlreadySetRemindViewController.h"
#include "app/shortcutremind/ShortcutRemindViewController.h"
#include "app/shortcutremind/ShortcutRootViewController.h"
#include "logic/command/ManagerModule.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace remindscreens {

inline constexpr const char* kStyleOne = "ShortcutStyleOneViewController";
inline constexpr const char* kStyleTwo = "ShortcutStyleTwoViewController";

// Skin pictures that the screens choose between, each its own colour.
inline const std::vector<std::string>& reminderPictures()
{
    static const std::vector<std::string> names {
        "remind_already_clock.png",   "remind_already_report.png", "remind_already_metting02.png",
        "remind_already_birthday.png", "remind_already_metting.png", "remind_expired_metting.png",
        "remind_icon_closed_down.png", "nil.png",
    };
    return names;
}

// Lets a test choose whether the message service looks connected; the connection attempts are
// counted by the base class.
class PushDelegate : public apptest::RecordingAppDelegate {
public:
    bool messageServiceIsConnected() override { return connected; }
    bool connected { false };
};

// An editor that keeps what it was made with.
class RecordingEditor : public ui::ViewController, public StoredReminderEditor {
public:
    void addAstateView() override { stateViewAdded = true; }

    std::optional<platform::XmlElement> element;
    // Filled when the list opens the editor; element is filled when the grid does, so the one left
    // empty tells which way it came.
    std::vector<std::string> arguments; // type, title, desc, time, repeat, remindTo, extra
    std::vector<std::string> ids;
    ShortcutDataHandle::List contacts;
    bool stateViewAdded { false };
};

class ReminderScreensTest : public screentest::ScreenTest, protected proceedingtables::TablesFixture {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The red part rises by 20 with each picture, from 10 for the first to 150 for the eighth,
        // so a pixel is enough to tell them apart.
        for (std::size_t i = 0; i < reminderPictures().size(); ++i)
            writeSkinImage(reminderPictures()[i], ui::Color::fromRGB255(10 + 20 * double(i), 90, 200), { 40, 40 });
        std::filesystem::create_directories(bundle.file("zh-Hans.lproj"));
        // Holds just the one string, the title that the root screen is expected to show.
        std::ofstream(bundle.file("zh-Hans.lproj/Localizable.strings")) << "\"CVRemind\" = \"快捷提醒\";\n";
        setUpTables();
        // Points the adapter's requests at the loopback server; its port is known once the server
        // member exists.
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        // Deletes succeed by default. Adds have no answer here, so a test that saves must route
        // them itself.
        server.route("GET", "/shortcut/del.json",
                     testserver::Response::json(R"({"code":0,"zumet":{"result_code":0,"desc":""}})"));
        ui::Application::shared().setDelegate(appDelegate);
    }

    void TearDown() override
    {
        // The factories from recordEditors capture this fixture, so they are taken out of the
        // static registries before it is destroyed. Names that were never registered go through
        // the same calls.
        for (const char* name : { kStyleOne, kStyleTwo }) {
            ElementScreens::unregisterClass(name);
            AlreadySetRemindViewController::unregisterEditor(name);
        }
        // The screens are let go before the singletons are reset and the tables they read are torn
        // down.
        navigation.reset();
        root.reset();
        ScreenTest::TearDown();
        ShortcutRemindAdapter::resetForTesting();
        ManagerModule::resetForTesting();
        tearDownTables();
    }

    void writeTemplates(const std::string& xml) { std::ofstream(bundle.file("ShortcutRemind.xml")) << xml; }

    // `count` templates directly under the root and one inside a group.
    static std::string templates(int count, const std::string& className = kStyleTwo)
    {
        std::string xml = "<root>";
        // For a count of 2 this gives t0 and t1 under the root, followed by the grouped item. The
        // class name goes in unescaped, so it must hold no XML special characters.
        for (int i = 0; i < count; ++i)
            xml += "<Item Title=\"t" + std::to_string(i) + "\" ClassName=\"" + className + "\"/>";
        return xml + "<Group><Item Title=\"nested\" ClassName=\"" + className + "\"/></Group></root>";
    }

    // Makes the editors that the grid and the list open record what they got.
    void recordEditors()
    {
        for (const char* name : { kStyleOne, kStyleTwo }) {
            // The grid's way in: the factory gets the whole template element, and the editor keeps
            // it.
            ElementScreens::registerFactory(name, [this](const platform::XmlElement& element) {
                auto editor = std::make_shared<RecordingEditor>();
                editor->element = element;
                made.push_back(editor);
                return editor;
            });
            // The list's way in: the stored fields arrive one by one. The two optional values are
            // not recorded.
            AlreadySetRemindViewController::registerEditor(
                name, [this, name](const std::string& type, const std::string& title, const std::string& desc,
                                   const std::string& time, const std::string& repeat, const std::optional<double>&,
                                   const std::optional<std::string>&, const std::string& remindTo,
                                   const std::string& extra, const std::vector<std::string>& ids,
                                   const ShortcutDataHandle::List& contacts) {
                    auto editor = std::make_shared<RecordingEditor>();
                    // The registered class name comes first, so type is at index 1, title at 2 and
                    // extra at 7.
                    editor->arguments = { name, type, title, desc, time, repeat, remindTo, extra };
                    editor->ids = ids;
                    editor->contacts = contacts;
                    made.push_back(editor);
                    return editor;
                });
        }
    }

    // Can be called again within a test; each call replaces root and navigation with new ones, so
    // pointers from before must not be used.
    void showRoot()
    {
        root = std::make_shared<ShortcutRootViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
    }

    std::vector<ui::Button*> gridButtons() const
    {
        // The pointers are borrowed from the grid's view, so ask again after the grid may have
        // been rebuilt. Without a root, a grid or a loaded view the result is empty.
        std::vector<ui::Button*> buttons;
        if (root && root->srController && root->srController->isViewLoaded())
            buttons = ui::Driver::findAll<ui::Button>(*root->srController->view());
        return buttons;
    }

    // Needs the right segment to have been opened once, since the list controller is null until
    // then; table and shownTitles need the same.
    AlreadySetRemindViewController& list() { return *root->arController; }
    ui::TableView& table() { return *list().infoTableView; }

    // A stored reminder; its title is its uuid.
    static void store(const std::string& uuid, const std::string& type = "工作汇报",
                      const std::string& time = "2023-11-15 08:30", const std::string& eventId = "",
                      const std::string& repeat = "工作日")
    {
        // The uuid goes in twice, as key and as title, and the time twice, as remind time and
        // operate time, so rows stored with the defaults differ in uuid and title alone.
        ShortcutDataHandle::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
            uuid, uuid, repeat, 1, time, time, "备注", "", "同事", type, eventId);
    }

    static void storeMany(int count)
    {
        for (int i = 0; i < count; ++i)
            store("r" + std::to_string(i));
    }

    std::vector<std::string> shownTitles() const
    {
        std::vector<std::string> titles;
        // Reads the list's loaded rows, not the database, so a row stored after the last reload is
        // missing.
        for (const platform::Dictionary& row : root->arController->shortEventArray)
            titles.push_back(row.at("title").string());
        return titles;
    }

    // Hides the root under a plain screen; together with popCover it makes the root go through
    // disappearing and appearing again.
    void pushCover()
    {
        navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
        ui::ScreenDriver::settle();
    }

    void popCover()
    {
        // Pops whatever is on top, so it also closes an editor opened from the grid.
        navigation->popViewControllerAnimated(false);
        ui::ScreenDriver::settle();
    }

    testserver::HttpServer server;
    std::shared_ptr<PushDelegate> appDelegate = std::make_shared<PushDelegate>();
    std::shared_ptr<ShortcutRootViewController> root;
    std::shared_ptr<ui::NavigationController> navigation;
    // Keeps the editors alive after they are popped, in the order they were opened.
    std::vector<std::shared_ptr<RecordingEditor>> made;
};

} // namespace remindscreens
