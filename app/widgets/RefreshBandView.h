#pragma once
// What the pull-down header and the load-more footer share: the status and
// last-update lines, the turning arrow, the spinner and the three-state
// machine that drives them. Each subclass places the band, words its prompts
// and reads the scroll view its own way. Main thread only.

#include <memory>
#include <optional>

#include "platform/core/Value.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class RefreshBandView : public ui::View {
public:
    enum State { Pulling = 0, Normal = 1, Loading = 2 };

    static constexpr double kFlipDuration = 0.18;
    static constexpr const char* kLastRefreshKey = "EGORefreshTableView_LastRefresh";
    static constexpr const char* kArrowImage = "blueArrow.png";

    ~RefreshBandView() override;

    void refreshLastUpdatedDate();
    void setState(State state);
    // Lets the band go back up and shows the prompt again.
    void egoRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView);

    State state() const { return m_state; }
    ui::Label& lastUpdatedLabel() { return *m_lastUpdatedLabel; }
    ui::Label& statusLabel() { return *m_statusLabel; }
    ui::ImageView& arrowImage() { return *m_arrowImage; }
    // The arrow's turn: 0 at rest, pi once letting go would act.
    double arrowRotation() const { return m_arrowRotation; }
    ui::ActivityIndicator& activityView() { return *m_activityView; }

protected:
    // top: where the arrow's 55-point block starts inside the frame.
    // pullingText/normalText: the prompts, looked up in the bundle.
    RefreshBandView(const ui::Rect& frame, double top, const char* pullingText, const char* normalText);

private:
    // The delegate's last update; none while there is no delegate.
    virtual std::optional<platform::Date> lastUpdated() { return std::nullopt; }
    void turnArrow(double rotation, bool animated);

    const char* m_pullingText;
    const char* m_normalText;
    State m_state { Normal };
    std::shared_ptr<ui::Label> m_lastUpdatedLabel;
    std::shared_ptr<ui::Label> m_statusLabel;
    std::shared_ptr<ui::ImageView> m_arrowImage;
    std::shared_ptr<ui::Image> m_arrowPicture;
    double m_arrowRotation { 0 };
    std::shared_ptr<ui::ActivityIndicator> m_activityView;
};
