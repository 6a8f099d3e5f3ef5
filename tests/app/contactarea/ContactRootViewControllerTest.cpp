/*
 * Checks how the shared contacts area is built, shown, left and forgotten. Test screens are
 * registered under the four tab class names, and the area creates its tabs from them when
 * shareController() is first called. Pushing the area from a home screen puts its tab controller
 * on the stack above it and draws a custom bar, whose pictures tell which tab is active. The area
 * outlives a single test because it is held statically, so TearDown has to forget it before the
 * next test runs.
 */
#include "app/contacts/ContactRootViewController.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/CustomTabBarController.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <array>
#include <string>
#include <vector>

namespace {

using ui::Rect;

// A tab screen that, like the real ones, asks for the area while it is made.
class TabScreen : public RootViewController {
public:
    // This calls shareController() again while the first call is still building tabs. It works
    // only if the area is already registered as the shared one by then.
    explicit TabScreen(std::string name)
        : className(std::move(name))
        , areaSeenWhileMade(ContactRootViewController::shareController().get())
    {
    }
    std::string className;
    // A raw pointer used for comparison. An owning one would form a cycle between the area and its
    // tab, and the area would never expire after attemptDealloc().
    ContactRootViewController* areaSeenWhileMade;
};

// The order matters: entry i is compared with the class name of tab i, and the titles in the first
// test are matched by the same index.
constexpr std::array<const char*, 4> kClasses { "CallHistoryViewController", "CallToViewController",
    "AddressBookViewController", "BlackListViewController" };

class ContactAreaTest : public test::WidgetsTest {
public:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        // The lambda copies just the pointer, which stays valid after the loop because the names
        // are string literals.
        for (const char* name : kClasses)
            ui::ScreenRegistry::registerFactory(name, [name] { return std::make_shared<TabScreen>(name); });
    }

    void TearDown() override
    {
        // Without this the next test would get this test's area back, with its selected tab and
        // its hidden or shown bar.
        ContactRootViewController::attemptDealloc();
        for (const char* name : kClasses)
            ui::ScreenRegistry::unregisterClass(name);
        WidgetsTest::TearDown();
    }

    // Each tab is a navigation controller with the screen at its root. A tab of another kind makes
    // the reference cast throw, and an index out of range makes at() throw, so either ends the
    // test as a failure.
    static TabScreen& tab(ContactRootViewController& area, std::size_t index)
    {
        auto& navigation = dynamic_cast<ui::NavigationController&>(*area.tabBarController()->viewControllers().at(index));
        return dynamic_cast<TabScreen&>(*navigation.viewControllers().front());
    }

    // Which tabs of the drawn bar show their active picture.
    static std::vector<bool> activePictures(CustomTabBarController& tabs)
    {
        // Needs the drawn bar, so the area must have been shown first. Picture i is looked up by
        // the tag kTabImageTag + i, and a missing view counts as not active.
        std::vector<bool> shown;
        for (std::size_t i = 0; i < tabs.showInfoArray().size(); ++i) {
            auto* picture = dynamic_cast<ui::ImageView*>(
                tabs.tabBarBackGroundView()->viewWithTag(CustomTabBarController::kTabImageTag + int(i)));
            shown.push_back(picture && picture->image() == tabs.showInfoArray()[i].active);
        }
        return shown;
    }

    // The area pushed from a home screen in the window.
    std::shared_ptr<ui::NavigationController> showFromHome(std::shared_ptr<ContactRootViewController> area)
    {
        // The home screen is kept in the fixture so that tests can compare it with the bottom of
        // the stack. Only the area is pushed here; the tab controller that later stands above it
        // comes from the area itself.
        home = std::make_shared<RootViewController>();
        auto navigation = ui::NavigationController::initWithRootViewController(home);
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(area, true);
        ui::ScreenDriver::settle();
        return navigation;
    }

    std::shared_ptr<RootViewController> home;
};

// The expected height of 529 is the 480 points of the screen plus 49 for the platform's own bar,
// which therefore starts exactly at the bottom edge.
TEST_F(ContactAreaTest, TheAreaIsBuiltOnceWithItsFourTabsInOrder)
{
    auto area = ContactRootViewController::shareController();
    EXPECT_EQ(ContactRootViewController::shareController(), area);
    CustomTabBarController* tabs = area->tabBarController();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->viewControllers().size(), 4u);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_FALSE(area->isHiddenTabBar());
    // The platform's bar lies below the screen.
    EXPECT_EQ(tabs->view()->frame(), (Rect { 0, 0, 320, 529 }));

    const std::array<const char*, 4> titles { "通话记录", "拨号", "通讯录", "黑名单" };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(kClasses[i]);
        TabScreen& screen = tab(*area, i);
        EXPECT_EQ(screen.className, kClasses[i]);
        // The area was known before its first tab was made.
        EXPECT_EQ(screen.areaSeenWhileMade, area.get());
        EXPECT_EQ(screen.title(), titles[i]);
        EXPECT_TRUE(screen.hidesBottomBarWhenPushed());
        EXPECT_EQ(screen.tabBarItem().tag(), int(i));
        // The platform items stay blank because the pictures are drawn from showInfoArray() on the
        // custom bar.
        EXPECT_EQ(screen.tabBarItem().title(), "");
        EXPECT_EQ(screen.tabBarItem().image(), nullptr);

        const auto& info = tabs->showInfoArray().at(i);
        EXPECT_EQ(info.title, "");
        ASSERT_TRUE(info.normal && info.active);
        EXPECT_NE(info.normal, info.active);
        // The skin pictures read again at two pixels per point.
        for (const auto& picture : { info.normal, info.active }) {
            // At scale 2, 80 by 49 points means 160 by 98 pixels. Four pictures of 80 points fill
            // the 320 point width.
            EXPECT_EQ(picture->scale(), 2.0);
            EXPECT_EQ(picture->size(), (gfx::Size { 80, 49 }));
        }
    }
}

TEST_F(ContactAreaTest, PushingTheAreaShowsItsTabsWhichLeaveItForTheHomeScreen)
{
    auto area = ContactRootViewController::shareController();
    // Chosen before the bar exists: the bar is drawn with it active.
    area->selectItemIndex(2);
    auto navigation = showFromHome(area);
    CustomTabBarController* tabs = area->tabBarController();
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation),
        (std::vector<ui::ViewController*> { home.get(), area.get(), tabs }));
    ASSERT_NE(tabs->tabBarBackGroundView(), nullptr);
    // The drawn bar ends at the screen's bottom; the platform's lies below it.
    const ui::View& bar = *tabs->tabBarBackGroundView();
    EXPECT_EQ(bar.frame().height(), 49);
    // 431 + 49 = 480, the bottom of the screen in window coordinates.
    EXPECT_EQ(bar.convertRectToView(bar.bounds(), nullptr), (Rect { 0, 431, 320, 49 }));
    const ui::View& platformBar = tabs->tabBar();
    EXPECT_GE(platformBar.convertRectToView(platformBar.bounds(), nullptr).minY(), 480);
    ASSERT_EQ(tabs->buttons().size(), 4u);
    for (const auto& button : tabs->buttons())
        EXPECT_EQ(button->frame().width(), 80);
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(activePictures(*tabs), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ(ui::ScreenDriver::visibleScreen(*window), &tab(*area, 2));

    area->selectItemIndex(1);
    EXPECT_EQ(activePictures(*tabs), (std::vector<bool> { false, true, false, false }));
    area->hideRealTabBar();
    EXPECT_FALSE(ui::Driver::isVisible(*tabs->tabBarBackGroundView()));
    area->showRealTabBar();
    EXPECT_TRUE(ui::Driver::isVisible(*tabs->tabBarBackGroundView()));

    // Back to the home screen, past the root; the tabs and their state stay.
    TabScreen* dial = &tab(*area, 1);
    // One call takes two controllers off the stack, the tabs and the area under them.
    area->goBack();
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation), (std::vector<ui::ViewController*> { home.get() }));
    navigation->pushViewController(area, true);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::navigationStack(*navigation),
        (std::vector<ui::ViewController*> { home.get(), area.get(), tabs }));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // The same address shows that the tab was kept and not built again for the second push.
    EXPECT_EQ(&tab(*area, 1), dial);
    EXPECT_EQ(activePictures(*tabs), (std::vector<bool> { false, true, false, false }));
    // Hidden when it left, shown again when the area comes back.
    area->hideRealTabBar();
    area->goBack();
    ui::ScreenDriver::settle();
    navigation->pushViewController(area, true);
    ui::ScreenDriver::settle();
    EXPECT_TRUE(ui::Driver::isVisible(*tabs->tabBarBackGroundView()));
}

TEST_F(ContactAreaTest, AfterItIsForgottenTheNextAreaIsNewAndOnTheFirstTab)
{
    ContactRootViewController::attemptDealloc(); // none yet: nothing happens
    auto first = ContactRootViewController::shareController();
    first->selectItemIndex(3);
    std::weak_ptr<ContactRootViewController> gone = first;
    // The test's own reference goes first, so that the shared holder is the last owner and
    // expired() reports what attemptDealloc() did.
    first.reset();
    ContactRootViewController::attemptDealloc();
    EXPECT_TRUE(gone.expired());

    auto second = ContactRootViewController::shareController();
    // The first area was left on tab 3, so index 0 shows that no selection carried over.
    EXPECT_EQ(second->tabBarController()->selectedIndex(), 0);
    EXPECT_EQ(tab(*second, 0).areaSeenWhileMade, second.get());
}

} // namespace
