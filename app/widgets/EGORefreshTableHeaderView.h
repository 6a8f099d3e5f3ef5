#pragma once
// The header above a table's first row: pulling the table down more than 65
// points and letting go asks the delegate to refresh; while it loads the
// header shows a spinner and stays in view. It also shows the time of the
// last update. Its owner puts it at (0, -height) in the table and forwards
// the table's did-scroll and end-of-drag events. Main thread only.

#include <memory>
#include <optional>

#include "platform/core/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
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

class EGORefreshTableHeaderView : public ui::View {
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };

    // How far above the first row a drag must go to refresh.
    static constexpr double kTriggerDistance = 65;
    // The band kept in view while loading.
    static constexpr double kLoadingInset = 60;
    static constexpr double kFlipDuration = 0.18;
    static constexpr const char* kLastRefreshKey = "EGORefreshTableView_LastRefresh";
    static constexpr const char* kArrowImage = "blueArrow.png";

    explicit EGORefreshTableHeaderView(const ui::Rect& frame = {});
    ~EGORefreshTableHeaderView() override;

    // Not owned.
    EGORefreshTableHeaderDelegate* delegate() const { return m_delegate; }
    void setDelegate(EGORefreshTableHeaderDelegate* delegate) { m_delegate = delegate; }

    void egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);
    void egoRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);
    void refreshLastUpdatedDate();
    void setState(State state);

    State state() const { return m_state; }
    ui::Label& lastUpdatedLabel() { return *m_lastUpdatedLabel; }
    ui::Label& statusLabel() { return *m_statusLabel; }
    ui::ImageView& arrowImage() { return *m_arrowImage; }
    // The arrow's turn: 0 pointing down at rest, pi once letting go would
    // refresh.
    double arrowRotation() const { return m_arrowRotation; }
    ui::ActivityIndicator& activityView() { return *m_activityView; }

private:
    bool delegateIsLoading();
    void turnArrow(double rotation, bool animated);

    EGORefreshTableHeaderDelegate* m_delegate { nullptr };
    State m_state { Normal };
    std::shared_ptr<ui::Label> m_lastUpdatedLabel;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::ImageView> m_arrowImage;
    std::shared_ptr<ui::Image> m_arrowPicture;
    double m_arrowRotation { 0 };
    std::shared_ptr<ui::ActivityIndicator> m_activityView;
};
