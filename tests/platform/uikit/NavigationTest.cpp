/*
 * Exercises the navigation controller: the stack of screens, the appearance calls, the bar and the
 * lifetime of popped screens. Screens that log their callbacks are pushed and popped, and the
 * shared log is compared with the expected order. Without animation a transition completes within
 * the call; with it, the second half follows once the main loop has moved past its duration. Tests
 * of animated changes therefore advance or settle the loop before they check the end state. The
 * bar tests look at the views made from each screen's navigation item and press them.
 */
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using test::LoggingScreen;
using ui::NavigationController;
using ui::Rect;
using ui::ScreenDriver;
using ui::ViewController;

// Keeps the root screen at hand, since the tests compare against it and change its navigation
// item.
class NavigationTest : public test::UiKitTest {
public:
    // A navigation stack with root A shown in the window, its log cleared.
    std::shared_ptr<NavigationController> showStack()
    {
        a = screen("A");
        auto nav = NavigationController::initWithRootViewController(a);
        ScreenDriver::show(*window, nav);
        // Showing the root writes its own entries, so the log is emptied and each test sees just
        // what it causes.
        log.clear();
        return nav;
    }

    std::shared_ptr<LoggingScreen> a;
};

TEST_F(NavigationTest, PushAndPopSendAppearanceCallsInThePhonesOrder)
{
    auto nav = showStack();
    auto b = screen("B");
    nav->pushViewController(b, false);
    // The new view loads first. Then both screens hear the "will" calls and after that the "did"
    // calls, the leaving screen first each time.
    EXPECT_EQ(log, (std::vector<std::string> { "B didLoad", "A willDisappear", "B willAppear", "A didDisappear",
                       "B didAppear" }));
    EXPECT_EQ(ScreenDriver::navigationStack(*nav), (std::vector<ViewController*> { a.get(), b.get() }));
    EXPECT_EQ(b->navigationController(), nav.get());
    EXPECT_EQ(b->view()->superview(), nav->view().get());
    // A covered screen stays on the stack, but its view is taken out of the tree.
    EXPECT_EQ(a->view()->superview(), nullptr);

    log.clear();
    EXPECT_EQ(nav->popViewControllerAnimated(false), b);
    EXPECT_EQ(log, (std::vector<std::string> { "B willDisappear", "A willAppear", "B didDisappear", "A didAppear" }));
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_EQ(nav->topViewController(), a.get());
    // The root stays.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);
}

TEST_F(NavigationTest, AnimatedTransitionsSendTheDidCallsWhenTheAnimationEnds)
{
    auto nav = showStack();
    auto b = screen("B");
    nav->pushViewController(b, true);
    EXPECT_EQ(log, (std::vector<std::string> { "B didLoad", "A willDisappear", "B willAppear" }));
    // Stops 0.01 seconds short of the end, where the log must still hold its three entries. The
    // next step of 0.02 goes past it.
    loop().advance(NavigationController::kTransitionDuration - 0.01);
    EXPECT_EQ(log.size(), 3u);
    loop().advance(0.02);
    EXPECT_EQ(log.back(), "B didAppear");

    // A second transition first finishes the one still running.
    log.clear();
    auto c = screen("C");
    nav->pushViewController(c, true);
    nav->popViewControllerAnimated(true);
    // The push of C is still running when the pop arrives, so its two "did" calls come before the
    // "will" calls of the pop. The pop's own "did" calls wait until its animation ends.
    EXPECT_EQ(log, (std::vector<std::string> { "C didLoad", "B willDisappear", "C willAppear", "B didDisappear",
                       "C didAppear", "C willDisappear", "B willAppear" }));
    ScreenDriver::settle();
    EXPECT_EQ(log.back(), "B didAppear");
}

// Pops its own navigation stack from a button handler, then uses itself.
class SelfPoppingScreen : public ViewController {
public:
    void viewDidLoad() override
    {
        // The button is kept in a member so that the test can tap it.
        button = std::make_shared<ui::Button>(Rect { 10, 10, 100, 40 });
        view()->addSubview(button);
        // The handler pops this screen and then still reads its title and writes a member, which
        // works only if the object outlives the pop.
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
            navigationController()->popViewControllerAnimated(true);
            // Still alive: the stack let go, the main loop has not.
            handled = title() + " handled";
        });
    }

    std::shared_ptr<ui::Button> button;
    std::string handled;
};

// The test gives up its own reference, so after the pop nothing but the toolkit keeps the screen
// alive. It must last through the handler and be gone once the loop has run.
TEST_F(NavigationTest, AScreenPoppedInItsOwnHandlerLivesUntilTheHandlerReturns)
{
    auto nav = showStack();
    auto popper = std::make_shared<SelfPoppingScreen>();
    popper->setTitle("P");
    std::weak_ptr<SelfPoppingScreen> weak = popper;
    nav->pushViewController(popper, false);
    // Fetched while the test still owns the screen; the stack keeps the button valid until the
    // tap.
    ui::Button& button = *popper->button;
    popper.reset();

    ui::Driver::tapView(button);
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->handled, "P handled");
    // The stack is already shorter although the screen still exists.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    // Settling ends the animated transition, and the following poll lets the main loop drop the
    // last reference.
    ScreenDriver::settle();
    loop().poll();
    EXPECT_TRUE(weak.expired());
}

TEST_F(NavigationTest, PopToRootAndPopToAScreen)
{
    auto nav = showStack();
    auto b = screen("B");
    auto c = screen("C");
    auto d = screen("D");
    nav->setViewControllers({ a, b, c, d });
    EXPECT_EQ(nav->topViewController(), d.get());
    // Screens below the top were never shown, so their views are not loaded.
    EXPECT_FALSE(b->isViewLoaded());
    EXPECT_FALSE(c->isViewLoaded());

    log.clear();
    auto popped = nav->popToViewController(b.get(), false);
    // The removed screens come back in stack order, lowest first.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>> { c, d }));
    // Only the screen on top sees the change. B was never shown, so its view
    // loads now, before the appearance calls.
    EXPECT_EQ(log, (std::vector<std::string> { "B didLoad", "D willDisappear", "B willAppear", "D didDisappear",
                       "B didAppear" }));
    // C has already left the stack, so popping to it changes nothing and returns an empty list.
    EXPECT_TRUE(nav->popToViewController(c.get(), false).empty());

    popped = nav->popToRootViewControllerAnimated(false);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>> { b }));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(nav->popToRootViewControllerAnimated(false).empty());
}

// A push is ignored when the screen is already on this stack, when it belongs to another one, or
// when it is null. The count stays at 1 throughout.
TEST_F(NavigationTest, AScreenBelongsToOneStackAtATime)
{
    auto nav = showStack();
    auto other = NavigationController::initWithRootViewController(screen("X"));
    nav->pushViewController(a, false);
    // The top screen is handed out as a plain pointer, while a push needs shared ownership.
    nav->pushViewController(other->topViewController()->shared_from_this(), false);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    nav->pushViewController(nullptr, false);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// The controller is never put in a window, so a push changes the stack without sending calls or
// loading the root's view.
TEST_F(NavigationTest, OffScreenStacksSendNoAppearanceCalls)
{
    auto root = screen("R");
    auto nav = NavigationController::initWithRootViewController(root);
    nav->pushViewController(screen("S"), false);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(root->isViewLoaded());
}

TEST_F(NavigationTest, BarAndContentGeometry)
{
    auto nav = showStack();
    // The status bar takes 20 of the screen's 480 points, leaving 460. The navigation bar takes
    // another 44, so the content gets 416.
    EXPECT_EQ(nav->view()->frame(), (Rect { 0, 20, 320, 460 }));
    EXPECT_EQ(nav->navigationBar().frame(), (Rect { 0, 0, 320, 44 }));
    EXPECT_EQ(a->view()->frame(), (Rect { 0, 44, 320, 416 }));
    nav->setNavigationBarHidden(true);
    EXPECT_TRUE(nav->navigationBar().isHidden());
    // Hiding the bar gives its 44 points to the screen on view at once.
    EXPECT_EQ(a->view()->frame(), (Rect { 0, 0, 320, 460 }));
    auto b = screen("B");
    nav->pushViewController(b, false);
    // A screen pushed while the bar is hidden gets the full height too.
    EXPECT_EQ(b->view()->frame(), (Rect { 0, 0, 320, 460 }));
}

TEST_F(NavigationTest, BackButtonIsNamedAfterTheScreenBelowAndPops)
{
    auto nav = showStack();
    EXPECT_EQ(nav->navigationBar().backButton(), nullptr);
    auto b = screen("B");
    nav->pushViewController(b, false);
    ui::Button* back = nav->navigationBar().backButton();
    ASSERT_NE(back, nullptr);
    // The title comes from A, the screen the button leads back to.
    EXPECT_EQ(back->currentTitle(), "A");
    auto* title = dynamic_cast<ui::Label*>(nav->navigationBar().titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "B");
    // A later title change shows at once.
    b->setTitle("Bee");
    // The title view is fetched again, because the change may have put another label in its place.
    title = dynamic_cast<ui::Label*>(nav->navigationBar().titleView());
    EXPECT_EQ(title->text(), "Bee");

    // The back item is set on A, yet it appears while B is on top: a screen decides how the way
    // back to it is labelled.
    a->navigationItem().setBackBarButtonItem(
        std::make_shared<ui::BarButtonItem>("Back", ui::BarButtonItemStyle::Bordered, nullptr));
    // Setting the same screens again makes the bar pick up the new item.
    nav->setViewControllers({ a, b });
    EXPECT_EQ(nav->navigationBar().backButton()->currentTitle(), "Back");

    EXPECT_TRUE(ScreenDriver::tapBackButton(*nav));
    ScreenDriver::settle();
    EXPECT_EQ(nav->topViewController(), a.get());
}

TEST_F(NavigationTest, BarButtonItemsShowAndSendTheirActions)
{
    auto nav = showStack();
    int pressed = 0;
    auto right = std::make_shared<ui::BarButtonItem>("Edit", ui::BarButtonItemStyle::Bordered,
        [&](ui::BarButtonItem&) { ++pressed; });
    a->navigationItem().setRightBarButtonItem(right);
    auto* view = dynamic_cast<ui::Button*>(nav->navigationBar().rightView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->currentTitle(), "Edit");
    // The button ends 5 points from the right edge: 320 - 5 = 315.
    EXPECT_EQ(view->frame().maxX(), 315);
    ui::Driver::tapView(*view);
    EXPECT_EQ(pressed, 1);
    right->setEnabled(false);
    // A disabled item ignores even a direct press, so the count stays at 1.
    right->press();
    EXPECT_EQ(pressed, 1);

    auto custom = std::make_shared<ui::View>(Rect { 0, 0, 60, 30 });
    a->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(custom));
    EXPECT_EQ(nav->navigationBar().leftView(), custom.get());
    // The view keeps its size, starts 5 points from the left and is centred in the height: (44 -
    // 30) / 2 = 7.
    EXPECT_EQ(custom->frame(), (Rect { 5, 7, 60, 30 }));
    auto titleView = std::make_shared<ui::View>(Rect { 0, 0, 100, 30 });
    a->navigationItem().setTitleView(titleView);
    // Centred both ways: (320 - 100) / 2 = 110 across and 7 down.
    EXPECT_EQ(titleView->frame(), (Rect { 110, 7, 100, 30 }));
}

// Records the title of the screen each call names, which tells a push (B) from the pop back (A).
class RecordingNavigationDelegate : public ui::NavigationControllerDelegate {
public:
    void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController& c, bool) override
    {
        events.push_back("will " + c.title());
    }
    void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController& c, bool) override
    {
        events.push_back("did " + c.title());
    }
    std::vector<std::string> events;
};

TEST_F(NavigationTest, DelegateHearsOfEachShownScreen)
{
    auto nav = showStack();
    RecordingNavigationDelegate delegate;
    nav->setDelegate(&delegate);
    nav->pushViewController(screen("B"), true);
    // The animated push has only announced the screen so far; "did B" comes after settling. The
    // unanimated pop then sends both calls at once.
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "will B" }));
    ScreenDriver::settle();
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "will B", "did B", "will A", "did A" }));
    // The delegate is a local declared after the stack, so it is destroyed first. Clearing the
    // pointer keeps the stack from holding a dead address.
    nav->setDelegate(nullptr);
}

} // namespace
