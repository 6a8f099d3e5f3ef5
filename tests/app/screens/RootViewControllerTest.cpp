/*
 * Checks the base screen that other screens derive from: its own bar with a back button, an action
 * button and a title over a background picture, in place of the platform's navigation bar. Screens
 * are either asked for their view directly, which builds it, or shown in a navigation controller
 * and driven until animations settle. The background comes from a stored path or from the skin,
 * and a notification can replace it later. Plain-colour images let one middle pixel, or a count of
 * pixels, tell which picture is in place. The last test covers the opposite case, a plain
 * controller whose platform bar draws a skin image.
 */
#include "app/shell/RootViewController.h"

#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"

namespace {

using screentest::countNear;
using screentest::middleOf;
using screentest::near;

// A screen as later screens build on the root screen: back button shown,
// title set, background changes observed.
class TitledScreen : public RootViewController {
public:
    explicit TitledScreen(std::string name, bool showBack = false)
        : m_name(std::move(name))
        , m_showBack(showBack)
    {
    }

    void loadView() override
    {
        // The base class creates the button and the title used below, so it has to run first.
        RootViewController::loadView();
        navigationLeftButton->setHidden(!m_showBack);
        setNavigationTitle(m_name);
        observeBackgroundChanges();
    }

private:
    std::string m_name;
    bool m_showBack;
};

class RootViewControllerTest : public screentest::ScreenTest {
protected:
    // Asking for the view builds it when needed, so a screen can be checked without being shown.
    // The check is an EXPECT because ASSERT returns without a value, which a function returning a
    // reference cannot do.
    ui::ImageView& backgroundOf(RootViewController& screen)
    {
        auto* background = dynamic_cast<ui::ImageView*>(screen.view()->viewWithTag(RootViewController::kBackgroundViewTag));
        EXPECT_NE(background, nullptr);
        return *background;
    }
};

// Takes the frame as a parameter so that callers can pass a braced list; its commas would split
// the arguments of the EXPECT_EQ macro.
void expectFrame(const ui::View& view, ui::Rect expected)
{
    EXPECT_EQ(view.frame(), expected);
}

TEST_F(RootViewControllerTest, BuildsTheBarOverTheBackgroundWithTheSpecifiedFramesAndTags)
{
    auto screen = std::make_shared<RootViewController>();
    ui::View& root = *screen->view();
    // Built over the whole screen; a container then fits it to its room.
    expectFrame(root, { 0, 0, 320, 480 });
    EXPECT_TRUE(root.clipsToBounds());
    // Fatal, since the children are indexed without a check below. The background comes first and
    // so lies under the bar.
    ASSERT_EQ(root.subviews().size(), 2u);

    ui::View& background = *root.subviews()[0];
    EXPECT_EQ(background.tag(), 99);
    // The picture starts one point above the view's top and keeps the full height, so it ends at
    // 479.
    expectFrame(background, { 0, -1, 320, 480 });
    ASSERT_NE(dynamic_cast<ui::ImageView&>(background).image(), nullptr);

    ASSERT_EQ(root.subviews()[1], screen->navigationView);
    expectFrame(*screen->navigationView, { 0, 0, 320, 44 });
    EXPECT_TRUE(screen->navigationView->isUserInteractionEnabled());
    ASSERT_EQ(screen->navigationView->subviews().size(), 3u);
    EXPECT_EQ(screen->navigationView->subviews()[0], screen->navigationLeftButton);
    EXPECT_EQ(screen->navigationView->subviews()[1], screen->navigationRightButton);
    EXPECT_EQ(screen->navigationView->subviews()[2], screen->navigationTitleLabel);

    ui::Button& back = *screen->navigationLeftButton;
    // The button is taller than the 44-point bar: it runs from -5 to 49, five points beyond it on
    // either side.
    expectFrame(back, { 0, -5, 60, 54 });
    EXPECT_TRUE(back.isHidden());
    EXPECT_EQ(back.buttonType(), ui::ButtonType::Custom);
    EXPECT_NE(back.imageForState(ui::Normal), nullptr);
    EXPECT_NE(back.imageForState(ui::Highlighted), nullptr);
    EXPECT_EQ(back.titleColorForState(ui::Normal), ui::Color::white());

    ui::Button& action = *screen->navigationRightButton;
    expectFrame(action, { 255, 7, 60, 32 });
    EXPECT_TRUE(action.isHidden());
    EXPECT_EQ(action.titleForState(ui::Normal), platform::Bundle::localizedString("CVOK"));
    EXPECT_EQ(action.titleLabel().font().pointSize(), 14);
    // The caps mark the edges that keep their size when the small picture is stretched over the
    // button.
    EXPECT_EQ(action.backgroundImageForState(ui::Normal)->leftCapWidth(), 5);
    EXPECT_EQ(action.backgroundImageForState(ui::Highlighted)->topCapHeight(), 5);

    ui::Label& title = *screen->navigationTitleLabel;
    // The title fills the gap between the buttons: it starts at 60, where the back button ends,
    // and 60 + 195 = 255 is where the action button starts.
    expectFrame(title, { 60, 4, 195, 36 });
    EXPECT_EQ(title.textAlignment(), ui::TextAlignment::Center);
    EXPECT_EQ(title.textColor(), ui::Color::white());
    EXPECT_EQ(title.font(), ui::Font::boldSystem(18));
    EXPECT_TRUE(title.backgroundColor().isClear());
}

TEST_F(RootViewControllerTest, HidesThePlatformNavigationBar)
{
    // The screen hides the bar of the container it is in, so the flag is read only after the
    // container has been shown.
    auto navigation = ui::NavigationController::initWithRootViewController(std::make_shared<RootViewController>());
    ui::ScreenDriver::show(*window, navigation);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST_F(RootViewControllerTest, BackgroundFollowsTheStoredPictureAndFallsBackToTheSkin)
{
    const std::string yellowPath = output.file("mine.png");
    writeImage(yellowPath, ui::Color::yellow(), { 10, 10 });
    struct Case {
        const char* name;
        // No value means the key is removed, which is a different case from a stored empty text.
        std::optional<std::string> setting;
        ui::Color expected;
    };
    const Case cases[] = {
        { "absent", std::nullopt, screentest::kBackgroundGreen },
        { "empty", std::string(), screentest::kBackgroundGreen },
        { "readable file", yellowPath, ui::Color::yellow() },
        { "missing file", output.file("gone.png"), screentest::kBackgroundGreen },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = platform::UserDefaults::standard();
        if (c.setting)
            defaults.setObjectForKey(platform::Value(*c.setting), RootViewController::kBackgroundImagePathKey);
        else
            defaults.removeObjectForKey(RootViewController::kBackgroundImagePathKey);
        // A new screen for each case, made after the setting is in place: the picture is chosen
        // while the view is built.
        auto screen = std::make_shared<RootViewController>();
        auto image = backgroundOf(*screen).image();
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(near(middleOf(*image), c.expected));
    }
}

TEST_F(RootViewControllerTest, TheBackgroundChangedNotificationSwapsThePictureOfObservingScreens)
{
    auto screen = std::make_shared<TitledScreen>("主题");
    // Showing the screen runs loadView, and with it the subscription; a post made earlier would
    // reach nobody.
    ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(screen));
    const std::string path = output.file("theme.png");
    // No skin image of the fixture has this colour, so finding it proves that the posted file was
    // loaded.
    writeImage(path, ui::Color::fromRGB255(200, 0, 200), { 8, 8 });

    // The path travels in the notification itself, under the key that also names the stored
    // setting. The setting is not written here.
    platform::NotificationCenter::defaultCenter().post(RootViewController::kBackgroundChangedNotification,
        { { RootViewController::kBackgroundImagePathKey, platform::Value(path) } });

    auto image = backgroundOf(*screen).image();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(near(middleOf(*image), ui::Color::fromRGB255(200, 0, 200)));

    // A screen that is gone no longer hears the notification.
    ui::ViewController::setRootViewController(*window, nullptr);
    std::weak_ptr<TitledScreen> weak = screen;
    // The window's hold went with the root controller and this drops the test's own. The poll then
    // lets go of whatever was released for later, and only after that can the weak pointer be
    // expected to expire.
    screen.reset();
    loop().poll();
    ASSERT_TRUE(weak.expired());
    platform::NotificationCenter::defaultCenter().post(RootViewController::kBackgroundChangedNotification,
        { { RootViewController::kBackgroundImagePathKey, platform::Value(path) } });
}

TEST_F(RootViewControllerTest, TheBackButtonPopsTheScreen)
{
    auto first = std::make_shared<TitledScreen>("首页");
    auto second = std::make_shared<TitledScreen>("详情", true);
    auto navigation = ui::NavigationController::initWithRootViewController(first);
    ui::ScreenDriver::show(*window, navigation);
    navigation->pushViewController(second, true);
    // The push is animated and has to finish before the stack is counted and the button is tapped.
    ui::ScreenDriver::settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);

    ASSERT_FALSE(second->navigationLeftButton->isHidden());
    ui::Driver::tapView(*second->navigationLeftButton);
    ui::ScreenDriver::settle();

    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), first.get());
}

TEST_F(RootViewControllerTest, RendersBarTitleAndBackground)
{
    auto screen = std::make_shared<TitledScreen>("通讯录", true);
    ui::ScreenDriver::show(*window, ui::NavigationController::initWithRootViewController(screen));
    screen->navigationRightButton->setHidden(false);
    screen->navigationRightButton->setTitle("编辑", ui::Normal);

    auto picture = render(*window, "root-screen.png");
    ASSERT_FALSE(picture->isEmpty());
    // The screen's view lies below the 20-point status bar.
    const double top = 20;
    // Bar: blue wherever no control lies on it.
    EXPECT_GT(countNear(*picture, { 80, top + 2, 20, 4 }, screentest::kBarBlue), 150);
    // Title: white text in the middle of the bar.
    EXPECT_GT(countNear(*picture, { 60, top + 4, 195, 36 }, ui::Color::white()), 100);
    // Back button image on the left, action button background on the right.
    EXPECT_GT(countNear(*picture, { 5, top + 10, 50, 25 }, screentest::kBackOrange), 500);
    // The area holds 120 x 64 = 7680 pixels; the low bound leaves room for the title and for
    // blended edges.
    EXPECT_GT(countNear(*picture, { 255, top + 7, 60, 32 }, screentest::kButtonRed), 500);
    // Content: the green skin background below the bar.
    const ui::Rect content { 0, top + 50, 320, 400 };
    // Every pixel has to match. The area starts 50 points below the screen's top because the back
    // button reaches down to 49.
    EXPECT_EQ(countNear(*picture, content, screentest::kBackgroundGreen), screentest::pixelCount(content));
}

} // namespace

#include "app/shell/MyCustomNavBar.h"
#include "platform/ui/NavigationBar.h"

namespace {

TEST_F(RootViewControllerTest, APlatformNavigationBarDrawsTheSkinHeaderImage)
{
    const ui::Color header = ui::Color::fromRGB255(120, 60, 0);
    writeSkinImage("header_bg.png", header, { 10, 10 });
    // A plain controller, not a RootViewController, which would hide the very bar this test looks
    // at.
    auto screen = std::make_shared<ui::ViewController>();
    screen->setTitle("设置");
    auto navigation = ui::NavigationController::initWithRootViewController(screen);
    MyCustomNavBar::apply(navigation->navigationBar());
    ui::ScreenDriver::show(*window, navigation);

    // The bar covers 640 x 88 = 56320 pixels and three quarters of them, 42240, must have the
    // header's colour; the rest is left to the title.
    auto picture = render(*window, "header-bar.png");
    // Stretched over the whole bar, below the status bar; the title on top.
    EXPECT_GT(countNear(*picture, { 0, 20, 320, 44 }, header), screentest::pixelCount({ 0, 20, 320, 44 }) * 3 / 4);
}

} // namespace
