/*
 * Checks a handle that puts an input panel, with a cancel and a done button around a title, over a
 * dimming layer in the window. Showing builds both views and hosts the view passed in; the buttons
 * set the hidden flag, remove the dimming layer and inform the delegate. Cancel also slides the
 * panel below the screen, while done leaves it where it is until a removal is asked for. A
 * slid-out panel remains in the window until the next show or the end of the handle.
 */
#include "app/widgets/InputBgViewHandle.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PickerView.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <algorithm>
#include <vector>

namespace {

using ui::Rect;

class RecordingInputDelegate : public InputBgViewDelegate {
public:
    // The handle's address is kept with the name, so a test can check which handle made the call.
    void onDone(InputBgViewHandle& handle) override { calls.push_back({ "done", &handle }); }
    void onCancel(InputBgViewHandle& handle) override { calls.push_back({ "cancel", &handle }); }
    std::vector<std::pair<std::string, InputBgViewHandle*>> calls;
};

class InputPanelTest : public test::WidgetsTest {
public:
    std::shared_ptr<ui::View> picker() { return std::make_shared<ui::PickerView>(Rect { 0, 41, 320, 120 }); }

    // Looks at the window's direct children only and compares pointers, so a replaced view is not
    // mistaken for its successor.
    bool inWindow(const std::shared_ptr<ui::View>& view)
    {
        const auto& views = window->subviews();
        return std::find(views.begin(), views.end(), view) != views.end();
    }

    // Searches the panel on hand, so a show must come first. Null means that no button has this
    // title.
    ui::Button* button(const std::string& title)
    {
        for (auto* button : ui::Driver::findAll<ui::Button>(*handle.myButtomView()))
            if (button->titleForState(ui::Normal) == title)
                return button;
        return nullptr;
    }

    InputBgViewHandle handle;
    RecordingInputDelegate delegate;
};

TEST_F(InputPanelTest, PanelSitsOnTheBottomEdgeOfTheTallScreenOnly)
{
    struct Case {
        ui::Size screen;
        double expectedY;
    };
    // At height 480 the given y is used as it is. At 568 it is replaced so that the panel ends at
    // the screen's edge: 568 - 200 = 368, whether 280 or 100 was asked for, and both in showing
    // and in moving.
    for (const Case& c : { Case { { 320, 480 }, 280 }, Case { { 320, 568 }, 368 } }) {
        ui::Screen::main().setSize(c.screen);
        handle.showWithFrame({ 0, 280, 320, 200 }, picker());
        EXPECT_EQ(handle.myButtomView()->frame(), (Rect { 0, c.expectedY, 320, 200 })) << c.screen.height;
        handle.resetFrame({ 0, 100, 320, 200 }, false);
        EXPECT_EQ(handle.myButtomView()->frame().y(), c.screen.height == 568 ? 368 : 100);
    }
}

TEST_F(InputPanelTest, ShowBuildsBarButtonsTitleAndDimmingLayer)
{
    auto hosted = picker();
    handle.showWithFrame({ 0, 280, 320, 200 }, hosted);
    EXPECT_FALSE(handle.hidden());
    const auto& panel = handle.myButtomView();
    EXPECT_EQ(handle.aPassView(), hosted);
    EXPECT_EQ(hosted->superview(), panel.get());
    // The hosted view keeps its own frame, now counted from the panel's corner.
    EXPECT_EQ(hosted->frame(), (Rect { 0, 41, 320, 120 }));

    auto* cancel = button("取消");
    auto* done = button("确定");
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(cancel->frame(), (Rect { 4.5, 9, 68, 36 }));
    // The mirror of the cancel button, 4.5 points from the right edge: 320 - 68 - 4.5 = 247.5.
    EXPECT_EQ(done->frame(), (Rect { 320 - 68 - 4.5, 9, 68, 36 }));
    EXPECT_EQ(done->titleForState(ui::Selected), "确定");
    EXPECT_EQ(done->titleColorForState(ui::Normal), ui::Color::black());
    EXPECT_FALSE(done->backgroundImageForState(ui::Normal)->isEmpty());
    EXPECT_EQ(handle.titleLabel()->frame(), (Rect { 60, 15, 200, 24 }));
    EXPECT_EQ(handle.titleLabel()->superview(), panel.get());

    const auto& dim = handle.aBgView();
    EXPECT_EQ(dim->frame(), (Rect { 0, 0, 320, 480 }));
    EXPECT_DOUBLE_EQ(dim->alpha(), 0.5);
    // The count is asserted first because the indexes below depend on it. The order matters too:
    // the dimming layer comes first, so it lies behind the panel.
    ASSERT_EQ(window->subviews().size(), 2u);
    EXPECT_EQ(window->subviews()[0], dim);
    EXPECT_EQ(window->subviews()[1], panel);
    ASSERT_FALSE(ui::Animation::records().empty());
    EXPECT_EQ(ui::Animation::records().back().transition, ui::ViewTransition::PushFromTop);
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.2);
}

TEST_F(InputPanelTest, ShowingTwiceLeavesOnePanelAndOneDimmingLayer)
{
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    // Holding the first pair keeps those views alive after they are replaced, so they can still be
    // looked up by pointer.
    const auto firstPanel = handle.myButtomView();
    const auto firstDim = handle.aBgView();
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    EXPECT_EQ(window->subviews().size(), 2u);
    EXPECT_FALSE(inWindow(firstPanel));
    EXPECT_FALSE(inWindow(firstDim));
    EXPECT_TRUE(inWindow(handle.myButtomView()));
    EXPECT_TRUE(inWindow(handle.aBgView()));
}

TEST_F(InputPanelTest, DoneLeavesThePanelForTheDelegate)
{
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    // No delegate is set yet, so this tap shows what the handle does alone: the flag is set and
    // the dimming layer goes, but the panel stays at y 280.
    ui::Driver::tapView(*button("确定"));
    EXPECT_TRUE(handle.hidden());
    EXPECT_FALSE(inWindow(handle.aBgView()));
    EXPECT_TRUE(inWindow(handle.myButtomView()));
    EXPECT_EQ(handle.myButtomView()->frame().y(), 280);

    handle.setDelegate(&delegate);
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    ui::Driver::tapView(*button("确定"));
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].first, "done");
    EXPECT_EQ(delegate.calls[0].second, &handle);
    // The step left to the delegate's side: the panel moves to y 480, just below the screen.
    handle.removeInputBgView();
    EXPECT_EQ(handle.myButtomView()->frame().y(), 480);
}

TEST_F(InputPanelTest, CancelSlidesThePanelBelowTheScreen)
{
    handle.setDelegate(&delegate);
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    // A copy of the pointer, since the later show gives the handle a new panel and this one is
    // still checked.
    const auto panel = handle.myButtomView();
    ui::Driver::tapView(*button("取消"));
    EXPECT_TRUE(handle.hidden());
    EXPECT_FALSE(inWindow(handle.aBgView()));
    // Sliding out changes only the frame; the panel is still a child of the window.
    EXPECT_TRUE(inWindow(panel));
    EXPECT_EQ(panel->frame(), (Rect { 0, 480, 320, 200 }));
    const auto& slide = ui::Animation::records().back();
    EXPECT_EQ(slide.name, "View Flip");
    EXPECT_DOUBLE_EQ(slide.duration, 0.3);
    EXPECT_EQ(slide.curve, ui::AnimationCurve::EaseInOut);
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0].first, "cancel");

    // Showing again must clear away the old panel waiting below the screen, leaving two views and
    // not three.
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    EXPECT_FALSE(inWindow(panel));
    EXPECT_EQ(window->subviews().size(), 2u);
}

TEST_F(InputPanelTest, RemovingWithoutAnimationKeepsTheFlag)
{
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    handle.removeInputBgViewNoAnimation();
    EXPECT_FALSE(handle.hidden());
    EXPECT_FALSE(inWindow(handle.aBgView()));
    // Unlike cancel, which keeps the panel's size, this removal gives it a new frame with width 0
    // and height 160.
    EXPECT_EQ(handle.myButtomView()->frame(), (Rect { 0, 480, 0, 160 }));

    // Now the flag starts as true. Together with the false case above, this shows that the call
    // neither sets nor clears it.
    handle.setHidden(true);
    handle.removeInputBgViewNoAnimation();
    EXPECT_TRUE(handle.hidden());
}

TEST_F(InputPanelTest, AnimatedMoveFades)
{
    handle.showWithFrame({ 0, 280, 320, 200 }, picker());
    handle.resetFrame({ 0, 200, 320, 200 }, true);
    EXPECT_EQ(handle.myButtomView()->frame(), (Rect { 0, 200, 320, 200 }));
    EXPECT_EQ(ui::Animation::records().back().transition, ui::ViewTransition::Fade);
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.5);
}

TEST_F(InputPanelTest, ReleasingTheHandleTakesThePanelAway)
{
    {
        // The window holds references of its own to both views, so they would stay on screen
        // unless the handle removed them when its scope ends.
        InputBgViewHandle scoped;
        scoped.showWithFrame({ 0, 280, 320, 200 }, picker());
        EXPECT_EQ(window->subviews().size(), 2u);
    }
    EXPECT_TRUE(window->subviews().empty());
}

} // namespace
