#include "app/widgets/EGORefreshTableHeaderView.h"

#include "app/widgets/RefreshLabel.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <numbers>

EGORefreshTableHeaderView::EGORefreshTableHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    // Everything sits at the bottom edge, the part a pull reveals first.
    const double height = frame.height();
    setAutoresizingMask(FlexibleWidth);
    setBackgroundColor(refreshview::background());

    m_lastUpdatedLabel = refreshview::label({ 0, height - 30, frame.width(), 20 }, ui::Font::system(12));
    addSubview(m_lastUpdatedLabel);
    m_statusLabel = refreshview::label({ 0, height - 48, frame.width(), 20 }, ui::Font::boldSystem(13));
    addSubview(m_statusLabel);

    m_arrowPicture = ui::Image::named(kArrowImage);
    m_arrowImage = std::make_shared<ui::ImageView>(ui::Rect { 25, height - 65, 30, 55 });
    m_arrowImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_arrowImage->setImage(m_arrowPicture);
    addSubview(m_arrowImage);

    m_activityView = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    m_activityView->setFrame({ 25, height - 38, 20, 20 });
    addSubview(m_activityView);

    setState(Normal);
}

EGORefreshTableHeaderView::~EGORefreshTableHeaderView() = default;

bool EGORefreshTableHeaderView::delegateIsLoading()
{
    return m_delegate && m_delegate->egoRefreshTableHeaderDataSourceIsLoading(*this);
}

void EGORefreshTableHeaderView::turnArrow(double rotation, bool animated)
{
    // Views have no transform: the turned arrow is the picture upside down.
    const auto apply = [this, rotation] {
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

void EGORefreshTableHeaderView::refreshLastUpdatedDate()
{
    const std::optional<platform::Date> date
        = m_delegate ? m_delegate->egoRefreshTableHeaderDataSourceLastUpdated(*this) : std::nullopt;
    if (!date) {
        m_lastUpdatedLabel->setText({});
        return;
    }
    platform::text::DateFormatter formatter("yyyy/MM/dd hh:mm:ss");
    formatter.setAmPmSymbols("上午", "下午");
    std::string line = "最后更新: " + formatter.format(date->secondsSinceEpoch);
    m_lastUpdatedLabel->setText(line);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(platform::Value(std::move(line)), kLastRefreshKey);
    defaults.synchronize();
}

void EGORefreshTableHeaderView::setState(State state)
{
    switch (state) {
    case Pulling:
        m_statusLabel->setText(platform::Bundle::localizedString("松开即可刷新..."));
        turnArrow(std::numbers::pi, true);
        break;
    case Normal:
        if (m_state == Pulling)
            turnArrow(0, true);
        m_statusLabel->setText(platform::Bundle::localizedString("下拉可以刷新..."));
        m_activityView->stopAnimating();
        m_arrowImage->setHidden(false);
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

void EGORefreshTableHeaderView::egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView)
{
    const double y = scrollView.contentOffset().y;
    if (m_state == Loading) {
        // Keeps the band in view, but no more of it than is pulled down.
        const double top = std::min(std::max(-y, 0.0), kLoadingInset);
        scrollView.setContentInset({ top, 0, 0, 0 });
        return;
    }
    if (!scrollView.isDragging())
        return;
    const bool loading = delegateIsLoading();
    if (m_state == Pulling && y > -kTriggerDistance && y < 0 && !loading)
        setState(Normal);
    else if (m_state == Normal && y < -kTriggerDistance && !loading)
        setState(Pulling);
    if (scrollView.contentInset().top != 0)
        scrollView.setContentInset({});
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDidEndDragging(ui::ScrollView& scrollView)
{
    if (scrollView.contentOffset().y >= -kTriggerDistance || delegateIsLoading())
        return;
    if (m_delegate)
        m_delegate->egoRefreshTableHeaderDidTriggerRefresh(*this);
    setState(Loading);
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kShowDuration, [target] { target->setContentInset({ kLoadingInset, 0, 0, 0 }); });
}

void EGORefreshTableHeaderView::egoRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView)
{
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kHideDuration, [target] { target->setContentInset({}); });
    setState(Normal);
}
