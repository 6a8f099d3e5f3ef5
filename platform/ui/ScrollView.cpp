/*
 * Scrolls by moving the bounds origin and telling the delegate at each stage. Drags and
 * scrollRectToVisible keep the offset within reach and then go through setContentOffset, which
 * itself takes any offset unclamped.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Animation.h"

namespace ui {

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
{
    setClipsToBounds(true);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    // A delegate callback may release the last outside owner; this reference keeps the view alive
    // until the method returns.
    auto keep = weak_from_this().lock();
    Rect b = bounds();
    bool moved = b.origin != offset;
    b.origin = offset;
    setBounds(b);
    if (moved && m_delegate)
        m_delegate->scrollViewDidScroll(*this);
    if (!animated)
        return;
    std::weak_ptr<View> weak = weak_from_this();
    // The offset has already changed; only the end report waits. The weak pointer lets the view
    // die meanwhile.
    Animation::animate(kScrollAnimationDuration, {}, [weak](bool) {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (self && self->m_delegate)
            self->m_delegate->scrollViewDidEndScrollingAnimation(*self);
    });
}

Point ScrollView::minimumContentOffset() const
{
    return { -m_contentInset.left, -m_contentInset.top };
}

Point ScrollView::maximumContentOffset() const
{
    Point low = minimumContentOffset();
    // Never below the minimum, as std::clamp requires. Content 300 high in bounds of 480, without
    // insets, gives max(0, -180) = 0, so it cannot scroll.
    return { std::max(low.x, m_contentSize.width + m_contentInset.right - bounds().width()),
        std::max(low.y, m_contentSize.height + m_contentInset.bottom - bounds().height()) };
}

Point ScrollView::clamped(Point offset) const
{
    Point low = minimumContentOffset();
    Point high = maximumContentOffset();
    return { std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y) };
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Point offset = contentOffset();
    Rect b = bounds();
    if (rect.maxX() > b.maxX())
        offset.x = rect.maxX() - b.width();
    // Checked after the far edge so that the near edge wins when the rect is larger than the view.
    if (rect.minX() < offset.x)
        offset.x = rect.minX();
    if (rect.maxY() > b.maxY())
        offset.y = rect.maxY() - b.height();
    if (rect.minY() < offset.y)
        offset.y = rect.minY();
    offset = clamped(offset);
    if (offset != contentOffset())
        setContentOffset(offset, animated);
}

void ScrollView::dragBy(Point delta)
{
    if (!m_scrollEnabled)
        return;
    auto keep = weak_from_this().lock();
    m_dragging = true;
    if (m_delegate)
        m_delegate->scrollViewWillBeginDragging(*this);
    Point offset = clamped({ contentOffset().x + delta.x, contentOffset().y + delta.y });
    setContentOffset(offset);
    // Cleared before the end report, so isDragging is already false there.
    m_dragging = false;
    if (m_delegate)
        m_delegate->scrollViewDidEndDraggingWillDecelerate(*this, m_pagingEnabled);
    if (m_pagingEnabled && bounds().width() > 0 && bounds().height() > 0) {
        // At width 320, an offset of 500 is 1.56 pages, which rounds to 2 and snaps to 640 if the
        // content reaches that far.
        Point page { std::round(offset.x / bounds().width()) * bounds().width(),
            std::round(offset.y / bounds().height()) * bounds().height() };
        setContentOffset(clamped(page));
        if (m_delegate)
            m_delegate->scrollViewDidEndDecelerating(*this);
    }
}

} // namespace ui
