/*
 * Sends taps into a small tree of overlapping views and checks three stages of their journey.
 * First the window picks the view under the point, then unhandled touches climb from it through
 * the responder chain, and a button on the way turns them into control events and keeps them. The
 * logging views record what reaches them, so an empty log proves that a touch was stopped or went
 * elsewhere. All taps are given in window coordinates, while frames are relative to the superview.
 */
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/TouchDispatcher.h"
#include "tests/platform/ui/UiTest.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

// Remembers the touches it gets and lets them travel on up the chain.
class TouchLog : public View {
public:
    using View::View;
    void touchesBegan(const ui::TouchSet& t, const ui::Event& e) override
    {
        log.push_back("began");
        View::touchesBegan(t, e);
    }
    void touchesEnded(const ui::TouchSet& t, const ui::Event& e) override
    {
        log.push_back("ended");
        View::touchesEnded(t, e);
    }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event& e) override
    {
        log.push_back("cancelled");
        View::touchesCancelled(t, e);
    }
    std::vector<std::string> log;
};

class HitTestTest : public test::UiTest {
public:
    // window > outer (tag 1) > inner (tag 2) > core (tag 3); a sibling (tag 4)
    // partly covers outer.
    void SetUp() override
    {
        UiTest::SetUp();
        // In window coordinates outer runs from 10 to 210 on both axes, inner from 60 to 160, core
        // from 85 to 135 and cover from 200 to 300. So cover and outer share only the square from
        // 200 to 210.
        outer = add<TouchLog>(*window, Rect { 10, 10, 200, 200 });
        outer->setTag(1);
        inner = add<TouchLog>(*outer, Rect { 50, 50, 100, 100 });
        inner->setTag(2);
        core = add<TouchLog>(*inner, Rect { 25, 25, 50, 50 });
        core->setTag(3);
        cover = add<TouchLog>(*window, Rect { 200, 200, 100, 100 });
        cover->setTag(4);
    }

    // Makes a real tap, so the logs fill as well. Gives -1 when no view takes the tap, which keeps
    // that case apart from the window's own tag of 0.
    int tagAt(Point p)
    {
        auto hit = ui::Driver::tap(*window, p);
        return hit ? hit->tag() : -1;
    }

    std::shared_ptr<TouchLog> outer, inner, core, cover;
};

TEST_F(HitTestTest, TapGoesToTheDeepestVisibleInteractiveView)
{
    struct Case {
        const char* what;
        // Changes the fresh tree before the tap; left empty, the tree is used as SetUp built it.
        std::function<void(HitTestTest&)> setup;
        Point point;
        int expectedTag; // 0 is the window itself
    };
    const Case cases[] = {
        { "deepest view wins", {}, { 100, 100 }, 3 },
        { "middle layer outside the deepest", {}, { 70, 70 }, 2 },
        { "later sibling lies on top", {}, { 205, 205 }, 4 },
        { "hidden view and its subtree skipped", [](auto& t) { t.inner->setHidden(true); }, { 100, 100 }, 1 },
        { "alpha below 0.01 skipped", [](auto& t) { t.core->setAlpha(0.009); }, { 100, 100 }, 2 },
        { "alpha of 0.01 still hit", [](auto& t) { t.core->setAlpha(0.01); }, { 100, 100 }, 3 },
        { "no user interaction skips the subtree", [](auto& t) { t.inner->setUserInteractionEnabled(false); },
            { 100, 100 }, 1 },
        { "a part outside its parent is not hit",
            [](auto& t) {
                // Moves core to 140 to 240 in the window. The point 180 then lies inside core but
                // beyond inner's edge at 160, so the search never enters inner and outer takes the
                // tap.
                t.core->setFrame({ 80, 80, 100, 100 });
            },
            { 180, 180 }, 1 },
        { "clipped part is not hit",
            [](auto& t) {
                // The same geometry with clipping on gives the same answer: clipping changes what
                // is drawn here, not what is hit.
                t.inner->setClipsToBounds(true);
                t.core->setFrame({ 80, 80, 100, 100 });
            },
            { 180, 180 }, 1 },
        { "moved to the front", [](auto& t) { t.window->bringSubviewToFront(t.outer.get()); }, { 205, 205 }, 1 },
        { "outside every view hits the window", {}, { 310, 470 }, 0 },
        { "hidden window takes nothing", [](auto& t) { t.window->setHidden(true); }, { 100, 100 }, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alters the tree, so it is rebuilt every time. The test framework has already
        // called SetUp once and will call TearDown once more at the end, so the calls stay paired.
        TearDown();
        SetUp();
        if (c.setup)
            c.setup(*this);
        EXPECT_EQ(tagAt(c.point), c.expectedTag);
    }
}

TEST_F(HitTestTest, UnhandledTouchesTravelUpTheResponderChain)
{
    ui::Driver::tap(*window, { 100, 100 });
    EXPECT_EQ(core->log, (std::vector<std::string> { "began", "ended" }));
    EXPECT_EQ(inner->log, core->log);
    EXPECT_EQ(outer->log, core->log);
    EXPECT_TRUE(cover->log.empty());

    // A screen placed in the chain sees them instead of the superview.
    struct Screen : ui::Responder {
        // Counts only the end of a touch and does not pass it on, so one tap adds one.
        int touches = 0;
        void touchesEnded(const ui::TouchSet&, const ui::Event&) override { ++touches; }
    } screen;
    inner->setNextResponder(&screen);
    ui::Driver::tap(*window, { 100, 100 });
    EXPECT_EQ(screen.touches, 1);
    // Still the two entries of the first tap; the second added nothing.
    EXPECT_EQ(outer->log.size(), 2u) << "the screen ends the chain";
}

TEST_F(HitTestTest, ButtonSendsTouchUpInsideToEveryTargetInOrder)
{
    // Covers 90 to 130 in the window on both axes, so the tap at 100 lands on it.
    auto button = add<ui::Button>(*core, Rect { 5, 5, 40, 40 });
    std::vector<std::string> calls;
    // Only the addresses matter: they tell one target from another, and the values are never read.
    int first = 0, second = 0, third = 0;
    button->addTarget(&first, ui::TouchDown, [&](ui::Control&, ui::ControlEvent) { calls.push_back("down"); });
    button->addTarget(&first, ui::TouchUpInside, [&](ui::Control& sender, ui::ControlEvent event) {
        EXPECT_EQ(&sender, button.get());
        EXPECT_EQ(event, ui::TouchUpInside);
        calls.push_back("first");
    });
    button->addTarget(&second, ui::TouchUpInside, [&](ui::Control&, ui::ControlEvent) { calls.push_back("second"); });
    // The events are bit flags, so one registration can listen for several of them.
    button->addTarget(&third, ui::TouchUpInside | ui::TouchUpOutside,
        [&](ui::Control&, ui::ControlEvent) { calls.push_back("third"); });

    auto hit = ui::Driver::tap(*window, { 100, 100 });
    EXPECT_EQ(hit, button);
    EXPECT_EQ(calls, (std::vector<std::string> { "down", "first", "second", "third" }));
    EXPECT_TRUE(core->log.empty()) << "the button keeps its touches";

    calls.clear();
    button->removeTarget(&second);
    ui::Driver::tap(*window, { 100, 100 });
    EXPECT_EQ(calls, (std::vector<std::string> { "down", "first", "third" }));
    // The first target is registered twice, for two events, but is listed once.
    EXPECT_EQ(button->allTargets(), (std::vector<const void*> { &first, &third }));
}

TEST_F(HitTestTest, ButtonTouchesDetails)
{
    auto button = add<ui::Button>(*window, Rect { 10, 300, 60, 40 });
    button->setTitle("Go");
    // The title label takes no touches: a tap on it reaches the button.
    auto hit = ui::Driver::tap(*window, button->convertPointToView(button->titleLabel().frame().center(), nullptr));
    EXPECT_EQ(hit, button);

    std::vector<ui::ControlEvent> events;
    bool highlightedOnDown = false;
    button->addTarget(nullptr, ui::AllTouchEvents, [&](ui::Control& c, ui::ControlEvent e) {
        events.push_back(e);
        // Read inside the callback, because the highlight is gone again once the touch has ended.
        if (e == ui::TouchDown)
            highlightedOnDown = c.isHighlighted();
    });

    // Dragged far away before lifting: up outside, not inside.
    {
        // The button spans 10 to 70 across, so the touch starts inside it and ends 180 points past
        // its right edge.
        ui::TouchDispatcher touch(*window);
        touch.begin({ { 20, 310 } });
        touch.move({ { 250, 310 } });
        touch.end();
    }
    EXPECT_TRUE(highlightedOnDown);
    EXPECT_FALSE(button->isHighlighted());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), ui::TouchDown);
    EXPECT_EQ(events.back(), ui::TouchUpOutside);
    EXPECT_EQ(std::count(events.begin(), events.end(), ui::TouchUpInside), 0);

    // A disabled button swallows the tap and sends nothing.
    events.clear();
    // Lies exactly where the button is and, being added later, would cover it; hence the button is
    // brought to the front. If the disabled button let the tap through, this view would log it.
    auto below = add<TouchLog>(*window, Rect { 0, 290, 100, 60 });
    window->bringSubviewToFront(button.get());
    button->setEnabled(false);
    EXPECT_EQ(ui::Driver::tap(*window, { 20, 310 }), button);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(below->log.empty());
}

TEST_F(HitTestTest, ActionMayRemoveLaterTargetsOrTheButtonItself)
{
    auto button = add<ui::Button>(*window, Rect { 10, 300, 60, 40 });
    std::weak_ptr<ui::Button> weak = button;
    int later = 0;
    // Changes the list of targets while that list is being served: the target removed here must
    // not be called afterwards, although it was registered when the touch ended.
    button->addTarget(nullptr, ui::TouchUpInside, [&](ui::Control& c, ui::ControlEvent) {
        c.removeTarget(&later);
        c.removeFromSuperview();
    });
    button->addTarget(&later, ui::TouchUpInside, [&](ui::Control&, ui::ControlEvent) { ++later; });
    // Gives up the test's own reference, so taking the button out of its superview in the action
    // would leave it without an owner in the middle of sending. It has to outlive the action and
    // be gone after the tap.
    button.reset();
    ui::Driver::tap(*window, { 20, 310 });
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(weak.expired());
}

} // namespace
