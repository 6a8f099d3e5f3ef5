#pragma once
// The footer below a table's last row: dragging the table up more than 65
// points past its end and letting go asks the delegate to load more rows;
// while it loads the footer shows a spinner and stays in view. It also shows
// the time of the last update. The owner forwards the table's did-scroll and
// end-of-drag events. Main thread only.

#include <memory>
#include <optional>

#include "platform/core/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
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

class EGOPullRefreshTableHeaderView : public ui::View {
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };

    // How far past the end of the content a drag must go to load more.
    static constexpr double kTriggerDistance = 65;
    static constexpr double kFlipDuration = 0.18;
    static constexpr const char* kLastRefreshKey = "EGORefreshTableView_LastRefresh";
    static constexpr const char* kArrowImage = "blueArrow.png";

    explicit EGOPullRefreshTableHeaderView(const ui::Rect& frame = {});
    ~EGOPullRefreshTableHeaderView() override;

    // Not owned.
    EGOPullRefreshTableHeaderDelegate* delegate() const { return m_delegate; }
    void setDelegate(EGOPullRefreshTableHeaderDelegate* delegate) { m_delegate = delegate; }

    void egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView);
    void egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView);
    void egoRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);
    void refreshLastUpdatedDate();
    void setState(State state);

    State state() const { return m_state; }
    ui::Label& lastUpdatedLabel() { return *m_lastUpdatedLabel; }
    ui::Label& statusLabel() { return *m_statusLabel; }
    ui::ImageView& arrowImage() { return *m_arrowImage; }
    // The arrow's turn about the axis out of the screen: 0 at rest, pi once
    // letting go would load.
    double arrowRotation() const { return m_arrowRotation; }
    ui::ActivityIndicator& activityView() { return *m_activityView; }

private:
    bool delegateIsLoading();
    void turnArrow(double rotation, bool animated);

    EGOPullRefreshTableHeaderDelegate* m_delegate { nullptr };
    State m_state { Normal };
    std::shared_ptr<ui::Label> m_lastUpdatedLabel;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::ImageView> m_arrowImage;
    std::shared_ptr<ui::Image> m_arrowPicture;
    double m_arrowRotation { 0 };
    std::shared_ptr<ui::ActivityIndicator> m_activityView;
};
