/*
 * Checks when a view controller's view is loaded, placed, unloaded and released: alone, in a
 * navigation stack and under modal screens. Logging screens append their lifecycle calls to the
 * fixture's shared log, and tests clear it after set-up so that a comparison covers one action and
 * its exact order. Views load lazily, so asking for one is itself an action that can show up in
 * the log. Unanimated transitions finish within the call, animated ones need settle(), and the
 * release of a dismissed or popped screen waits for a pass of the loop.
 */
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TabBarItem.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using test::LoggingScreen;
using ui::NavigationController;
using ui::Rect;
using ui::ScreenDriver;
using ui::ViewController;

class ScreenTest : public test::UiKitTest { };

// Builds its own view in loadView.
class CustomViewScreen : public ViewController {
public:
    void loadView() override
    {
        // The count shows that view() runs loadView once and then reuses what setView stored.
        ++loads;
        auto label = std::make_shared<ui::Label>(Rect { 0, 0, 100, 20 });
        label->setText("custom");
        setView(label);
    }
    int loads = 0;
};

TEST_F(ScreenTest, TheViewLoadsOnFirstUseOnly)
{
    auto plain = screen("S");
    EXPECT_FALSE(plain->isViewLoaded());
    const auto& view = plain->view();
    // The 320 by 480 window less the 20 point status bar at its top.
    EXPECT_EQ(view->frame(), (Rect { 0, 20, 320, 460 }));
    plain->view();
    EXPECT_EQ(log, (std::vector<std::string> { "S didLoad" }));
    EXPECT_EQ(view->nextResponder(), plain.get());

    auto custom = std::make_shared<CustomViewScreen>();
    EXPECT_EQ(dynamic_cast<ui::Label*>(custom->view().get())->text(), "custom");
    custom->view();
    EXPECT_EQ(custom->loads, 1);
}

TEST_F(ScreenTest, MemoryWarningsUnloadOnlyViewsOutsideAWindow)
{
    auto shown = screen("Shown");
    auto hidden = screen("Hidden");
    ScreenDriver::show(*window, shown);
    // Loads the view without putting it in a window, which makes it the one the warning may drop.
    hidden->view();
    log.clear();

    ui::Application::shared().receiveMemoryWarning();
    EXPECT_EQ(log, (std::vector<std::string> { "Hidden didUnload" }));
    EXPECT_TRUE(shown->isViewLoaded());
    EXPECT_FALSE(hidden->isViewLoaded());
    // Loads again when needed.
    hidden->view();
    EXPECT_EQ(log.back(), "Hidden didLoad");
}

TEST_F(ScreenTest, ACoveredScreenOfAStackIsUnloadedAndReloadedWhenShownAgain)
{
    auto a = screen("A");
    auto nav = NavigationController::initWithRootViewController(a);
    ScreenDriver::show(*window, nav);
    // Pushing B without animation takes A's view out of the window at once, so the warning unloads
    // A and spares B.
    nav->pushViewController(screen("B"), false);
    log.clear();
    ViewController::broadcastMemoryWarning();
    EXPECT_EQ(log, (std::vector<std::string> { "A didUnload" }));
    log.clear();
    nav->popViewControllerAnimated(false);
    // A's view was dropped, so it has to load again before B is told to leave.
    EXPECT_EQ(log, (std::vector<std::string> { "A didLoad", "B willDisappear", "A willAppear", "B didDisappear",
                       "A didAppear" }));
    // Relative to the stack's own view: 460 high, less the 44 point navigation bar.
    EXPECT_EQ(a->view()->frame(), (Rect { 0, 44, 320, 416 }));
}

TEST_F(ScreenTest, TitleNamesTheNavigationAndTabItems)
{
    ViewController controller;
    controller.setTitle("通讯录");
    EXPECT_EQ(controller.navigationItem().title(), "通讯录");
    EXPECT_EQ(controller.tabBarItem().title(), "通讯录");
    EXPECT_TRUE(controller.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait));
    EXPECT_FALSE(controller.shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft));
}

TEST_F(ScreenTest, RootScreenFillsTheApplicationFrame)
{
    auto root = screen("R");
    ScreenDriver::show(*window, root);
    EXPECT_EQ(ViewController::rootViewController(*window), root.get());
    EXPECT_EQ(root->view()->superview(), window.get());
    EXPECT_EQ(root->view()->frame(), (Rect { 0, 20, 320, 460 }));
    EXPECT_EQ(log, (std::vector<std::string> { "R didLoad", "R willAppear", "R didAppear" }));

    auto full = screen("F");
    full->setWantsFullScreenLayout(true);
    log.clear();
    // The old root gets both of its disappear calls before the new view even loads, unlike a modal
    // change, where the two screens' calls interleave.
    ScreenDriver::show(*window, full);
    EXPECT_EQ(log, (std::vector<std::string> { "R willDisappear", "R didDisappear", "F didLoad", "F willAppear",
                       "F didAppear" }));
    EXPECT_EQ(full->view()->frame(), (Rect { 0, 0, 320, 480 }));
    EXPECT_EQ(root->view()->superview(), nullptr);
}

struct Registered : ViewController { };
struct RegisteredChild : Registered { };

TEST_F(ScreenTest, RegistryCreatesScreensByClassName)
{
    // The registry is static and outlives the test, so both names are taken out again at the end.
    // The string is the key and need not match the C++ type's name.
    ui::ScreenRegistry::registerClass<Registered>("RegisteredScreen");
    ui::ScreenRegistry::registerClass<RegisteredChild>("RegisteredChildScreen");
    auto made = ui::ScreenRegistry::create("RegisteredChildScreen");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(ui::isKindOfClass<Registered>(made));
    EXPECT_TRUE(ui::isKindOfClass<RegisteredChild>(made.get()));
    EXPECT_FALSE(ui::isKindOfClass<NavigationController>(made));
    // Each call makes a new screen.
    EXPECT_NE(ui::ScreenRegistry::create("RegisteredChildScreen"), made);
    // Unknown and empty names give null, so a caller must test the result before using it.
    EXPECT_EQ(ui::ScreenRegistry::create("NoSuchScreen"), nullptr);
    EXPECT_EQ(ui::ScreenRegistry::create(""), nullptr);
    ui::ScreenRegistry::unregisterClass("RegisteredScreen");
    EXPECT_FALSE(ui::ScreenRegistry::isRegistered("RegisteredScreen"));
    ui::ScreenRegistry::unregisterClass("RegisteredChildScreen");
}

// Starts each test with A on screen in a navigation stack and an empty log, so the log begins with
// the test's own actions.
class ModalTest : public ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        a = screen("A");
        nav = NavigationController::initWithRootViewController(a);
        ScreenDriver::show(*window, nav);
        log.clear();
    }

    std::shared_ptr<LoggingScreen> a;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(ModalTest, PresentingCoversTheScreenAndDismissingRestoresIt)
{
    auto m = screen("M");
    a->presentModalViewController(m, false);
    // The stack's outermost container presents.
    EXPECT_EQ(nav->presentedViewController(), m.get());
    EXPECT_EQ(m->presentingViewController(), nav.get());
    EXPECT_EQ(ScreenDriver::presentedScreen(*a), m.get());
    EXPECT_EQ(ScreenDriver::visibleScreen(*window), m.get());
    // M loads before A is told to leave, and both "will" calls come before both "did" calls.
    EXPECT_EQ(log, (std::vector<std::string> { "M didLoad", "A willDisappear", "M willAppear", "A didDisappear",
                       "M didAppear" }));
    EXPECT_EQ(m->view()->superview(), window.get());
    EXPECT_EQ(m->view()->frame(), (Rect { 0, 20, 320, 460 }));
    EXPECT_EQ(nav->view()->superview(), nullptr);

    log.clear();
    // Watches M's lifetime: once the test drops its own reference below, the toolkit alone keeps M
    // alive until the loop runs.
    std::weak_ptr<LoggingScreen> weak = m;
    m->dismissModalViewControllerAnimated(false);
    m.reset();
    EXPECT_EQ(log, (std::vector<std::string> { "M willDisappear", "A willAppear", "M didDisappear", "A didAppear" }));
    EXPECT_EQ(nav->view()->superview(), window.get());
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(ScreenDriver::visibleScreen(*window), a.get());
    // Released on a later pass of the loop.
    EXPECT_FALSE(weak.expired());
    loop().poll();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ModalTest, AScreenInsideAPresentedStackDismissesTheStack)
{
    auto root = screen("MR");
    auto presented = NavigationController::initWithRootViewController(root);
    nav->presentViewController(presented, true);
    ScreenDriver::settle();
    auto pushed = screen("MP");
    presented->pushViewController(pushed, false);
    EXPECT_EQ(ScreenDriver::visibleScreen(*window), pushed.get());

    bool completed = false;
    log.clear();
    // Neither the pushed screen nor its stack presents anything, so the request goes on to the
    // presenter and the entire stack leaves. The "will" calls come at once; the "did" calls and
    // the completion wait for the animation to end.
    pushed->dismissViewControllerAnimated(true, [&] { completed = true; });
    EXPECT_EQ(log, (std::vector<std::string> { "MP willDisappear", "A willAppear" }));
    EXPECT_FALSE(completed);
    ScreenDriver::settle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(log.back(), "A didAppear");
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ModalTest, APresentationOutlivesThePoppingOfTheScreenThatAskedForIt)
{
    auto b = screen("B");
    nav->pushViewController(b, false);
    auto m = screen("M");
    b->presentViewController(m, false);
    std::weak_ptr<LoggingScreen> weakB = b;
    // From here the stack keeps B alive. The presentation belongs to nav, so popping B can release
    // it without ending M.
    b.reset();

    // The stack under the presented screen pops; nobody on screen changes.
    log.clear();
    nav->popViewControllerAnimated(false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nav->presentedViewController(), m.get());
    EXPECT_EQ(ScreenDriver::visibleScreen(*window), m.get());
    loop().poll();
    EXPECT_TRUE(weakB.expired());

    m->dismissViewControllerAnimated(false);
    // A appears although B asked for M, because A is now the top of the stack.
    EXPECT_EQ(log, (std::vector<std::string> { "M willDisappear", "A willAppear", "M didDisappear", "A didAppear" }));
    EXPECT_EQ(ScreenDriver::visibleScreen(*window), a.get());
    EXPECT_EQ(nav->view()->superview(), window.get());
    EXPECT_EQ(a->view()->superview(), nav->view().get());
}

TEST_F(ModalTest, DismissalAskedByAScreenThatPresentsNothingIsANoOp)
{
    auto b = screen("B");
    nav->pushViewController(b, false);
    log.clear();
    // B is not popped either: dismissal acts on presented screens, not on the navigation stack.
    b->dismissModalViewControllerAnimated(false);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(nav->topViewController(), b.get());
}

TEST_F(ModalTest, PresentingOverAPresentedScreenStacksAndDismissTakesAllAbove)
{
    auto first = screen("M1");
    auto second = screen("M2");
    a->presentViewController(first, false);
    // nav already presents M1, so this request goes to the end of the chain: nav presents M1,
    // which presents M2.
    a->presentViewController(second, false);
    EXPECT_EQ(first->presentedViewController(), second.get());
    EXPECT_EQ(ScreenDriver::presentedScreen(*nav), second.get());
    log.clear();
    // Dismissing from the bottom of the chain closes M2 along with M1 and brings A back.
    nav->dismissViewControllerAnimated(false);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(first->presentedViewController(), nullptr);
    EXPECT_EQ(log.back(), "A didAppear");
    EXPECT_EQ(nav->view()->superview(), window.get());
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_EQ(first->view()->superview(), nullptr);
}

} // namespace
