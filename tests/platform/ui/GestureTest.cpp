/*
 * Checks how tap, long-press and swipe recognisers share touches with views, controls and each
 * other. The fixture puts a view that counts ended and cancelled touches into the window, and
 * attaches recognisers whose state changes are logged into a vector. Simulated taps, presses and
 * strokes then go through the window, and the log shows what was recognised. The view's counters
 * show the other side: a recognised gesture cancels the view's touches, while an unrecognised one
 * lets them end normally. Long presses depend on the run loop's clock.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TouchDispatcher.h"
#include "tests/platform/ui/UiTest.h"

#include <vector>

namespace {

using ui::GestureRecognizer;
using ui::GestureState;
using ui::Point;
using ui::Rect;
using ui::View;

// Counts callbacks, not fingers: one call may carry several touches.
class Touchy : public View {
public:
    using View::View;
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { ++ended; }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { ++cancelled; }
    int ended = 0;
    int cancelled = 0;
};

class GestureTest : public test::UiTest {
public:
    void SetUp() override
    {
        UiTest::SetUp();
        // Covers x from 0 to 320 and y from 0 to 400, so the touch points used in the tests fall
        // on it.
        pad = add<Touchy>(*window, Rect { 0, 0, 320, 400 });
    }

    // Logs the state as it is during each callback, because the recogniser returns to Possible
    // once the gesture is over. The vector is held by reference and must live as long as the
    // recogniser can still report, which is why tests that loop remove theirs at the end of each
    // round.
    template <class R> std::shared_ptr<R> attach(View& view, std::vector<GestureState>& states)
    {
        auto recognizer = std::make_shared<R>();
        recognizer->addTarget(this, [&states](GestureRecognizer& r) { states.push_back(r.state()); });
        view.addGestureRecognizer(recognizer);
        return recognizer;
    }

    std::shared_ptr<Touchy> pad;
};

TEST_F(GestureTest, TapRecogniserCountsTaps)
{
    std::vector<GestureState> single, twice;
    attach<ui::TapGestureRecognizer>(*pad, single);
    // Sits on the window, an ancestor of the pad, so both recognisers see the same touch.
    auto doubleTap = attach<ui::TapGestureRecognizer>(*window, twice);
    doubleTap->setNumberOfTapsRequired(2);

    ui::Driver::tap(*window, { 50, 50 });
    EXPECT_EQ(single, (std::vector<GestureState> { GestureState::Ended }));
    EXPECT_TRUE(twice.empty());
    EXPECT_EQ(pad->cancelled, 1) << "a recognised tap cancels the view's touches";
    EXPECT_EQ(pad->ended, 0);

    // With the single-tap recogniser gone, two quick taps make a double tap.
    pad->removeGestureRecognizer(pad->gestureRecognizers().front().get());
    ui::Driver::tap(*window, { 50, 50 });
    EXPECT_TRUE(twice.empty()) << "one tap is not two";
    // The last argument is the number of taps in quick succession.
    ui::Driver::tap(*window, { 50, 50 }, 2);
    EXPECT_EQ(twice, (std::vector<GestureState> { GestureState::Ended }));
    EXPECT_EQ(doubleTap->state(), GestureState::Possible) << "ready for the next gesture";
}

TEST_F(GestureTest, SingleTapWaitsForTheDoubleTapToFail)
{
    struct Case {
        const char* what;
        int taps;
        bool moved;
        std::size_t singles, doubles;
    };
    const Case cases[] = {
        { "one tap: the double tap fails, then the single fires", 1, false, 1, 0 },
        { "two taps: only the double", 2, false, 0, 1 },
        { "a stroke: neither", 1, true, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GestureState> single, twice;
        auto singleTap = attach<ui::TapGestureRecognizer>(*pad, single);
        auto doubleTap = attach<ui::TapGestureRecognizer>(*pad, twice);
        doubleTap->setNumberOfTapsRequired(2);
        // Holds the single tap back until the double tap has failed. Without this link the first
        // of two taps would already count as a single one.
        singleTap->requireGestureRecognizerToFail(doubleTap);
        if (c.moved)
            ui::Driver::swipe(*window, { 50, 50 }, { 200, 50 });
        else
            ui::Driver::tap(*window, { 50, 50 }, c.taps);
        // The test does not move the clock itself: by the time the driver returns, the double tap
        // has failed and the single has fired.
        EXPECT_EQ(single.size(), c.singles);
        EXPECT_EQ(twice.size(), c.doubles);
        EXPECT_EQ(singleTap->state(), GestureState::Possible) << "ready for the next gesture";
        // Both log vectors end with this round, and the next round attaches a fresh pair.
        pad->removeGestureRecognizer(singleTap.get());
        pad->removeGestureRecognizer(doubleTap.get());
    }
}

TEST_F(GestureTest, AncestorsTapRecogniserLeavesControlsAlone)
{
    std::vector<GestureState> taps;
    attach<ui::TapGestureRecognizer>(*pad, taps);
    auto button = add<ui::Button>(*pad, Rect { 10, 10, 50, 50 });
    int pressed = 0;
    button->addTarget(nullptr, ui::TouchUpInside, [&](ui::Control&, ui::ControlEvent) { ++pressed; });
    // The point lies inside the button, so the button acts and the recogniser on the view around
    // it stays silent.
    ui::Driver::tap(*window, { 20, 20 });
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(taps.empty());
    ui::Driver::tap(*window, { 200, 200 });
    EXPECT_EQ(taps.size(), 1u);

    // The recogniser's delegate may refuse touches.
    struct Refuse : ui::GestureRecognizerDelegate {
        bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const ui::Touch&) override { return false; }
    } refuse;
    pad->gestureRecognizers().front()->setDelegate(&refuse);
    ui::Driver::tap(*window, { 200, 200 });
    EXPECT_EQ(taps.size(), 1u);
    // With its recogniser refusing the touch, the pad receives it to the end. The recognised tap
    // before it was cancelled and the first tap went to the button, so this is the first one
    // counted.
    EXPECT_EQ(pad->ended, 1);
}

TEST_F(GestureTest, LongPressBeginsAfterItsDurationOnTheRunLoopClock)
{
    std::vector<GestureState> states;
    auto press = attach<ui::LongPressGestureRecognizer>(*pad, states);
    press->setMinimumPressDuration(1.0);

    // Released 0.1 seconds too early: nothing is reported and the view gets its ordinary end.
    ui::Driver::longPress(*window, { 100, 100 }, 0.9);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(pad->ended, 1);

    // Holding for exactly the minimum is enough. Began comes while the finger is down, Ended when
    // it lifts.
    ui::Driver::longPress(*window, { 100, 100 }, 1.0);
    EXPECT_EQ(states, (std::vector<GestureState> { GestureState::Began, GestureState::Ended }));
    EXPECT_EQ(pad->cancelled, 1);
    EXPECT_EQ(pad->ended, 1);

    // Watch the states as the clock moves.
    states.clear();
    // Driving the touch by hand allows a look at the state between press and release, which the
    // single driver call does not.
    ui::TouchDispatcher touch(*window);
    touch.begin({ { 100, 100 } });
    loop().advance(0.5);
    EXPECT_EQ(press->state(), GestureState::Possible);
    loop().advance(0.5);
    EXPECT_EQ(press->state(), GestureState::Began);
    EXPECT_EQ(pad->cancelled, 2) << "the view's touches end when the press is recognised";
    // Once the press has begun, moving the finger by 20 points reports Changed and does not make
    // it fail.
    touch.move({ { 120, 100 } });
    touch.end();
    EXPECT_EQ(states, (std::vector<GestureState> { GestureState::Began, GestureState::Changed, GestureState::Ended }));
}

TEST_F(GestureTest, LongPressOnAButtonKeepsTheButtonsActionBack)
{
    auto button = add<ui::Button>(*pad, Rect { 10, 10, 80, 40 });
    std::vector<GestureState> states;
    attach<ui::LongPressGestureRecognizer>(*button, states);
    int pressed = 0;
    button->addTarget(nullptr, ui::TouchUpInside, [&](ui::Control&, ui::ControlEvent) { ++pressed; });
    // The recogniser keeps its default duration, which half a second satisfies. Its recognition
    // cancels the button's touch, so the release sends no TouchUpInside.
    ui::Driver::longPress(*window, { 20, 20 }, 0.5);
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(states.front(), GestureState::Began);
    // A short tap is no long press, so the button works as usual.
    ui::Driver::tap(*window, { 20, 20 });
    EXPECT_EQ(pressed, 1);
}

TEST_F(GestureTest, SwipeNeedsItsDirectionAndFingers)
{
    using S = ui::SwipeGestureRecognizer;
    struct Case {
        const char* what;
        // Directions are flags, so one recogniser can accept several of them.
        unsigned direction;
        int fingersRequired;
        Point from, to;
        int fingers;
        bool recognised;
    };
    // The first stroke drifts 10 points over 200 and still counts as right, while 150 by 150 is
    // too slanted and 20 points are too short. Up means towards smaller y.
    const Case cases[] = {
        { "right", S::Right, 1, { 50, 200 }, { 250, 210 }, 1, true },
        { "left is not right", S::Right, 1, { 250, 200 }, { 50, 200 }, 1, false },
        { "left or right", S::Left | S::Right, 1, { 250, 200 }, { 50, 200 }, 1, true },
        { "up", S::Up, 1, { 150, 300 }, { 150, 100 }, 1, true },
        { "too short", S::Right, 1, { 50, 200 }, { 70, 200 }, 1, false },
        { "diagonal", S::Right, 1, { 50, 100 }, { 200, 250 }, 1, false },
        { "three fingers", S::Right, 3, { 50, 200 }, { 250, 200 }, 3, true },
        { "two of three fingers", S::Right, 3, { 50, 200 }, { 250, 200 }, 2, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GestureState> states;
        auto swipe = attach<S>(*window, states);
        swipe->setDirection(c.direction);
        // Two fingers do not satisfy a swipe that asks for three.
        swipe->setNumberOfTouchesRequired(c.fingersRequired);
        ui::Driver::swipe(*window, c.from, c.to, c.fingers);
        EXPECT_EQ(!states.empty(), c.recognised);
        // Recognisers left on the window would take part in the next case and write to a vector
        // that no longer exists.
        window->removeGestureRecognizer(swipe.get());
    }
}

} // namespace
