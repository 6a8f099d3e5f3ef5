/*
 * Checks the shared helpers that move between screens with an animation and that dial the number
 * shown on a button. The fixture gives each test a visible window and clears the recorded
 * animations and the application's state on both sides. The navigation tests push and pop
 * controllers and then read the animation records. The dialling tests set a button title and look
 * at the addresses the application was asked to open, or at the alert shown in their place.
 */
#include "app/shell/Utility.h"

#include "ShellFixture.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using shelltest::ShellTest;

class UtilityScreensTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ui::Application::shared().reset();
        ui::Animation::reset();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Takes the navigation controller off the window before both are released. Tests that
        // never set one skip this.
        if (navigation)
            ui::ViewController::setRootViewController(*window, nullptr);
        navigation.reset();
        window.reset();
        ui::Animation::reset();
        ui::Application::shared().reset();
        ShellTest::TearDown();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(UtilityScreensTest, PushAndPopAreOneFlipAnimationEach)
{
    auto root = std::make_shared<ui::ViewController>();
    navigation = ui::NavigationController::initWithRootViewController(root);
    ui::ScreenDriver::show(*window, navigation);
    auto next = std::make_shared<ui::ViewController>();

    // The navigation stack is found through the controller that pushes, here the root, so that one
    // must already be on a stack.
    Utility::pushControllerFromControllerAnimationTransitionDuration(next, *root, ui::ViewTransition::CurlUp, 0.8);
    EXPECT_EQ(navigation->topViewController(), next.get());
    ASSERT_EQ(ui::Animation::records().size(), 1u);
    const ui::AnimationRecord push = ui::Animation::records().back();
    EXPECT_EQ(push.name, "View Flip");
    EXPECT_EQ(push.transition, ui::ViewTransition::CurlUp);
    EXPECT_EQ(push.duration, 0.8);
    EXPECT_EQ(push.curve, ui::AnimationCurve::EaseInOut);
    // The animation runs on the view of the whole navigation stack, not on that of the controller
    // being pushed.
    EXPECT_EQ(push.transitionView.lock(), navigation->view());

    // Called with the controller on top, which is the one that leaves. It adds a second record and
    // leaves the first in place.
    Utility::popControllerAnimationTransitionDuration(*next, ui::ViewTransition::CurlDown, 0.5);
    EXPECT_EQ(navigation->topViewController(), root.get());
    ASSERT_EQ(ui::Animation::records().size(), 2u);
    EXPECT_EQ(ui::Animation::records().back().transition, ui::ViewTransition::CurlDown);
    EXPECT_EQ(ui::Animation::records().back().duration, 0.5);
}

TEST_F(UtilityScreensTest, WithoutANavigationStackNothingMoves)
{
    // This controller belongs to no navigation stack, so both calls must return without starting
    // an animation.
    auto alone = std::make_shared<ui::ViewController>();
    Utility::pushControllerFromControllerAnimationTransitionDuration(std::make_shared<ui::ViewController>(), *alone,
                                                                     ui::ViewTransition::CurlUp, 0.8);
    Utility::popControllerAnimationTransitionDuration(*alone, ui::ViewTransition::CurlDown, 0.8);
    EXPECT_TRUE(ui::Animation::records().empty());
}

TEST_F(UtilityScreensTest, TheButtonsNumberIsDialledThroughTheWebView)
{
    auto button = std::make_shared<ui::Button>(ui::Rect { 0, 0, 100, 30 });
    auto web = std::make_shared<ui::WebView>(ui::Rect { 0, 0, 1, 1 });
    window->addSubview(web);

    // No title: nothing.
    Utility::telephoneSomeWithWebView(button.get(), web.get());
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());

    button->setTitle("010-62345678");
    Utility::telephoneSomeWithWebView(button.get(), web.get());
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string> { "tel://010-62345678" });
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);

    // A title is shown text: it cannot add to the address.
    button->setTitle("110?x=1#y");
    Utility::telephoneSomeWithWebView(button.get(), web.get());
    // The characters that would start a query or a fragment are percent-encoded: "?" becomes %3F,
    // "=" becomes %3D and "#" becomes %23. The whole title therefore stays part of the number.
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel://110%3Fx%3D1%23y");
    // A missing button or web view makes the call do nothing, so the count stays at the two
    // addresses opened above.
    Utility::telephoneSomeWithWebView(nullptr, web.get());
    Utility::telephoneSomeWithWebView(button.get(), nullptr);
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 2u);
}

TEST_F(UtilityScreensTest, APhoneThatCannotDialShowsTheNoSimAlert)
{
    // Must come before the call, which shows the alert instead of opening an address when the
    // scheme cannot be opened.
    ui::Application::shared().setCanOpenScheme("tel", false);
    auto button = std::make_shared<ui::Button>(ui::Rect { 0, 0, 100, 30 });
    button->setTitle("13800000001");
    auto web = std::make_shared<ui::WebView>(ui::Rect { 0, 0, 1, 1 });
    Utility::telephoneSomeWithWebView(button.get(), web.get());
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    // The expected texts are looked up by the same keys, so the checks hold whatever language the
    // bundle uses.
    EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
    EXPECT_EQ(alert->message(), platform::Bundle::localizedString("CVNotFindSIMCard"));
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(),
              std::vector<std::string> { platform::Bundle::localizedString("CVOK") });
    ui::ScreenDriver::pressAlertButton(0);
}

} // namespace
