/*
 * Watches how far the table is pulled above its first row and moves the header between Normal,
 * Pulling and Loading. Dragging only arms or disarms it; letting go past the trigger distance
 * calls the delegate and enters Loading. The base class draws each state and, through its finish
 * method, returns to Normal and clears the top inset.
 */
#include "app/widgets/EGORefreshTableHeaderView.h"

#include "app/widgets/RefreshLabel.h"
#include "platform/ui/Animation.h"

#include <algorithm>

EGORefreshTableHeaderView::EGORefreshTableHeaderView(const ui::Rect& frame)
    // Everything sits at the bottom edge, the part a pull reveals first.
    : RefreshBandView(frame, frame.height() - 65, "松开即可刷新...", "下拉可以刷新...")
{
}

EGORefreshTableHeaderView::~EGORefreshTableHeaderView() = default;

bool EGORefreshTableHeaderView::delegateIsLoading()
{
    return m_delegate && m_delegate->egoRefreshTableHeaderDataSourceIsLoading(*this);
}

std::optional<platform::Date> EGORefreshTableHeaderView::lastUpdated()
{
    return m_delegate ? m_delegate->egoRefreshTableHeaderDataSourceLastUpdated(*this) : std::nullopt;
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Negative while the table is pulled down below its resting place.
    const double y = scrollView.contentOffset().y;
    if (state() == Loading) {
        // Keeps the band in view, but no more of it than is pulled down.
        const double top = std::min(std::max(-y, 0.0), kLoadingInset);
        // The inset follows the offset: y = -40 gives 40, y = -100 is capped at 60, and y = 10
        // gives 0.
        scrollView.setContentInset({ top, 0, 0, 0 });
        return;
    }
    if (!scrollView.isDragging())
        return;
    const bool loading = delegateIsLoading();
    if (state() == Pulling && y > -kTriggerDistance && y < 0 && !loading)
        setState(Normal);
    else if (state() == Normal && y < -kTriggerDistance && !loading)
        setState(Pulling);
    if (scrollView.contentInset().top != 0)
        scrollView.setContentInset({});
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView)
{
    // Exactly 65 points is not enough, in step with the strict comparison that arms the header
    // during the drag.
    if (scrollView.contentOffset().y >= -kTriggerDistance || delegateIsLoading())
        return;
    if (m_delegate)
        m_delegate->egoRefreshTableHeaderDidTriggerRefresh(*this);
    setState(Loading);
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kShowDuration, [target] { target->setContentInset({ kLoadingInset, 0, 0, 0 }); });
}
