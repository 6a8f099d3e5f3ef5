/*
 * Runs a tab bar controller in a test window and checks selection, layout, appearance calls,
 * badges and embedded screens. The fixture shows two tabs, a plain screen and a navigation stack,
 * and hands the same log to its screens. Tests act through the controller, through taps or through
 * the stack, then compare the order of the logged lines or exact frames. Because the log is
 * shared, a test that compares it whole must clear it after any setup that loads or shows a
 * screen.
 */
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using test::LoggingScreen;
using ui::NavigationController;
using ui::Rect;
using ui::ScreenDriver;
using ui::TabBarController;
using ui::ViewController;

// Tab 0 is a bare screen and tab 1 a navigation stack around the second screen, so the tests cover
// both kinds of child. The stack writes no log lines of its own; what appears under tab 1 is
// logged by its root.
class TabBarTest : public test::UiKitTest {
public:
    void SetUp() override
    {
        UiKitTest::SetUp();
        first = std::make_shared<LoggingScreen>("First", log);
        second = std::make_shared<LoggingScreen>("Second", log);
        stack = NavigationController::initWithRootViewController(second);
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({ first, stack });
        ScreenDriver::show(*window, tabs);
        // Showing the tabs has already loaded the first screen and logged it. Clearing last lets a
        // test's expected log start with its own first action.
        log.clear();
    }

    std::shared_ptr<LoggingScreen> first;
    std::shared_ptr<LoggingScreen> second;
    std::shared_ptr<NavigationController> stack;
    std::shared_ptr<TabBarController> tabs;
};

TEST_F(TabBarTest, TheSelectedScreenFillsTheRoomAboveTheBar)
{
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // The controller has 460 points of height: the bar takes the bottom 49, so it starts at 460 -
    // 49 = 411, and that is also the height left for the screen.
    EXPECT_EQ(tabs->tabBar().frame(), (Rect { 0, 411, 320, 49 }));
    EXPECT_EQ(first->view()->frame(), (Rect { 0, 0, 320, 411 }));
    EXPECT_EQ(first->tabBarController(), tabs.get());
    EXPECT_EQ(tabs->tabBar().items().size(), 2u);
    EXPECT_EQ(tabs->tabBar().items()[0]->title(), "First");
}

TEST_F(TabBarTest, SelectingSendsAppearanceCalls)
{
    tabs->setSelectedIndex(1);
    // The new screen loads on first selection, before either screen hears anything. Both "will"
    // calls come before both "did" calls, with the leaving screen first in each pair.
    EXPECT_EQ(log, (std::vector<std::string> { "Second didLoad", "First willDisappear", "Second willAppear",
                       "First didDisappear", "Second didAppear" }));
    EXPECT_EQ(tabs->selectedViewController(), stack.get());
    EXPECT_EQ(tabs->tabBar().selectedIndex(), 1);
    EXPECT_EQ(first->view()->superview(), nullptr);
    // The stack's navigation bar takes the top 44 of the 411 points above the tab bar, which
    // leaves 411 - 44 = 367.
    EXPECT_EQ(second->view()->frame(), (Rect { 0, 44, 320, 367 }));
    // With two tabs, index 5 is out of range and must leave the selection where it was.
    tabs->setSelectedIndex(5);
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

// Refuses one screen by its title and notes the selections that went through.
class VetoDelegate : public ui::TabBarControllerDelegate {
public:
    bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController& c) override
    {
        return c.title() != "First";
    }
    void tabBarControllerDidSelectViewController(TabBarController& t, ViewController&) override
    {
        // Reads the index from the controller rather than from the screen passed in, so the list
        // also shows that the selection has already changed when this call arrives.
        selections.push_back(t.selectedIndex());
    }
    std::vector<int> selections;
};

TEST_F(TabBarTest, TappingATabAsksTheDelegate)
{
    VetoDelegate delegate;
    // The controller takes a plain pointer to a local object, while the controller itself lives in
    // the fixture. That is why the test sets the delegate back to null before it ends.
    tabs->setDelegate(&delegate);
    // A tap on the bar's second slot.
    ui::Driver::tap(*window, { 240, 460 });
    EXPECT_EQ(tabs->selectedIndex(), 1);
    ScreenDriver::tapTab(*tabs, 0);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // One entry for two taps: the refused tap on tab 0 must not be reported as a selection.
    EXPECT_EQ(delegate.selections, (std::vector<int> { 1 }));
    tabs->setDelegate(nullptr);
}

TEST_F(TabBarTest, TappingTheSelectedStackPopsItToItsRoot)
{
    // The stack has to be the selected tab before the tap, since a tap on another tab would merely
    // switch to it.
    tabs->setSelectedIndex(1);
    stack->pushViewController(std::make_shared<LoggingScreen>("Pushed", log), false);
    ScreenDriver::tapTab(*tabs, 1);
    // Lets the pop run to its end before the screens are counted.
    ScreenDriver::settle();
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(TabBarTest, AScreenThatHidesTheBottomBarGetsTheWholeHeight)
{
    tabs->setSelectedIndex(1);
    auto pushed = std::make_shared<LoggingScreen>("Pushed", log);
    // Set before the push, because the frames are checked straight after it.
    pushed->setHidesBottomBarWhenPushed(true);
    stack->pushViewController(pushed, false);
    EXPECT_TRUE(tabs->tabBar().isHidden());
    // With the bar gone the stack grows from 411 to the full 460, and the pushed screen gets 460 -
    // 44 = 416 below the navigation bar. Popping brings back the bar and the 367 points from
    // before.
    EXPECT_EQ(stack->view()->frame(), (Rect { 0, 0, 320, 460 }));
    EXPECT_EQ(pushed->view()->frame(), (Rect { 0, 44, 320, 416 }));
    stack->popViewControllerAnimated(false);
    EXPECT_FALSE(tabs->tabBar().isHidden());
    EXPECT_EQ(second->view()->frame(), (Rect { 0, 44, 320, 367 }));
}

TEST_F(TabBarTest, ReplacingTheScreensKeepsTheSelectionWhileItStays)
{
    tabs->setSelectedIndex(1);
    auto third = std::make_shared<LoggingScreen>("Third", log);
    log.clear();
    // The stack is in both lists at index 1, so it stays selected and no screen may hear of a
    // change. The dropped first screen must lose its parent all the same.
    tabs->setViewControllers({ third, stack });
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(first->parentViewController(), nullptr);

    // Now the selected stack itself is dropped and the selection falls back to index 0. Unlike a
    // switch between tabs, the old screen finishes disappearing before the new one even loads.
    tabs->setViewControllers({ third });
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(log, (std::vector<std::string> { "Second willDisappear", "Second didDisappear", "Third didLoad",
                       "Third willAppear", "Third didAppear" }));
    tabs->setViewControllers({});
    // With no screens left there is no valid index, so the selection is -1 and the selected
    // controller null.
    EXPECT_EQ(tabs->selectedIndex(), -1);
    EXPECT_EQ(tabs->selectedViewController(), nullptr);
}

TEST_F(TabBarTest, BadgesShowOnTheirItem)
{
    first->tabBarItem().setBadgeValue("3");
    EXPECT_FALSE(tabs->tabBar().badgeRectForItem(0).isEmpty());
    EXPECT_TRUE(tabs->tabBar().badgeRectForItem(1).isEmpty());
    Rect badge = tabs->tabBar().badgeRectForItem(0);
    EXPECT_TRUE(tabs->tabBar().rectForItem(0).contains(badge));

    // Drawn red where the rectangle says, and nowhere on the other tab.
    auto red = [](const ui::Color& c) { return c.r() > 0.7 && c.g() < 0.3 && c.b() < 0.3; };
    Rect onWindow = tabs->tabBar().convertRectToView(badge, window.get());
    // The same rectangle moved right by the start of the second slot, so it covers the spot where
    // that tab's badge would be.
    Rect sameSpotOnSecond = onWindow.offsetBy(tabs->tabBar().rectForItem(1).x(), 0);
    auto image = ui::renderToImage(*window, 1);
    // A third of the area is enough, as pixels in the badge that are not red must not fail the
    // test. The image is drawn at scale 1, the same scale given to the count.
    EXPECT_GT(test::countPixels(*image, onWindow, 1, red), int(badge.width() * badge.height() / 3));
    EXPECT_EQ(test::countPixels(*image, sameSpotOnSecond, 1, red), 0);
    first->tabBarItem().setBadgeValue("");
    EXPECT_TRUE(tabs->tabBar().badgeRectForItem(0).isEmpty());
    image = ui::renderToImage(*window, 1);
    EXPECT_EQ(test::countPixels(*image, onWindow, 1, red), 0);
}

} // namespace

namespace {

// Logs just its own willAppear, so the expected logs hold no line for the host loading or
// disappearing. The log pointer must be set before the host can appear, since it is used without a
// check.
class PanelHost : public ui::ViewController {
public:
    void viewWillAppear(bool) override { log->push_back("Host willAppear"); }
    std::vector<std::string>* log { nullptr };
};

} // namespace

TEST_F(TabBarTest, AnEmbeddedScreenHearsItsHostsAppearanceWhileItsViewLiesInside)
{
    auto host = std::make_shared<PanelHost>();
    host->log = &log;
    auto panel = std::make_shared<LoggingScreen>("Panel", log);
    tabs->setViewControllers({ host, stack });
    // Only the host and its panels: the other tab logs too.
    auto seen = [this] {
        std::vector<std::string> out;
        // Looks for the prefix at position 0 and drops those lines. The log is read at each call,
        // so the same lambda serves after every clear.
        for (const std::string& line : log)
            if (line.rfind("Second", 0) != 0)
                out.push_back(line);
        return out;
    };

    // Embedded before the host is on screen: it hears of it with the host.
    log.clear();
    auto early = std::make_shared<LoggingScreen>("Early", log);
    auto offScreen = std::make_shared<PanelHost>();
    offScreen->log = &log;
    offScreen->addEmbeddedViewController(early);
    // Embedding loads the panel's view at once, but this host was never put in a window, so no
    // appearance call may follow.
    EXPECT_EQ(seen(), (std::vector<std::string> { "Early didLoad" }));

    // Embedded while the host is shown: at once, as a view coming into a window.
    log.clear();
    host->addEmbeddedViewController(panel);
    EXPECT_EQ(seen(), (std::vector<std::string> { "Panel didLoad", "Panel willAppear", "Panel didAppear" }));
    EXPECT_EQ(panel->view()->superview(), host->view().get());

    log.clear();
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    // The panel leaves and returns with its host, and on the way back the host's willAppear comes
    // before the panel's.
    EXPECT_EQ(seen(), (std::vector<std::string> { "Panel willDisappear", "Panel didDisappear", "Host willAppear",
                       "Panel willAppear", "Panel didAppear" }));

    // A panel taken out of the host's view no longer follows it.
    panel->view()->removeFromSuperview();
    // Clears whatever the removal itself logged, so that the switches below are judged alone.
    log.clear();
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(0);
    EXPECT_EQ(seen(), (std::vector<std::string> { "Host willAppear" }));
}
