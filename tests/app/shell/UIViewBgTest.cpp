/*
 * Checks that the background view turns each touch ending on it into one notification without
 * sender or extra data. The fixture places the view in a visible window and collects what is
 * posted, while the tests tap through the driver.
 */
#include "app/shell/UIViewBg.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class UIViewBgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // Covers the window from y = 20 down to 480, leaving a strip of 20 above it.
        background = std::make_shared<UIViewBg>(ui::Rect { 0, 20, 320, 460 });
        window->addSubview(background);
        // The callback captures this fixture, so TearDown must remove it before the fixture is
        // gone.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, UIViewBg::kTouchNotification,
            [this](const platform::Notification& notification) { posted.push_back(notification); });
    }

    void TearDown() override { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<UIViewBg> background;
    std::vector<platform::Notification> posted;
};

TEST_F(UIViewBgTest, EveryTouchEndingOnItPostsTheBareNotification)
{
    ui::Driver::tapView(*background);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "BACKGROUND_TOUCH");
    EXPECT_TRUE(posted[0].userInfo.empty());
    EXPECT_EQ(posted[0].sender, nullptr);

    ui::Driver::tap(*window, { 10, 400 }, 2);
    // A double tap ends two touches, so 1 + 2 = 3 notifications have arrived.
    EXPECT_EQ(posted.size(), 3u);
}

TEST_F(UIViewBgTest, ATouchTakenByAControlOnItPostsNothing)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 100, 100, 80, 40 });
    int pressed = 0;
    button->addTarget(this, ui::TouchUpInside, [&pressed](ui::Control&, ui::ControlEvent) { ++pressed; });
    background->addSubview(button);

    ui::Driver::tapView(*button);
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(posted.empty());
    // Outside the view nothing reaches it.
    ui::Driver::tap(*window, { 160, 10 });
    EXPECT_TRUE(posted.empty());
}

} // namespace
