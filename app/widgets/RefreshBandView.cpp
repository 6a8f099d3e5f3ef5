/*
 * Lays out the band's labels, arrow and spinner, and redraws them on each state change. Subclasses
 * decide when to call setState; entering Normal also asks them for the last update through the
 * virtual lastUpdated. The finish method closes the cycle by removing the inset and going back to
 * Normal.
 */
#include "app/widgets/RefreshBandView.h"

#include "app/widgets/RefreshLabel.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Animation.h"

#include <numbers>

// Everything is placed relative to top: the arrow covers top to top + 55, the status line starts
// at top + 17 and the date line at top + 35, ending level with the arrow. A header 480 high passes
// 415, so its arrow ends 10 points above the bottom edge.
RefreshBandView::RefreshBandView(const ui::Rect& frame, double top, const char* pullingText, const char* normalText)
    : ui::View(frame)
    , m_pullingText(pullingText)
    , m_normalText(normalText)
{
    setAutoresizingMask(FlexibleWidth);
    setBackgroundColor(refreshview::background());

    m_lastUpdatedLabel = refreshview::label({ 0, top + 35, frame.width(), 20 }, ui::Font::system(12));
    addSubview(m_lastUpdatedLabel);
    m_statusLabel = refreshview::label({ 0, top + 17, frame.width(), 20 }, ui::Font::boldSystem(13));
    addSubview(m_statusLabel);

    // Image::named reads the @2x picture for the screen's scale when there is one.
    m_arrowPicture = ui::Image::named(kArrowImage);
    m_arrowImage = std::make_shared<ui::ImageView>(ui::Rect { 25, top, 30, 55 });
    m_arrowImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_arrowImage->setImage(m_arrowPicture);
    addSubview(m_arrowImage);

    m_activityView = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    m_activityView->setFrame({ 25, top + 27, 20, 20 });
    addSubview(m_activityView);

    // Needs all the views made above. During construction the virtual lastUpdated resolves to this
    // class's version, which has no date, so the date line stays empty until a later refresh or
    // return to Normal.
    setState(Normal);
}

RefreshBandView::~RefreshBandView() = default;

void RefreshBandView::turnArrow(double rotation, bool animated)
{
    // Views have no transform: the turned arrow is the picture upside down.
    const auto apply = [this, rotation] {
        // Only zero or non-zero matters for the picture; the value itself is kept for
        // arrowRotation().
        m_arrowRotation = rotation;
        m_arrowImage->setImage(rotation == 0 || !m_arrowPicture
                                   ? m_arrowPicture
                                   : m_arrowPicture->withOrientation(gfx::ImageOrientation::Down));
    };
    if (animated)
        ui::Animation::animate(kFlipDuration, apply);
    else
        apply();
}

void RefreshBandView::refreshLastUpdatedDate()
{
    const std::optional<platform::Date> date = lastUpdated();
    if (!date) {
        // Clears the shown line but leaves the one stored in the user defaults.
        m_lastUpdatedLabel->setText({});
        return;
    }
    platform::text::DateFormatter formatter("yyyy/MM/dd hh:mm:ss");
    formatter.setAmPmSymbols("上午", "下午");
    std::string line = "最后更新: " + formatter.format(date->secondsSinceEpoch);
    m_lastUpdatedLabel->setText(line);
    auto& defaults = platform::UserDefaults::standard();
    // Stores the whole displayed line, prefix included, under a key that header and footer share.
    // The label is set first because the string is moved from here.
    defaults.setObjectForKey(platform::Value(std::move(line)), kLastRefreshKey);
    defaults.synchronize();
}

void RefreshBandView::setState(State state)
{
    switch (state) {
    case Pulling:
        m_statusLabel->setText(platform::Bundle::localizedString(m_pullingText));
        turnArrow(std::numbers::pi, true);
        break;
    case Normal:
        // m_state still holds the previous state, as it is assigned after the switch; moving that
        // assignment up would break this test.
        if (m_state == Pulling)
            turnArrow(0, true);
        m_statusLabel->setText(platform::Bundle::localizedString(m_normalText));
        m_activityView->stopAnimating();
        m_arrowImage->setHidden(false);
        // Needed after Loading, which hides the arrow without turning it back: it would otherwise
        // reappear upside down.
        turnArrow(0, false);
        refreshLastUpdatedDate();
        break;
    case Loading:
        m_statusLabel->setText(platform::Bundle::localizedString("加载中..."));
        m_activityView->startAnimating();
        m_arrowImage->setHidden(true);
        break;
    }
    m_state = state;
}

void RefreshBandView::egoRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView)
{
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kHideDuration, [target] { target->setContentInset({}); });
    // Leaving Loading matters as much as clearing the inset: in that state the subclasses'
    // did-scroll handlers set the inset again on every event.
    setState(Normal);
}
