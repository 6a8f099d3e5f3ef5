/*
 * Checks that animated changes take their final values at once while the completion waits on the
 * run loop's clock. Block animations, begin/commit pairs, transitions and animated scrolling are
 * covered. Open, running and recorded animations are static state of one class, so the tests that
 * count records rely on starting with none. Time passes through loop().advance(), and the checks
 * sit just before and at the moment a completion is due.
 */
#include "platform/ui/Animation.h"
#include "platform/ui/ScrollView.h"
#include "tests/platform/ui/UiTest.h"

#include <string>
#include <vector>

namespace {

using ui::Animation;
using ui::AnimationCurve;
using ui::Rect;
using ui::View;
using ui::ViewTransition;

class AnimationTest : public test::UiTest { };

TEST_F(AnimationTest, FinalValuesApplyAtOnceAndCompletionWaitsForTheDuration)
{
    auto view = add<View>(*window, Rect { 0, 0, 10, 10 });
    int completions = 0;
    bool finishedFlag = false;
    Animation::animate(
        0.3,
        [&] {
            view->setAlpha(0.5);
            view->setFrame({ 100, 100, 20, 20 });
        },
        [&](bool finished) {
            ++completions;
            finishedFlag = finished;
        });
    // No time has passed yet, so these are the values set in the block and not a step on the way
    // to them.
    EXPECT_EQ(view->alpha(), 0.5);
    EXPECT_EQ(view->frame(), (Rect { 100, 100, 20, 20 }));
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Animation::runningCount(), 1);

    // Polling without moving the clock must not bring the completion forward.
    loop().poll();
    loop().advance(0.29);
    EXPECT_EQ(completions, 0);
    loop().advance(0.01);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(finishedFlag);
    EXPECT_EQ(Animation::runningCount(), 0);
    // A long further advance shows that the completion runs once and does not repeat.
    loop().advance(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(AnimationTest, DelayAddsToTheWaitAndEveryAnimationIsRecorded)
{
    double start = platform::Clock::now();
    int done = 0;
    Animation::animate(0.2, 0.5, AnimationCurve::Linear, {}, [&](bool) { ++done; });
    auto view = add<View>(*window);
    Animation::transition(*view, 0.75, ViewTransition::CurlUp, {});
    // The completion is due after delay plus duration, 0.5 + 0.2 = 0.7 seconds, so 0.69 is still
    // too early.
    loop().advance(0.69);
    EXPECT_EQ(done, 0);
    loop().advance(0.01);
    EXPECT_EQ(done, 1);

    ASSERT_EQ(Animation::records().size(), 2u);
    const auto& first = Animation::records()[0];
    EXPECT_EQ(first.duration, 0.2);
    EXPECT_EQ(first.delay, 0.5);
    EXPECT_EQ(first.curve, AnimationCurve::Linear);
    // The record keeps the time of the commit, not the later time at which the delay ends.
    EXPECT_EQ(first.committedAt, start);
    const auto& second = Animation::records()[1];
    EXPECT_EQ(second.transition, ViewTransition::CurlUp);
    // The record refers to the view weakly, so it has to be locked before use and does not keep
    // the view alive.
    EXPECT_EQ(second.transitionView.lock(), view);
    EXPECT_EQ(second.curve, AnimationCurve::EaseInOut);
}

TEST_F(AnimationTest, BeginCommitRecordsItsSettingsAndCallsDidStopWithTheName)
{
    auto view = add<View>(*window, Rect { 0, 0, 10, 10 });
    std::vector<std::string> stopped;
    Animation::begin("View Flip");
    Animation::setDuration(0.75);
    Animation::setCurve(AnimationCurve::EaseInOut);
    Animation::setTransition(ViewTransition::CurlDown, *view);
    Animation::setBeginsFromCurrentState(true);
    Animation::setDidStop([&](const std::string& name, bool finished) {
        EXPECT_TRUE(finished);
        stopped.push_back(name);
    });
    // A nested animation is its own.
    Animation::begin("inner");
    // Applies to the innermost open animation. The outer one keeps its 0.75, which the record
    // below confirms.
    Animation::setDuration(0.1);
    Animation::commit();
    view->setHidden(true);
    // The first commit closed "inner", so the view change above belongs to the outer animation,
    // which is still open.
    EXPECT_TRUE(Animation::isOpen());
    Animation::commit();
    EXPECT_FALSE(Animation::isOpen());
    EXPECT_TRUE(view->isHidden());

    ASSERT_EQ(Animation::records().size(), 2u);
    // Records are in order of commit, not of begin, so the nested animation comes first.
    EXPECT_EQ(Animation::records()[0].name, "inner");
    const auto& flip = Animation::records()[1];
    EXPECT_EQ(flip.name, "View Flip");
    EXPECT_EQ(flip.duration, 0.75);
    EXPECT_EQ(flip.transition, ViewTransition::CurlDown);
    EXPECT_TRUE(flip.beginsFromCurrentState);

    loop().advance(0.5);
    EXPECT_TRUE(stopped.empty()) << "the inner one has no delegate";
    // Brings the total to 0.75, the outer animation's full duration.
    loop().advance(0.25);
    EXPECT_EQ(stopped, (std::vector<std::string> { "View Flip" }));

    // Settings outside an open animation are ignored, and so is a stray commit.
    Animation::setDuration(9);
    Animation::commit();
    EXPECT_EQ(Animation::records().size(), 2u);
}

TEST_F(AnimationTest, ResetDropsPendingCompletions)
{
    int done = 0;
    Animation::animate(0.2, {}, [&](bool) { ++done; });
    // Drops the pending completion as well as the records, so advancing past the 0.2 seconds calls
    // nothing.
    Animation::reset();
    loop().advance(1);
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(Animation::records().empty());
}

TEST_F(AnimationTest, AnimatedScrollEndsAfterItsAnimation)
{
    struct Delegate : ui::ScrollViewDelegate {
        int scrolled = 0, ended = 0;
        void scrollViewDidScroll(ui::ScrollView&) override { ++scrolled; }
        void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override { ++ended; }
    } delegate;
    auto scroll = add<ui::ScrollView>(*window, Rect { 0, 0, 320, 200 });
    scroll->setContentSize({ 960, 200 });
    scroll->setDelegate(&delegate);
    // The offset and the scroll callback come at once; the end callback waits for the scroll
    // animation's duration.
    scroll->setContentOffset({ 320, 0 }, true);
    EXPECT_EQ(scroll->contentOffset(), (ui::Point { 320, 0 }));
    EXPECT_EQ(delegate.scrolled, 1);
    EXPECT_EQ(delegate.ended, 0);
    loop().advance(ui::ScrollView::kScrollAnimationDuration);
    EXPECT_EQ(delegate.ended, 1);

    // Paging snaps a drag to the nearest page; the offset stays within reach.
    scroll->setPagingEnabled(true);
    // 320 + 200 = 520, which lies nearer to the page at 640 than to the one at 320.
    scroll->dragBy({ 200, 0 });
    EXPECT_EQ(scroll->contentOffset(), (ui::Point { 640, 0 }));
    // The offset can go no further than content width minus view width, 960 - 320 = 640.
    scroll->dragBy({ 5000, 0 });
    EXPECT_EQ(scroll->contentOffset(), (ui::Point { 640, 0 }));
    scroll->setScrollEnabled(false);
    // Would reach the first page if scrolling were enabled, so an unchanged offset shows that the
    // drag was ignored.
    scroll->dragBy({ -640, 0 });
    EXPECT_EQ(scroll->contentOffset(), (ui::Point { 640, 0 }));
}

} // namespace
