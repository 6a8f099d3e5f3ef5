/*
 * Checks a tab bar controller that draws its own bar: a picture and a button per tab, badges on
 * the buttons, and the separate ways to hide the drawn bar and the platform's bar. The fixture
 * hands over pictures and screens before showing the controller, whose first appearance builds the
 * drawn bar. Tests then find its parts by tag: pictures at 100 plus the index, badges at 200,
 * badge labels at 201. The selected index and the pictures are separate state, so both are
 * checked.
 */
#include "app/widgets/CustomTabBarController.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TabBar.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <string>
#include <vector>

namespace {

using ui::Rect;

class CountingScreen : public ui::ViewController {
public:
    void viewDidAppear(bool) override { ++appearances; }
    int appearances { 0 };
};

class CustomTabBarTest : public test::WidgetsTest {
public:
    // Pictures and screens go in before the controller is shown, because the bar is built on
    // appearance from what is known by then. The fixture keeps its own pointers to both, so tests
    // can compare pictures by identity and read the counters.
    void SetUp() override
    {
        WidgetsTest::SetUp();
        tabs = CustomTabBarController::initWithBackgroundColorSelectedImage(ui::Color::black(), nullptr);
        std::vector<CustomTabBarController::TabInfo> infos;
        std::vector<std::shared_ptr<ui::ViewController>> list;
        for (int i = 0; i < 4; ++i) {
            normal.push_back(ui::Image::filled(ui::Color::gray(), { 80, 49 }));
            active.push_back(ui::Image::filled(ui::Color::blue(), { 80, 49 }));
            infos.push_back({ normal.back(), active.back(), "" });
            screens.push_back(std::make_shared<CountingScreen>());
            list.push_back(screens.back());
        }
        tabs->setShowInfoArray(std::move(infos));
        tabs->setViewControllers(list);
        ui::ScreenDriver::show(*window, tabs);
    }

    // Works only once the bar is built, and for index 0 to 3, since the view found by tag is
    // dereferenced at once.
    ui::ImageView& picture(int index)
    {
        return dynamic_cast<ui::ImageView&>(*tabs->tabBarBackGroundView()->viewWithTag(100 + index));
    }

    // Which tabs show their active picture.
    std::vector<bool> activeTabs()
    {
        std::vector<bool> shown;
        for (int i = 0; i < 4; ++i)
            shown.push_back(picture(i).image() == active[std::size_t(i)]);
        return shown;
    }

    // Null until the tab has been given a badge; a hidden badge is still returned.
    ui::View* badge(int index) { return tabs->buttons()[std::size_t(index)]->viewWithTag(200); }

    std::shared_ptr<CustomTabBarController> tabs;
    std::vector<std::shared_ptr<CountingScreen>> screens;
    std::vector<std::shared_ptr<ui::Image>> normal;
    std::vector<std::shared_ptr<ui::Image>> active;
};

TEST_F(CustomTabBarTest, FirstAppearanceBuildsOneSlotPerTab)
{
    ASSERT_NE(tabs->tabBarBackGroundView(), nullptr);
    const auto& bar = *tabs->tabBarBackGroundView();
    // At the bottom of the screen, below the status bar's band.
    EXPECT_EQ(bar.convertRectToView(bar.bounds(), nullptr), (Rect { 0, 431, 320, 49 }));
    EXPECT_EQ(bar.superview(), tabs->view().get());
    EXPECT_EQ(bar.backgroundColor(), ui::Color::black());
    ASSERT_EQ(tabs->buttons().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Four tabs share 320 points, 80 each, so slot 2 starts at 160. Picture and button fill
        // the same slot.
        const Rect slot { 80.0 * i, 0, 80, 49 };
        EXPECT_EQ(picture(i).frame(), slot);
        EXPECT_EQ(tabs->buttons()[std::size_t(i)]->frame(), slot);
        EXPECT_EQ(tabs->buttons()[std::size_t(i)]->tag(), i);
    }
    EXPECT_EQ(activeTabs(), (std::vector<bool> { true, false, false, false }));

    // A later appearance keeps the bar.
    const auto* built = tabs->tabBarBackGroundView().get();
    tabs->viewDidAppear(false);
    EXPECT_EQ(tabs->tabBarBackGroundView().get(), built);
}

TEST_F(CustomTabBarTest, TappingTabsSelects)
{
    // Showing the controller may already have counted an appearance, so the tap is measured
    // against this value and not against zero.
    const int before = screens[0]->appearances;
    ui::Driver::tapView(*tabs->buttons()[0]);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // Tapping the tab already selected must not make its screen appear again.
    EXPECT_EQ(screens[0]->appearances, before);
    EXPECT_EQ(activeTabs(), (std::vector<bool> { true, false, false, false }));

    ui::Driver::tapView(*tabs->buttons()[2]);
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(screens[2]->appearances, 1);
    EXPECT_EQ(activeTabs(), (std::vector<bool> { false, false, true, false }));
}

TEST_F(CustomTabBarTest, PicturesFollowASelectionMadeOutside)
{
    // Setting the index selects tab 3 but leaves the pictures on tab 0. They catch up through
    // changeSelectButtonWithSelectIndex or, further down, at the next viewDidAppear, which reads
    // the selected index.
    tabs->setSelectedIndex(3);
    EXPECT_EQ(activeTabs(), (std::vector<bool> { true, false, false, false }));
    tabs->changeSelectButtonWithSelectIndex(3);
    EXPECT_EQ(activeTabs(), (std::vector<bool> { false, false, false, true }));

    tabs->setSelectedIndex(1);
    tabs->viewDidAppear(false);
    EXPECT_EQ(activeTabs(), (std::vector<bool> { false, true, false, false }));
}

TEST_F(CustomTabBarTest, BadgeIsCreatedOnceThenUpdatedHiddenAndShown)
{
    tabs->showBadgeIndex("3", 2);
    ui::View* first = badge(2);
    ASSERT_NE(first, nullptr);
    // On a button 80 points wide the badge ends at 55 + 20 = 75, five points short of the right
    // edge, and rises 3 points above the top.
    EXPECT_EQ(first->frame(), (Rect { 55, -3, 20, 20 }));
    auto* label = dynamic_cast<ui::Label*>(first->viewWithTag(201));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->frame(), (Rect { 0, 0, 18, 18 }));
    EXPECT_EQ(label->text(), "3");
    EXPECT_EQ(label->textColor(), ui::Color::white());
    EXPECT_EQ(label->textAlignment(), ui::TextAlignment::Center);
    EXPECT_FALSE(dynamic_cast<ui::ImageView&>(*first).image()->isEmpty());
    // The badged button lies above its neighbours.
    EXPECT_EQ(tabs->tabBarBackGroundView()->subviews().back().get(), tabs->buttons()[2].get());

    tabs->showBadgeIndex("12", 2);
    EXPECT_EQ(badge(2), first);
    EXPECT_EQ(label->text(), "12");
    EXPECT_FALSE(first->isHidden());

    // Empty text hides the badge but keeps its view, so the next text reuses it and has to unhide
    // it.
    tabs->showBadgeIndex("", 2);
    EXPECT_EQ(badge(2), first);
    EXPECT_TRUE(first->isHidden());

    tabs->showBadgeIndex("1", 2);
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(label->text(), "1");
    int badges = 0;
    // viewWithTag returns a single view and could not reveal a duplicate, so the button's children
    // are counted.
    for (const auto& view : tabs->buttons()[2]->subviews())
        badges += view->tag() == 200;
    EXPECT_EQ(badges, 1);
}

TEST_F(CustomTabBarTest, BadgesOutsideTheTabsAreIgnored)
{
    auto stranger = std::make_shared<CountingScreen>();
    // Four tabs make 0 to 3 valid: 4 is the first index past the end and -1 lies below the range.
    // A controller that is not among the tabs, or null, must be ignored as well.
    tabs->showBadgeIndex("3", 5);
    tabs->showBadgeIndex("3", 4);
    tabs->showBadgeIndex("3", -1);
    tabs->showBadgeController("3", stranger.get());
    tabs->showBadgeController("3", nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(badge(i), nullptr) << i;

    tabs->showBadgeController("7", screens[1].get());
    ASSERT_NE(badge(1), nullptr);
    EXPECT_EQ(dynamic_cast<ui::Label*>(badge(1)->viewWithTag(201))->text(), "7");
}

TEST_F(CustomTabBarTest, BadgeBeforeTheBarExistsDoesNothing)
{
    auto fresh = CustomTabBarController::initWithBackgroundColorSelectedImage(ui::Color::black(), nullptr);
    // This controller is never shown, so no bar gets built and the calls below must cope with its
    // absence.
    fresh->setShowInfoArray({ { normal[0], active[0], "" } });
    fresh->showBadgeIndex("3", 0);
    fresh->hideTabBar();
    fresh->hideCustomTabBar(true);
    EXPECT_EQ(fresh->tabBarBackGroundView(), nullptr);
}

TEST_F(CustomTabBarTest, HidingTheBars)
{
    // The view grows by the 49 points of the platform's bar, which pushes that bar off the screen,
    // less 20 while the status bar shows: 480 + 49 - 20 = 509. With the status bar hidden nothing
    // is taken off, giving 529.
    tabs->hideRealTabBar();
    EXPECT_EQ(tabs->view()->frame(), (Rect { 0, 0, 320, 480 + 49 - 20 }));
    // The platform's bar is off the screen.
    EXPECT_GE(tabs->tabBar().convertRectToView(tabs->tabBar().bounds(), nullptr).minY(), 480);
    ui::Application::shared().setStatusBarHidden(true);
    tabs->hideRealTabBar();
    EXPECT_EQ(tabs->view()->frame(), (Rect { 0, 0, 320, 480 + 49 }));

    auto& bar = *tabs->tabBarBackGroundView();
    tabs->hideTabBar();
    EXPECT_TRUE(bar.isHidden());
    tabs->showTabBar();
    EXPECT_FALSE(bar.isHidden());

    // This way moves the bar instead of setting its hidden flag: from y 431 to 492, past the end
    // of the 480-point screen, and back. The new frame can be read right after the call.
    tabs->hideCustomTabBar(true);
    EXPECT_EQ(bar.frame(), (Rect { 0, 492, 320, 49 }));
    ASSERT_FALSE(ui::Animation::records().empty());
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.2);
    tabs->hideCustomTabBar(false);
    EXPECT_EQ(bar.frame(), (Rect { 0, 431, 320, 49 }));
}

TEST_F(CustomTabBarTest, AHiddenDrawnBarLeavesItsRoomToTheScreenShown)
{
    const auto inWindow = [](ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); };
    ui::View& shown = *screens[0]->view();
    // Measured while the bar is visible; after hiding and showing it again the screen must end at
    // or above this same line.
    const double barTop = inWindow(*tabs->tabBarBackGroundView()).minY();
    EXPECT_LE(inWindow(shown).maxY(), barTop);

    tabs->hideTabBar();
    EXPECT_DOUBLE_EQ(inWindow(shown).maxY(), 480);
    tabs->showTabBar();
    EXPECT_LE(inWindow(shown).maxY(), barTop);
}

} // namespace
