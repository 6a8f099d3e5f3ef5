/*
 * Turns scroll events into moves between Normal, Pulling and Loading, which the base class draws.
 * The did-scroll handler switches between Normal and Pulling during a drag; the end-of-drag
 * handler measures the distance again, calls the delegate and enters Loading. The base class's
 * finish method leads back to Normal and clears the bottom inset.
 */
#include "app/widgets/EGOPullRefreshTableHeaderView.h"

#include "app/widgets/RefreshLabel.h"
#include "platform/ui/Animation.h"

EGOPullRefreshTableHeaderView::EGOPullRefreshTableHeaderView(const ui::Rect& frame)
    : RefreshBandView(frame, 0, "松开加载更多...", "上拉加载更多...")
{
    setOpaque(true);
}

EGOPullRefreshTableHeaderView::~EGOPullRefreshTableHeaderView() = default;

bool EGOPullRefreshTableHeaderView::delegateIsLoading()
{
    return m_delegate && m_delegate->egoRefreshTableHeaderDataSourceIsLoading(*this);
}

std::optional<platform::Date> EGOPullRefreshTableHeaderView::lastUpdated()
{
    return m_delegate ? m_delegate->egoRefreshTableHeaderDataSourceLastUpdated(*this) : std::nullopt;
}

void EGOPullRefreshTableHeaderView::egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (state() == Loading) {
        scrollView.setContentInset({ 0, 0, kTriggerDistance, 0 });
        return;
    }
    if (!scrollView.isDragging())
        return;
    const bool loading = delegateIsLoading();
    const double bottomEdge = scrollView.contentOffset().y + scrollView.frame().height();
    // With content 1000 high and a view 480 high the threshold is 1065, so offset 590 (edge 1070)
    // arms the footer. At exactly 1065 neither branch below applies and the state stays.
    const double threshold = scrollView.contentSize().height + kTriggerDistance;
    if (state() == Pulling && bottomEdge < threshold && scrollView.contentOffset().y > 0 && !loading)
        setState(Normal);
    else if (state() == Normal && bottomEdge > threshold && !loading)
        setState(Pulling);
    if (scrollView.contentInset().bottom != 0)
        scrollView.setContentInset({});
}

void EGOPullRefreshTableHeaderView::egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView)
{
    const bool loading = delegateIsLoading();
    const double bottomEdge = scrollView.contentOffset().y + scrollView.frame().height();
    if (bottomEdge <= scrollView.contentSize().height + kTriggerDistance || loading)
        return;
    // The delegate is called before the state changes, so inside its callback state() is not yet
    // Loading.
    if (m_delegate)
        m_delegate->egoRefreshTableHeaderDidTriggerRefresh(*this);
    setState(Loading);
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kShowDuration, [target] { target->setContentInset({ 0, 0, kTriggerDistance, 0 }); });
}
