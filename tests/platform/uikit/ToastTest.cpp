/*
 * Shows toasts over the fixture's key window, moves the run loop's clock by hand and reads back
 * which texts are still listed and where their boxes lie. Lifetimes pass through advance(), so no
 * test sleeps.
 */
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Toast.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using ui::ScreenDriver;
using ui::Toast;
using ui::ToastPosition;

class ToastTest : public test::UiKitTest { };

TEST_F(ToastTest, ToastsAreListedAndVanishAfterTheirDuration)
{
    Toast::show("联系人同步成功！", ToastPosition::Top, 70, 1.5);
    loop().advance(0.5);
    Toast::show("网络错误", ToastPosition::Bottom, 60, 4.0);
    EXPECT_EQ(ScreenDriver::toasts(), (std::vector<std::string> { "联系人同步成功！", "网络错误" }));
    // The first toast ends at 1.5 s: this step stops at 1.49 and the next at 1.51. The second,
    // shown at 0.5 for 4 s, ends at 4.5, before the clock reaches 5.01.
    loop().advance(0.99);
    EXPECT_EQ(ScreenDriver::toasts().size(), 2u);
    loop().advance(0.02);
    EXPECT_EQ(ScreenDriver::toasts(), (std::vector<std::string> { "网络错误" }));
    loop().advance(3.5);
    EXPECT_TRUE(ScreenDriver::toasts().empty());
    EXPECT_TRUE(window->subviews().empty());
}

TEST_F(ToastTest, PositionCountsFromTheChosenEdge)
{
    auto top = Toast::show("top", ToastPosition::Top, 70);
    auto bottom = Toast::show("bottom", ToastPosition::Bottom, 60);
    EXPECT_EQ(top->frame().y(), 70);
    EXPECT_EQ(bottom->frame().maxY(), 480 - 60);
    EXPECT_EQ(top->frame().midX(), 160);
    EXPECT_EQ(top->superview(), window.get());
    EXPECT_EQ(top->duration(), Toast::kDefaultDuration);
    // Long texts wrap within the box.
    auto longer = Toast::show(std::string(300, 'x'), ToastPosition::Top, 70);
    EXPECT_LE(longer->frame().width(), Toast::kMaxTextWidth + 20);
    top->hide();
    EXPECT_EQ(ScreenDriver::toasts(), (std::vector<std::string> { "bottom", std::string(300, 'x') }));
}

} // namespace
