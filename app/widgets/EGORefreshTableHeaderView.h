#pragma once
// The header above a table's first row: pulling the table down more than 65
// points and letting go asks the delegate to refresh; while it loads the
// header shows a spinner and stays in view. It also shows the time of the
// last update. Its owner puts it at (0, -height) in the table and forwards
// the table's did-scroll and end-of-drag events. Main thread only.

#include <optional>

#include "app/widgets/RefreshBandView.h"
#include "platform/ui/ScrollView.h"

class EGORefreshTableHeaderView;

class EGORefreshTableHeaderDelegate {
public:
    virtual ~EGORefreshTableHeaderDelegate() = default;
    virtual void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) = 0;
    virtual bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) = 0;
    // Optional: no date clears the last-update line.
    virtual std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView&)
    {
        return std::nullopt;
    }
};

class EGORefreshTableHeaderView : public RefreshBandView {
public:
    // How far above the first row a drag must go to refresh.
    static constexpr double kTriggerDistance = 65;
    // The band kept in view while loading.
    static constexpr double kLoadingInset = 60;

    explicit EGORefreshTableHeaderView(const ui::Rect& frame = {});
    ~EGORefreshTableHeaderView() override;

    // Not owned.
    EGORefreshTableHeaderDelegate* delegate() const { return m_delegate; }
    void setDelegate(EGORefreshTableHeaderDelegate* delegate) { m_delegate = delegate; }

    void egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);

private:
    bool delegateIsLoading();
    std::optional<platform::Date> lastUpdated() override;

    EGORefreshTableHeaderDelegate* m_delegate { nullptr };
};
