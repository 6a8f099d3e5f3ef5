/*
 * Checks the screen that switches between the template grid and the list of stored reminders.
 * Templates come from an XML file and the list from the tables, so each test prepares those, shows
 * the root and then taps segments or grid buttons. Timing matters as much as content: the list is
 * made on first use, reloaded on later visits, and switched to by a notification that may come
 * from another thread. The last test checks that a destroyed root leaves nothing behind that still
 * points at it.
 */
#include "tests/app/shortcutremind/ReminderScreensFixture.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Label.h"

#include <thread>

namespace remindscreens {
namespace {

using ui::Rect;

// Compares with a tolerance because the grid's sides are thirds of a point and need not come out
// bit for bit equal.
void expectFrame(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-6);
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-6);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
}

using ShortcutRootTest = ReminderScreensTest;

TEST_F(ShortcutRootTest, FreshLoadShowsTheGridWithTheLeftSegmentSelected)
{
    writeTemplates(templates(5));
    showRoot();
    ASSERT_NE(root->srController, nullptr);
    EXPECT_EQ(root->srController->view()->superview(), root->view().get());
    // The list is not made until someone asks for it.
    EXPECT_EQ(root->arController, nullptr);
    EXPECT_TRUE(root->SegmentLeftBtn->isSelected());
    EXPECT_FALSE(root->SegmentRightBtn->isSelected());
    EXPECT_EQ(root->navigationTitleLabel->text(), "快捷提醒");
    // The segments split the 320 points in half and end at 412 + 48 = 460; the grid fills the room
    // between the bar and them, 44 + 368 = 412.
    expectFrame(root->SegmentLeftBtn->frame(), { 0, 412, 160, 48 });
    expectFrame(root->SegmentRightBtn->frame(), { 160, 412, 160, 48 });
    expectFrame(root->srController->view()->frame(), { 0, 44, 320, 368 });
    EXPECT_EQ(navigation->delegate(), root.get());
}

TEST_F(ShortcutRootTest, GridPlacesTemplatesThreeToARowAndSkipsGroupedItems)
{
    writeTemplates(templates(5));
    showRoot();
    const auto buttons = gridButtons();
    ASSERT_EQ(buttons.size(), 5u);
    // Three columns with four gaps of 15 leave 320 - 60 = 260 points to share, about 86.67 each.
    const double side = 260.0 / 3;
    const double xs[] = { 15, 15 + side + 15, 15 + 2 * (side + 15) };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->tag(), i);
        // For i = 4 the column is 1 and the row is 1, so the button sits at about 116.67 both
        // across and down.
        expectFrame(buttons[i]->frame(), { xs[i % 3], 15 + (i / 3) * (side + 15), side, side });
    }
    // Checks the expected values themselves against fixed numbers, so a slip in the formula above
    // cannot pass unnoticed.
    EXPECT_NEAR(xs[1], 116.0 + 2.0 / 3, 1e-9);
    EXPECT_NEAR(xs[2], 218.0 + 1.0 / 3, 1e-9);
    EXPECT_EQ(root->srController->BtnItemArray.size(), 5u);
}

TEST_F(ShortcutRootTest, MissingOrBrokenTemplateFileLeavesTheBackgroundOnly)
{
    // The null entry stands for no file; the others are an empty file, one cut off in the middle
    // of a tag and one that is not XML. Removing a file that does not exist is no error, so the
    // first round works too.
    for (const char* content : { static_cast<const char*>(nullptr), "", "<root><Item Title=\"cut", "not xml" }) {
        std::filesystem::remove(bundle.file("ShortcutRemind.xml"));
        if (content)
            writeTemplates(content);
        showRoot();
        EXPECT_TRUE(gridButtons().empty()) << (content ? content : "(no file)");
        // The one subview left is the background.
        EXPECT_EQ(root->srController->view()->subviews().size(), 1u);
    }
}

TEST_F(ShortcutRootTest, TemplateTapsOpenAFreshEditorMadeWithTheTemplate)
{
    // The first template names no class and the second names one that is not registered, so
    // neither can open an editor, though both still get a button.
    writeTemplates("<root><Item Title=\"no class\"/><Item Title=\"unknown\" ClassName=\"NoSuchEditor\"/>"
                   "<Item Title=\"会议提醒\" ClassName=\"ShortcutStyleTwoViewController\" Style=\"不重复\"/></root>");
    recordEditors();
    showRoot();
    const auto buttons = gridButtons();
    ASSERT_EQ(buttons.size(), 3u);
    for (int i : { 0, 1 }) {
        ui::Driver::tapView(*buttons[i]);
        ui::ScreenDriver::settle();
        EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).size(), 1u) << i;
    }
    // A tag that names no template, and no button at all.
    ui::Button stray;
    // The tags run from 0 to 2 here, so 3 is the first one past the end.
    stray.setTag(3);
    root->srController->btnPressed(&stray);
    root->srController->btnPressed(nullptr);
    EXPECT_TRUE(made.empty());
    // The second round goes back to the grid and taps the same template again, to see that the
    // editor is not reused.
    for (int tap = 0; tap < 2; ++tap) {
        if (tap == 1)
            popCover();
        ui::Driver::tapView(*gridButtons()[2]);
        ui::ScreenDriver::settle();
        ASSERT_EQ(made.size(), std::size_t(tap + 1));
        EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).back(), made.back().get());
        ASSERT_TRUE(made.back()->element.has_value());
        EXPECT_EQ(made.back()->element->stringValue("Title"), "会议提醒");
        EXPECT_EQ(made.back()->element->stringValue("Style"), "不重复");
    }
    EXPECT_NE(made[0], made[1]);
}

TEST_F(ShortcutRootTest, EditorKeepsItsElementAfterTheGridIsGone)
{
    writeTemplates(templates(1));
    recordEditors();
    showRoot();
    ui::Driver::tapView(*gridButtons()[0]);
    ui::ScreenDriver::settle();
    ASSERT_EQ(made.size(), 1u);
    // Window, navigation and root each hold on to the grid, so each has to let go; the poll then
    // runs whatever was still queued. The editor lives on in made, and its element must not depend
    // on a document that went with the grid.
    ui::ViewController::setRootViewController(*window, nullptr);
    navigation.reset();
    root.reset();
    loop().poll();
    EXPECT_EQ(made[0]->element->stringValue("Title"), "t0");
}

TEST_F(ShortcutRootTest, MemoryWarningUnderAnEditorReadsTheTemplatesAgain)
{
    writeTemplates(templates(5));
    showRoot();
    pushCover();
    // The file shrinks from five templates to two while the grid is covered, so two buttons
    // afterwards prove that it was read again and not kept.
    writeTemplates(templates(2));
    ui::ViewController::broadcastMemoryWarning();
    popCover();
    EXPECT_EQ(gridButtons().size(), 2u);
    EXPECT_TRUE(root->SegmentLeftBtn->isSelected());
}

TEST_F(ShortcutRootTest, RightSegmentCreatesTheListOnceAndReloadsPageOneEachTime)
{
    showRoot();
    store("first");
    ui::Driver::tapView(*root->SegmentRightBtn);
    ASSERT_NE(root->arController, nullptr);
    // Kept as a bare address to show later that the same controller is still in use.
    AlreadySetRemindViewController* created = root->arController.get();
    EXPECT_TRUE(root->SegmentRightBtn->isSelected());
    EXPECT_FALSE(root->SegmentLeftBtn->isSelected());
    // The grid leaves the screen but the root keeps its controller, so switching back needs no new
    // one.
    EXPECT_EQ(root->srController->view()->superview(), nullptr);
    EXPECT_EQ(list().view()->superview(), root->view().get());
    EXPECT_EQ(shownTitles(), std::vector<std::string> { "first" });

    ui::Driver::tapView(*root->SegmentLeftBtn);
    EXPECT_EQ(list().view()->superview(), nullptr);
    EXPECT_TRUE(root->SegmentLeftBtn->isSelected());
    store("second");
    ui::Driver::tapView(*root->SegmentRightBtn);
    EXPECT_EQ(root->arController.get(), created);
    // The newer row comes first, and it shows although it was stored while the list was off
    // screen.
    EXPECT_EQ(shownTitles(), (std::vector<std::string> { "second", "first" }));
    // Tapping the selected segment again reloads as well.
    store("third");
    ui::Driver::tapView(*root->SegmentRightBtn);
    EXPECT_EQ(root->arController.get(), created);
    EXPECT_EQ(shownTitles().size(), 3u);
}

TEST_F(ShortcutRootTest, SwitchNotificationFromAWorkerArrivesOnTheMainThread)
{
    showRoot();
    // The cover shows that the switch also works while the root is not the top screen.
    pushCover();
    std::thread worker([] {
        platform::NotificationCenter::defaultCenter().post(ShortcutRootViewController::kSwitchNotification);
    });
    // After the join the notification has certainly been posted, so the null list below means that
    // the work was put off, not that it had not been asked for yet.
    worker.join();
    // Nothing touched the screen from the worker.
    EXPECT_EQ(root->arController, nullptr);
    loop().poll();
    ASSERT_NE(root->arController, nullptr);
    EXPECT_TRUE(root->SegmentRightBtn->isSelected());
    // The root changed segments under the cover without popping it.
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation).size(), 2u);
}

TEST_F(ShortcutRootTest, SwitchNotificationBeforeTheViewLoadedDoesNothing)
{
    auto unshown = std::make_shared<ShortcutRootViewController>();
    platform::NotificationCenter::defaultCenter().post(ShortcutRootViewController::kSwitchNotification);
    loop().poll();
    // The handler must not load the view as a side effect of looking at it.
    EXPECT_FALSE(unshown->isViewLoaded());
    EXPECT_EQ(unshown->arController, nullptr);
}

TEST_F(ShortcutRootTest, ComingBackRefreshesTheListAndReconnectsOnlyWhenDown)
{
    // Each round shows a new root: with the service down, appearing asks for one connection, and
    // with it up, for none.
    for (bool connected : { false, true }) {
        appDelegate->connects = 0;
        appDelegate->connected = connected;
        showRoot();
        EXPECT_EQ(appDelegate->connects, connected ? 0 : 1) << connected;
    }
    ui::Driver::tapView(*root->SegmentRightBtn);
    EXPECT_TRUE(shownTitles().empty());
    pushCover();
    store("while away");
    // No segment is tapped after the cover goes; appearing again is enough to reload the list.
    popCover();
    EXPECT_EQ(shownTitles(), std::vector<std::string> { "while away" });
}

TEST_F(ShortcutRootTest, DestroyedRootLeavesNoDelegateOrObserverBehind)
{
    auto base = std::make_shared<ui::ViewController>();
    navigation = std::make_shared<ui::NavigationController>(base);
    ui::ScreenDriver::show(*window, navigation);
    std::weak_ptr<ShortcutRootViewController> watch;
    {
        // The inner scope ends this reference, which leaves the navigation stack as the test's
        // last hold on the root.
        auto pushed = std::make_shared<ShortcutRootViewController>();
        watch = pushed;
        navigation->pushViewController(pushed, false);
        ui::ScreenDriver::settle();
        ASSERT_EQ(navigation->delegate(), pushed.get());
        // Makes the list as well, so the check also covers a root that has created its second
        // child.
        ui::Driver::tapView(*pushed->SegmentRightBtn);
    }
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    loop().poll();
    // Fatal on purpose: the checks below say nothing about a destroyed root if it is still alive.
    ASSERT_TRUE(watch.expired());
    EXPECT_EQ(navigation->delegate(), nullptr);
    // Would reach the freed root if it still observed.
    platform::NotificationCenter::defaultCenter().post(ShortcutRootViewController::kSwitchNotification);
    loop().poll();
}

} // namespace
} // namespace remindscreens
