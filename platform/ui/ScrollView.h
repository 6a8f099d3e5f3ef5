#pragma once
// A view whose bounds origin is the offset into a larger content area. The
// delegate (not owned) hears of scrolling. Headless scrolling is immediate; an
// animated scroll is recorded as an animation and reports its end when the
// animation's time has passed on the run loop's clock. Main thread only.

#include "platform/ui/View.h"

namespace ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) { }
    virtual void scrollViewWillBeginDragging(ScrollView&) { }
    virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool) { }
    virtual void scrollViewDidEndDecelerating(ScrollView&) { }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) { }
};

class ScrollView : public View {
public:
    static constexpr double kScrollAnimationDuration = 0.3;

    explicit ScrollView(const Rect& frame = {});

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size) { m_contentSize = size; }
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(const EdgeInsets& inset) { m_contentInset = inset; }
    EdgeInsets scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(const EdgeInsets& insets) { m_indicatorInsets = insets; }

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool paging) { m_pagingEnabled = paging; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return false; }

    ScrollViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ScrollViewDelegate* delegate) { m_delegate = delegate; }

    // The offsets scrolling can reach: from -inset to content + inset - bounds.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Scrolls just enough to show `rect` (content coordinates).
    void scrollRectToVisible(const Rect& rect, bool animated);
    // What a finger dragging the content does: will-begin-dragging, the
    // offset moved by `delta` (kept within reach), did-scroll,
    // did-end-dragging, and with paging the snap to the nearest page. Does
    // nothing when scrolling is off.
    void dragBy(Point delta);

private:
    Point clamped(Point offset) const;

    Size m_contentSize;
    EdgeInsets m_contentInset;
    EdgeInsets m_indicatorInsets;
    bool m_scrollEnabled { true };
    bool m_pagingEnabled { false };
    bool m_bounces { true };
    bool m_showsVertical { true };
    bool m_showsHorizontal { true };
    bool m_dragging { false };
    ScrollViewDelegate* m_delegate { nullptr };
};

} // namespace ui
