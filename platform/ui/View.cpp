/*
 * Implements the view tree: geometry, child order, layout, hit testing, drawing and responder
 * links. A parent owns its children through m_subviews, while a child points back with a plain
 * m_superview that attach, detachFromSuperview and the destructor keep in step. Position is
 * m_origin in the superview's coordinates, size is kept in m_bounds, and the bounds origin shifts
 * the content. A size change resizes the children by their masks and marks the view for layout,
 * which a main run loop task or a direct layoutIfNeeded carries out from parent to child. Later
 * children lie in front, so drawing walks the list forwards and hit testing backwards.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/core/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// Shares `delta` among the flexible parts of one axis in proportion to
// their lengths (evenly when they are all zero).
void distribute(double delta, bool flexible[3], double lengths[3])
{
    // Flexible lengths of 20 and 60 with a delta of 40 get 10 and 30, ending at 30 and 90.
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            total += std::max(0.0, lengths[i]);
            ++count;
        }
    }
    // With nothing flexible the lengths stay as they are, so the child keeps its position and size
    // on this axis.
    if (count == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i])
            continue;
        // A negative length, such as the margin of a child reaching past its parent, weighs
        // nothing and gets no share while another part is positive.
        double share = total > 0 ? std::max(0.0, lengths[i]) / total : 1.0 / count;
        lengths[i] += delta * share;
    }
}

} // namespace

View::View(const Rect& frame)
    : m_origin(frame.origin)
    , m_bounds { { 0, 0 }, frame.size }
{
}

View::~View()
{
    // Children and recognisers may be held elsewhere and outlive this view, so their plain
    // pointers back to it are cleared.
    for (auto& child : m_subviews)
        child->m_superview = nullptr;
    for (auto& recognizer : m_recognizers)
        recognizer->setView(nullptr);
}

void View::setFrame(const Rect& frame)
{
    Size oldSize = m_bounds.size;
    m_origin = frame.origin;
    // The bounds origin is kept, so a shifted view stays shifted when its frame changes. A pure
    // move does not touch the children.
    m_bounds.size = frame.size;
    if (oldSize != frame.size)
        sizeChanged(oldSize);
}

void View::setBounds(const Rect& bounds)
{
    Size oldSize = m_bounds.size;
    Point oldCenter = center();
    m_bounds = bounds;
    if (oldSize != bounds.size) {
        // Resizing through the bounds keeps the centre in place, so the centre is read before the
        // size changes. A frame of 10, 10, 100, 50 has its centre at 60, 35; a new size of 50 by
        // 50 moves the origin to 35, 10.
        setCenter(oldCenter);
        sizeChanged(oldSize);
    }
}

Point View::center() const
{
    return { m_origin.x + m_bounds.width() / 2, m_origin.y + m_bounds.height() / 2 };
}

void View::setCenter(Point center)
{
    m_origin = { center.x - m_bounds.width() / 2, center.y - m_bounds.height() / 2 };
}

void View::sizeChanged(Size oldSize)
{
    if (m_autoresizesSubviews) {
        // m_bounds already holds the new size, hence the old one as a parameter. A copy of the
        // list is walked because a child's resize can run code that changes the subviews.
        for (auto& child : std::vector(m_subviews))
            child->autoresize(oldSize, m_bounds.size);
    }
    setNeedsLayout();
}

void View::autoresize(Size oldSuper, Size newSuper)
{
    if (m_autoresizingMask == AutoresizingNone)
        return;
    Rect f = frame();
    bool flexX[3] = { bool(m_autoresizingMask & FlexibleLeftMargin), bool(m_autoresizingMask & FlexibleWidth),
        bool(m_autoresizingMask & FlexibleRightMargin) };
    // Each axis is split into leading margin, length and trailing margin. In a parent growing from
    // 100 to 200, a child at 20 with width 60 and both margins flexible gets 50 on either side and
    // ends at 70, still 60 wide. The trailing margin is needed just for its share and is not
    // written back.
    double x[3] = { f.x(), f.width(), oldSuper.width - f.maxX() };
    distribute(newSuper.width - oldSuper.width, flexX, x);
    bool flexY[3] = { bool(m_autoresizingMask & FlexibleTopMargin), bool(m_autoresizingMask & FlexibleHeight),
        bool(m_autoresizingMask & FlexibleBottomMargin) };
    double y[3] = { f.y(), f.height(), oldSuper.height - f.maxY() };
    distribute(newSuper.height - oldSuper.height, flexY, y);
    setFrame({ x[0], y[0], x[1], y[1] });
}

View* View::viewWithTag(int tag)
{
    // Searches depth first, this view before its children and back children before front ones; the
    // first match is returned.
    if (m_tag == tag)
        return this;
    for (auto& child : m_subviews) {
        if (View* found = child->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::addSubview(std::shared_ptr<View> view)
{
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index)
{
    // Adding an ancestor would close a loop in the tree, and the upward walks in this class would
    // never end.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    attach(std::move(view), index);
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling)
{
    insertSubviewBeside(std::move(view), sibling, 0);
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling)
{
    insertSubviewBeside(std::move(view), sibling, 1);
}

void View::insertSubviewBeside(std::shared_ptr<View> view, const View* sibling, std::size_t offset)
{
    if (!view || view.get() == sibling)
        return;
    std::shared_ptr<View> keep = view;
    // A view that is already a child leaves the list before the sibling is looked up, or the index
    // would be off by one. Moving A above C in A, B, C leaves B, C; C is at 1, so A goes in at 2
    // and the order is B, C, A.
    if (view->m_superview == this)
        view->detachFromSuperview();
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown or null sibling puts the view in front of all others.
    if (it == m_subviews.end())
        return addSubview(std::move(view));
    insertSubview(std::move(view), std::size_t(it - m_subviews.begin()) + offset);
}

void View::attach(std::shared_ptr<View> view, std::size_t index)
{
    // Keep it alive while it moves from one superview to the other.
    std::shared_ptr<View> keep = view;
    if (view->m_superview)
        view->detachFromSuperview();
    // Clamped after the detach, which may have shortened this very list: re-adding one of three
    // children asks for index 3 when just two are left.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(index), view);
    view->m_superview = this;
    // The hooks run once the link is complete in both directions. A move between parents calls
    // didMoveToSuperview once, since detachFromSuperview does not call it.
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->setNeedsLayout();
}

void View::detachFromSuperview()
{
    // Needs a superview, and a caller that holds the view strongly, as the erase may drop the
    // parent's reference, possibly the last. The parent is told while the view is still in its
    // list.
    View* parent = m_superview;
    parent->willRemoveSubview(this);
    auto& siblings = parent->m_subviews;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& v) { return v.get() == this; });
    if (it != siblings.end())
        siblings.erase(it);
    m_superview = nullptr;
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    // The caller may hold no other reference; stay alive until done.
    auto keep = shared_from_this();
    // Done while the view is still attached, so the responder gives up its status with its
    // superview chain intact.
    if (containsFirstResponder())
        Responder::forceResign(*Responder::firstResponder());
    detachFromSuperview();
    didMoveToSuperview();
}

bool View::containsFirstResponder() const
{
    // The first responder need not be a view; the cast then gives null and the answer is false.
    auto* view = dynamic_cast<View*>(Responder::firstResponder());
    return view && (view == this || view->isDescendantOf(this));
}

void View::bringSubviewToFront(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    // Rotating keeps the order of the others: bringing A forward in A, B, C gives B, C, A. A view
    // that is not a child is ignored.
    if (it != m_subviews.end())
        std::rotate(it, it + 1, m_subviews.end());
}

void View::sendSubviewToBack(const View* view)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it != m_subviews.end())
        std::rotate(m_subviews.begin(), it, it + 1);
}

void View::exchangeSubviewAtIndexWithSubviewAtIndex(std::size_t first, std::size_t second)
{
    if (first < m_subviews.size() && second < m_subviews.size())
        std::swap(m_subviews[first], m_subviews[second]);
}

bool View::isDescendantOf(const View* view) const
{
    // A view counts as its own descendant; null matches nothing.
    for (const View* v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

Window* View::window() const
{
    const View* top = this;
    while (top->m_superview)
        top = top->m_superview;
    // A root that runs this code itself answers null, which ends the recursion and means the tree
    // is in no window.
    return top == this ? nullptr : top->window();
}

View& View::root()
{
    View* top = this;
    while (top->m_superview)
        top = top->m_superview;
    return *top;
}

void View::setAlpha(double alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
}

void View::setNeedsLayout()
{
    m_needsLayout = true;
    // One task per view is enough however often it is marked before the run loop gets to it.
    if (m_layoutQueued)
        return;
    std::weak_ptr<View> weak = weak_from_this();
    if (weak.expired())
        return; // still being built; the first layoutIfNeeded catches it
    m_layoutQueued = true;
    // The task holds the view weakly, so waiting layout does not prolong its life. It starts at
    // the root, so one task settles the marked views of the whole tree and later ones find little
    // or nothing to do.
    platform::RunLoop::main().post([weak] {
        if (auto view = weak.lock()) {
            view->m_layoutQueued = false;
            view->root().layoutIfNeeded();
        }
    });
}

void View::layoutIfNeeded()
{
    auto keep = weak_from_this().lock();
    if (m_needsLayout) {
        // Cleared before the call, so a mark set during layoutSubviews is kept for another pass.
        // Parents go before children because their layout may resize them.
        m_needsLayout = false;
        layoutSubviews();
    }
    for (auto& child : std::vector(m_subviews))
        child->layoutIfNeeded();
}

Size View::sizeThatFits(Size) const
{
    // By default the current size fits, so sizeToFit changes nothing unless a subclass gives its
    // own answer.
    return m_bounds.size;
}

void View::sizeToFit()
{
    setFrame({ m_origin, sizeThatFits(m_bounds.size) });
}

Point View::toRoot(Point p) const
{
    // The loop stops at the root, so the root's own origin is not added. For a child at 10, 20
    // with a bounds origin of 0, 5, the point 3, 7 becomes 13, 22.
    for (const View* v = this; v->m_superview; v = v->m_superview) {
        p = { p.x - v->m_bounds.x() + v->m_origin.x, p.y - v->m_bounds.y() + v->m_origin.y };
    }
    return p;
}

Point View::fromRoot(Point p) const
{
    std::vector<const View*> chain;
    for (const View* v = this; v->m_superview; v = v->m_superview)
        chain.push_back(v);
    // Undoes toRoot from the outermost view inwards: 13, 22 in the example there comes back as 3,
    // 7.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const View* v = *it;
        p = { p.x - v->m_origin.x + v->m_bounds.x(), p.y - v->m_origin.y + v->m_bounds.y() };
    }
    return p;
}

Point View::convertPointToView(Point point, const View* view) const
{
    Point inRoot = toRoot(point);
    if (!view)
        return inRoot;
    const View* myRoot = this;
    while (myRoot->m_superview)
        myRoot = myRoot->m_superview;
    const View* theirRoot = view;
    while (theirRoot->m_superview)
        theirRoot = theirRoot->m_superview;
    if (myRoot != theirRoot) {
        // Different trees meet in screen coordinates, through their roots' frames.
        inRoot = { inRoot.x - myRoot->m_bounds.x() + myRoot->m_origin.x - theirRoot->m_origin.x
                + theirRoot->m_bounds.x(),
            inRoot.y - myRoot->m_bounds.y() + myRoot->m_origin.y - theirRoot->m_origin.y + theirRoot->m_bounds.y() };
    }
    return view->fromRoot(inRoot);
}

Point View::convertPointFromView(Point point, const View* view) const
{
    if (!view)
        return fromRoot(point);
    return view->convertPointToView(point, this);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    // The conversion is a pure shift, so moving the origin is enough and the size stays.
    return { convertPointToView(rect.origin, view), rect.size };
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    return { convertPointFromView(rect.origin, view), rect.size };
}

bool View::pointInside(Point point, const Event*) const
{
    return m_bounds.contains(point);
}

View* View::hitTest(Point point, const Event* event)
{
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01)
        return nullptr;
    // Children are reached only through this test, so the part of a child outside its parent's
    // bounds cannot be hit.
    if (!pointInside(point, event))
        return nullptr;
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* child = it->get();
        // For a child at 100, 0 whose bounds start at 0, 40, the point 110, 10 becomes 10, 50 in
        // the child's coordinates.
        Point local { point.x - child->m_origin.x + child->m_bounds.x(),
            point.y - child->m_origin.y + child->m_bounds.y() };
        if (View* hit = child->hitTest(local, event))
            return hit;
    }
    return this;
}

void View::drawRect(gfx::DrawingContext&, const Rect&)
{
}

void View::drawShadow(gfx::DrawingContext& context, const Rect& local) const
{
    if (m_shadowOpacity <= 0 || m_shadowColor.isClear())
        return;
    // A soft edge: rings of falling strength out to the blur radius, and
    // the full shape at their centre.
    const Rect shape = local.offsetBy(m_shadowOffset.width, m_shadowOffset.height);
    const double alpha = m_shadowColor.a() * std::min(1.0, m_shadowOpacity);
    // With an opaque colour, opacity 0.5 and radius 3 there are three rings, grown by 3, 2 and 1
    // at strength 0.125 each, below the shape at 0.5. They overlap, so the shadow thickens
    // inwards. A radius of 2.5 also gives three rings, the widest grown by exactly 2.5; zero gives
    // none.
    const int rings = m_shadowRadius > 0 ? int(std::ceil(m_shadowRadius)) : 0;
    for (int ring = rings; ring >= 1; --ring) {
        const double grow = m_shadowRadius * ring / rings;
        const Rect spread { shape.minX() - grow, shape.minY() - grow, shape.width() + 2 * grow,
                            shape.height() + 2 * grow };
        context.fillRoundedRect(spread, m_cornerRadius + grow, m_shadowColor.withAlpha(alpha / (rings + 1)));
    }
    context.fillRoundedRect(shape, m_cornerRadius, m_shadowColor.withAlpha(alpha));
}

void View::drawHierarchy(gfx::DrawingContext& context)
{
    if (m_hidden || m_alpha <= 0)
        return;
    auto keep = weak_from_this().lock();
    Rect local { 0, 0, m_bounds.width(), m_bounds.height() };
    context.save();
    // The context arrives with this view's frame origin at 0, 0, set up by the parent's loop
    // below. Shifting to the middle and back makes the view turn about its centre.
    if (m_rotation != 0) {
        context.translate(local.width() / 2, local.height() / 2);
        context.rotate(m_rotation);
        context.translate(-local.width() / 2, -local.height() / 2);
    }
    bool transparent = m_alpha < 1;
    // The view and its children are composed as one group and faded together at the end, so
    // overlapping children do not show through one another.
    if (transparent)
        context.beginTransparency();

    // Drawn before any clip, which would cut off the part of the shadow outside the bounds.
    drawShadow(context, local);
    context.fillRoundedRect(local, m_cornerRadius, m_backgroundColor);
    if (m_clipsToBounds)
        context.clipToRoundedRect(local, m_cornerRadius);

    // This inner save confines the clip to the view's own drawing; children are cut off only when
    // m_clipsToBounds is set.
    context.save();
    if (!drawsOutsideBounds())
        context.clipToRect(local);
    context.translate(-m_bounds.x(), -m_bounds.y());
    drawRect(context, m_bounds);
    context.restore();

    context.save();
    context.translate(-m_bounds.x(), -m_bounds.y());
    for (auto& child : std::vector(m_subviews)) {
        context.save();
        context.translate(child->m_origin.x, child->m_origin.y);
        child->drawHierarchy(context);
        context.restore();
    }
    context.restore();

    // Stroked after the children, so they cannot cover the border.
    context.strokeRect(local, m_cornerRadius, m_borderWidth, m_borderColor);
    if (transparent)
        context.endTransparency(m_alpha);
    context.restore();
}

Responder* View::nextResponder() const
{
    // An explicitly set responder takes the place of the superview in the chain.
    if (m_nextResponder)
        return m_nextResponder;
    return m_superview;
}

bool View::endEditing(bool force)
{
    if (!containsFirstResponder())
        return true;
    Responder* first = Responder::firstResponder();
    // Without force the responder may refuse, and its answer is returned; with nothing to resign
    // the result is true.
    return force ? Responder::forceResign(*first) : first->resignFirstResponder();
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recogniser belongs to one view at a time. The parameter keeps it alive while the previous
    // view lets go; adding it again to the same view moves it to the end of the list.
    if (View* previous = recognizer->view())
        previous->removeGestureRecognizer(recognizer.get());
    recognizer->setView(this);
    m_recognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer)
{
    auto it = std::find_if(m_recognizers.begin(), m_recognizers.end(), [&](auto& r) { return r.get() == recognizer; });
    if (it == m_recognizers.end())
        return;
    (*it)->setView(nullptr);
    // Erased last, since this may destroy the recogniser. One still held by a TouchDispatcher now
    // has no view, and deliver skips it.
    m_recognizers.erase(it);
}

bool View::gestureRecognizerShouldBegin(const GestureRecognizer&) const
{
    return true;
}

} // namespace ui
