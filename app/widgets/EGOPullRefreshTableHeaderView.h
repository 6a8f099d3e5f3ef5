#pragma once
// The footer below a table's last row: dragging the table up more than 65
// points past its end and letting go asks the delegate to load more rows;
// while it loads the footer shows a spinner and stays in view. It also shows
// the time of the last update. The owner forwards the table's did-scroll and
// end-of-drag events. Main thread only.

#include <optional>

#include "app/widgets/RefreshBandView.h"
#include "platform/ui/ScrollView.h"

class EGOPullRefreshTableHeaderView;

class EGOPullRefreshTableHeaderDelegate {
public:
    virtual ~EGOPullRefreshTableHeaderDelegate() = default;
    virtual void egoRefreshTableHeaderDidTriggerRefresh(EGOPullRefreshTableHeaderView&) = 0;
    virtual bool egoRefreshTableHeaderDataSourceIsLoading(EGOPullRefreshTableHeaderView&) = 0;
    // Optional: no date clears the last-update line.
    virtual std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGOPullRefreshTableHeaderView&)
    {
        return std::nullopt;
    }
};

class EGOPullRefreshTableHeaderView : public RefreshBandView {
public:
    // How far past the end of the content a drag must go to load more.
    static constexpr double kTriggerDistance = 65;

    explicit EGOPullRefreshTableHeaderView(const ui::Rect& frame = {});
    ~EGOPullRefreshTableHeaderView() override;

    // Not owned.
    EGOPullRefreshTableHeaderDelegate* delegate() const { return m_delegate; }
    void setDelegate(EGOPullRefreshTableHeaderDelegate* delegate) { m_delegate = delegate; }

    void egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);

private:
    bool delegateIsLoading();
    std::optional<platform::Date> lastUpdated() override;

    EGOPullRefreshTableHeaderDelegate* m_delegate { nullptr };
};
