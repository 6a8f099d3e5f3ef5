/*
 * Drives a reminder editor through its real screen and watches what comes out of it. push shows
 * the editor, save presses its right bar button and waits until the form is usable again, and
 * requestsSettled then waits for the traffic that the save started. The toast list and the
 * server's hit counts are what a test reads afterwards. Routes have to be in place before a save,
 * since answerAdds only sets up how later requests are answered.
 */
#pragma once
// What the reminder editors' tests share: the editor pushed over a plain
// screen, the server's add answer, the toasts shown, saving through the bar's
// button and waiting for the requests to be answered.

#include "app/shell/Utility.h"
#include "app/shortcutremind/MyTabelViewCell.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/ui/Driver.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Render.h"
#include "tests/platform/graphics/Pixels.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/shortcutremind/ReminderScreensFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace remindscreens {

inline constexpr const char* kShortcutAddPath = "/shortcut/add.json";
inline constexpr const char* kShortcutDelPath = "/shortcut/del.json";

template <class Editor>
class EditorTest : public ReminderScreensTest {
protected:
    void SetUp() override
    {
        ReminderScreensTest::SetUp();
        platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Authorized);
        // The presenter is static and captures this fixture, so TearDown has to replace it before
        // the fixture goes.
        Utility::setToastPresenter([this](const Utility::Toast& t) { toasts.push_back(t); });
    }

    void TearDown() override
    {
        // Alerts outlive the editor that raised them; the loop presses the first button until no
        // alert is left to press, so the next test starts without one.
        while (ui::ScreenDriver::pressAlertButton(0)) { }
        Utility::setToastPresenter({});
        platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Authorized);
        editor.reset();
        ReminderScreensTest::TearDown();
    }

    // The server's add answer: `serverId`, the uuid it was sent (as the
    // server does) and `remindType`.
    void answerAdds(const std::string& serverId, const std::string& remindType)
    {
        // Both strings are captured by value because the route runs long after this call has
        // returned.
        server.route("POST", kShortcutAddPath, [serverId, remindType](const testserver::Request& request) {
            return testserver::Response::json(
                R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"","result":{"shortcut":{"shortcut_id":")"
                + serverId + R"(","shortcut_uuid":")" + request.fieldValue("shortcut_uuid")
                + R"(","shortcut_remind_type":")" + remindType + R"("}}}})");
        });
    }

    void push(std::shared_ptr<Editor> made)
    {
        editor = std::move(made);
        // The plain controller underneath gives the editor something to pop back to after a save
        // or a delete.
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(editor, false);
        ui::ScreenDriver::settle();
    }

    // The left bar button reads "取消" on the right button's backgrounds,
    // with no picture over its title, and the title shows.
    void expectCancelButtonShowsItsTitle()
    {
        ui::Button& left = *editor->navigationLeftButton;
        ASSERT_FALSE(left.isHidden());
        const std::string cancel = platform::Bundle::localizedString("CVCancel");
        EXPECT_EQ(left.titleForState(ui::Normal), cancel);
        EXPECT_EQ(left.imageForState(ui::Normal), nullptr);
        EXPECT_EQ(left.imageForState(ui::Highlighted), nullptr);
        EXPECT_EQ(left.backgroundImageForState(ui::Normal), editor->navigationRightButton->backgroundImageForState(ui::Normal));
        // Renders the button with and without its title: if a picture covered the title, the two
        // images would hardly differ. The title is put back before the comparison.
        const auto shown = ui::renderToImage(left, 2);
        left.setTitle("", ui::Normal);
        const auto bare = ui::renderToImage(left, 2);
        left.setTitle(cancel, ui::Normal);
        const auto comparison = test::comparePixels(*shown, *bare);
        EXPECT_TRUE(comparison.sameSize);
        EXPECT_GT(comparison.differing, 40) << "the title does not show";
    }

    MyTabelViewCell* cell(int section, int row)
    {
        // Gives null when the row's cell is of another class, so callers use it for rows they
        // know.
        return dynamic_cast<MyTabelViewCell*>(editor->infoTableview->cellForRowAtIndexPath({ section, row }));
    }

    void save()
    {
        ui::Driver::sendControlEvent(*editor->navigationRightButton, ui::TouchUpInside);
        // The button being enabled and the loading view gone mark the end of the save on screen,
        // not the end of its requests.
        ASSERT_TRUE(platform::RunLoop::main().runVirtualUntil(
            [this] { return editor->navigationRightButton->isEnabled() && !editor->loadingview; }, 20));
    }

    bool requestsSettled(int adds, int dels)
    {
        return platform::RunLoop::main().runVirtualUntil(
            [&] {
                // The counts are lower bounds: requestsSettled(0, 0) waits just for the command
                // queue to empty, so a test for no traffic must check the hits itself.
                return server.hits("POST", kShortcutAddPath) >= adds && server.hits("GET", kShortcutDelPath) >= dels
                    && ManagerModule::sharedManagerModule()->commandCount() == 0;
            },
            20);
    }

    std::shared_ptr<Editor> editor;
    std::vector<Utility::Toast> toasts;
};

} // namespace remindscreens
