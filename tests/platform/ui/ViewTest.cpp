/*
 * Pins down how a view keeps its geometry, its place in the tree and its layout state. The tests
 * build small trees, change them through the public calls and compare the result with worked-out
 * numbers or orders. Geometry comes first, because the conversion and autoresizing tests rest on
 * how frame, bounds and centre depend on each other. Layout is requested by a change and carried
 * out later, either by an explicit call on the window or by a turn of the main loop. The last test
 * covers the driver that other tests use to find views and read their texts.
 */
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiTest.h"

namespace {

using ui::Point;
using ui::Rect;
using ui::View;

class ViewTest : public test::UiTest { };

TEST_F(ViewTest, FrameBoundsAndCentreStayConsistent)
{
    View view({ 10, 20, 100, 50 });
    EXPECT_EQ(view.bounds(), (Rect { 0, 0, 100, 50 }));
    // Origin plus half the size: 10 + 50 and 20 + 25.
    EXPECT_EQ(view.center(), (Point { 60, 45 }));
    view.setCenter({ 100, 100 });
    // Moving the centre keeps the size, so the origin becomes 100 - 50 and 100 - 25.
    EXPECT_EQ(view.frame(), (Rect { 50, 75, 100, 50 }));
    // A new bounds size keeps the centre.
    view.setBounds({ 0, 0, 20, 10 });
    // The centre is still (100, 100), so the smaller size gives 100 - 10 and 100 - 5.
    EXPECT_EQ(view.frame(), (Rect { 90, 95, 20, 10 }));
    // Alpha is limited to 1 at the top.
    view.setAlpha(3);
    EXPECT_EQ(view.alpha(), 1);
}

TEST_F(ViewTest, SubviewOrderAndOwnership)
{
    auto a = add<View>(*window);
    auto b = add<View>(*window);
    auto c = std::make_shared<View>();
    window->insertSubviewBelow(c, a.get());
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { c, a, b }));
    // Inserting a view that is already a child moves it instead of adding it twice.
    window->insertSubviewAbove(c, b.get());
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { a, b, c }));
    window->sendSubviewToBack(c.get());
    window->bringSubviewToFront(a.get());
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { c, b, a }));
    window->insertSubview(b, 0);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { b, c, a }));
    window->exchangeSubviewAtIndexWithSubviewAtIndex(2, 0);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { a, c, b }));
    window->exchangeSubviewAtIndexWithSubviewAtIndex(1, 3); // out of range: nothing moves
    // This swap starts from a, c, b and gives b, c, a, which also proves that the call above left
    // the order alone.
    window->exchangeSubviewAtIndexWithSubviewAtIndex(2, 0);
    EXPECT_EQ(window->subviews(), (std::vector<std::shared_ptr<View>> { b, c, a }));

    // Moving a view takes it out of its old superview.
    a->addSubview(c);
    EXPECT_EQ(c->superview(), a.get());
    EXPECT_EQ(window->subviews().size(), 2u);
    // The window is found through the superviews, so it stays the same although c now lies one
    // level deeper.
    EXPECT_EQ(c->window(), window.get());
    EXPECT_TRUE(c->isDescendantOf(window.get()));
    a->addSubview(a); // never into itself
    window->addSubview(window);
    c->addSubview(a); // nor into its own subtree
    // Just c is left below a: all three calls that would have closed a loop were ignored.
    EXPECT_EQ(a->subviews().size(), 1u);

    // The superview owns its subviews; pointers up are not owning.
    std::weak_ptr<View> weak = c;
    // Drops the test's own reference. The view lives on because a holds it as a subview.
    c.reset();
    EXPECT_FALSE(weak.expired());
    // lock() keeps the view alive during the call. That temporary reference ends with the
    // statement, and the view goes with it.
    weak.lock()->removeFromSuperview();
    EXPECT_TRUE(weak.expired());
    auto orphan = std::make_shared<View>();
    {
        auto parent = std::make_shared<View>();
        parent->addSubview(orphan);
    }
    // The parent died at the end of the block while the test still held the child. The child's
    // pointer to it must be cleared, or it would dangle.
    EXPECT_EQ(orphan->superview(), nullptr);
    EXPECT_EQ(orphan->window(), nullptr);
}

TEST_F(ViewTest, ViewWithTagSearchesDepthFirstFromItself)
{
    auto a = add<View>(*window);
    auto a1 = add<View>(*a);
    auto b = add<View>(*window);
    a->setTag(5);
    a1->setTag(7);
    b->setTag(7);
    // Both a1 and b carry tag 7. The search goes down into a before it reaches b, so a1 wins.
    EXPECT_EQ(window->viewWithTag(7), a1.get());
    EXPECT_EQ(b->viewWithTag(7), b.get());
    EXPECT_EQ(window->viewWithTag(99), nullptr);
    EXPECT_EQ(ui::Driver::findByTag(*window, 5), a.get());
}

TEST_F(ViewTest, ConvertsPointsThroughFramesAndBoundsOrigins)
{
    auto outer = add<View>(*window, Rect { 10, 20, 200, 200 });
    auto inner = add<View>(*outer, Rect { 30, 40, 100, 100 });
    // Scrolled content: the bounds origin shifts what the subviews show.
    outer->setBounds({ 0, 15, 200, 200 });
    // Each step up adds the frame origin and subtracts the superview's bounds origin: x is 1 + 30
    // + 10 = 41, y is 2 + 40 - 15 + 20 = 47.
    EXPECT_EQ(inner->convertPointToView({ 1, 2 }, nullptr), (Point { 41, 47 }));
    EXPECT_EQ(inner->convertPointFromView({ 41, 47 }, nullptr), (Point { 1, 2 }));
    // The target is outer itself, so its bounds origin is not subtracted: 1 + 30 and 2 + 40.
    EXPECT_EQ(inner->convertPointToView({ 1, 2 }, outer.get()), (Point { 31, 42 }));
    auto other = add<View>(*window, Rect { 100, 100, 10, 10 });
    // The origin of inner lies at (40, 45) in the window; subtracting other's (100, 100) leaves
    // (-60, -55).
    EXPECT_EQ(inner->convertPointToView({ 0, 0 }, other.get()), (Point { -60, -55 }));
    // The opposite way: 100 + 1 - 40 = 61 and 100 + 1 - 45 = 56, with the size unchanged.
    EXPECT_EQ(other->convertRectToView({ 1, 1, 5, 5 }, inner.get()), (Rect { 61, 56, 5, 5 }));
    // Two trees meet in screen coordinates.
    auto lone = std::make_shared<View>(Rect { 5, 5, 50, 50 });
    EXPECT_EQ(lone->convertPointToView({ 0, 0 }, inner.get()), (Point { -35, -40 }));
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperviewSize)
{
    using V = View;
    // One row per mask. The parent grows by 100 across and 60 down, and the flexible parts of each
    // axis take up that growth. With both side margins flexible, 20 and 80 share the 100 as 20 and
    // 80, so x becomes 40.
    struct Case {
        const char* what;
        unsigned mask;
        Rect expected;
    };
    // A 100 x 100 child at (20, 30) in a 200 x 200 parent growing to 300 x 260.
    const Case cases[] = {
        { "fixed", V::AutoresizingNone, { 20, 30, 100, 100 } },
        { "flexible width", V::FlexibleWidth, { 20, 30, 200, 100 } },
        { "flexible height", V::FlexibleHeight, { 20, 30, 100, 160 } },
        { "flexible left margin", V::FlexibleLeftMargin, { 120, 30, 100, 100 } },
        { "flexible top margin", V::FlexibleTopMargin, { 20, 90, 100, 100 } },
        { "flexible right margin", V::FlexibleRightMargin, { 20, 30, 100, 100 } },
        // Shared in proportion to the current lengths: 20 and 80.
        { "both margins", V::FlexibleLeftMargin | V::FlexibleRightMargin, { 40, 30, 100, 100 } },
        { "width and bottom", V::FlexibleWidth | V::FlexibleBottomMargin, { 20, 30, 200, 100 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pair for each case, so no earlier resize affects the lengths.
        auto parent = std::make_shared<View>(Rect { 0, 0, 200, 200 });
        auto child = add<View>(*parent, Rect { 20, 30, 100, 100 });
        child->setAutoresizingMask(c.mask);
        parent->setFrame({ 0, 0, 300, 260 });
        EXPECT_EQ(child->frame(), c.expected);
    }
    auto parent = std::make_shared<View>(Rect { 0, 0, 200, 200 });
    auto child = add<View>(*parent, Rect { 20, 30, 100, 100 });
    child->setAutoresizingMask(V::FlexibleWidth);
    parent->setAutoresizesSubviews(false);
    parent->setFrame({ 0, 0, 300, 300 });
    // The switch on the parent overrides the child's flexible width.
    EXPECT_EQ(child->frame().width(), 100);
}

// Counts layout passes in place of doing any layout.
class Counting : public View {
public:
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

TEST_F(ViewTest, LayoutRunsOnTheNextPassOrWhenAskedFor)
{
    auto view = add<Counting>(*window, Rect { 0, 0, 10, 10 });
    window->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    window->layoutIfNeeded();
    // A view that has been laid out is skipped until something marks it again.
    EXPECT_EQ(view->layouts, 1);
    view->setFrame({ 0, 0, 20, 20 });
    EXPECT_TRUE(view->needsLayout());
    // The new size only marked the view; the pass itself comes with the main loop.
    loop().poll();
    EXPECT_EQ(view->layouts, 2);
    view->setNeedsLayout();
    view->setNeedsLayout();
    window->layoutIfNeeded();
    loop().poll();
    // Two requests lead to one pass, and the loop finds nothing left to do after the explicit
    // call.
    EXPECT_EQ(view->layouts, 3);
}

TEST_F(ViewTest, DriverFindsAndReadsViews)
{
    auto shown = add<ui::Label>(*window, Rect { 0, 0, 100, 20 });
    shown->setText("一");
    auto box = add<View>(*window);
    auto hiddenLabel = add<ui::Label>(*box);
    hiddenLabel->setText("二");
    box->setHidden(true);
    auto faded = add<ui::Label>(*window);
    faded->setText("三");
    faded->setAlpha(0);
    // Searching by type ignores visibility, so the hidden and the faded label count too.
    EXPECT_EQ(ui::Driver::findAll<ui::Label>(*window).size(), 3u);
    EXPECT_EQ(ui::Driver::findFirst<ui::Label>(*window), shown.get());
    // The label itself is not hidden; its superview is, and that is enough.
    EXPECT_FALSE(ui::Driver::isVisible(*hiddenLabel));
    EXPECT_EQ(ui::Driver::visibleTexts(*window), (std::vector<std::string> { "一" }));
    EXPECT_EQ(ui::Driver::shownText(*hiddenLabel), "二");
}

} // namespace
