/*
 * Checks how an alert reports a pressed button to its block and when it goes away. Each test shows
 * a BlockAlertView, through ShowAlertEx or showWithOperation, then presses a button by index
 * through ScreenDriver and looks at what the block received or what is still presented.
 */
#include "app/shell/BlockAlertView.h"

#include "platform/ui/ScreenDriver.h"
#include "tests/app/screens/ScreenFixture.h"

#include <vector>

namespace {

class BlockAlertViewTest : public screentest::ScreenTest { };

TEST_F(BlockAlertViewTest, ShowAlertExHandsTheOnlyButtonsIndexToItsBlockOnce)
{
    std::vector<long> pressed;
    auto alert = ShowAlertEx("提示", "登录已过期", "确定", [&](long index) { pressed.push_back(index); });
    ASSERT_EQ(ui::ScreenDriver::presentedAlert(), alert.get());
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->message(), "登录已过期");
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), std::vector<std::string> { "确定" });
    EXPECT_EQ(alert->cancelButtonIndex(), 0);

    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_EQ(pressed, std::vector<long> { 0 });
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    // The first press took the alert down, so this one finds no button and must not reach the
    // block again.
    EXPECT_FALSE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(BlockAlertViewTest, OtherButtonsFollowTheCancelButton)
{
    std::vector<long> pressed;
    auto alert = std::make_shared<BlockAlertView>("退出", "确定要退出吗？", "取消", std::vector<std::string> { "退出", "注销" });
    alert->showWithOperation([&](long index) { pressed.push_back(index); });
    // The cancel button holds index 0, so "退出" is 1 and "注销" is 2.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(2));
    EXPECT_EQ(pressed, std::vector<long> { 2 });
}

TEST_F(BlockAlertViewTest, AnAlertWithoutABlockJustGoesAway)
{
    // The returned shared pointer dies with this statement; from here only the presentation can
    // keep the alert alive.
    std::weak_ptr<BlockAlertView> weak = ShowAlertEx("提示", "无回调", "好", {});
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    loop().poll();
    EXPECT_TRUE(weak.expired());
}

TEST_F(BlockAlertViewTest, ABlockMayReplaceItselfWhileRunning)
{
    int calls = 0;
    auto alert = ShowAlertEx("提示", "替换", "好", {});
    // The raw pointer avoids a cycle: a captured shared pointer would make the alert own itself
    // through its callback.
    alert->setCallback([&, raw = alert.get()](long) {
        ++calls;
        raw->setCallback({});
    });
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(alert->callback());
}

} // namespace
