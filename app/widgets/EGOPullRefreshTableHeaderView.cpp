#include "app/widgets/EGOPullRefreshTableHeaderView.h"

#include "app/widgets/RefreshLabel.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Animation.h"

#include <cmath>
#include <numbers>

EGOPullRefreshTableHeaderView::EGOPullRefreshTableHeaderView(const ui::Rect& frame)
    : ui::View(frame)
{
    setAutoresizingMask(FlexibleWidth);
    setBackgroundColor(refreshview::background());
    setOpaque(true);

    m_lastUpdatedLabel = refreshview::label({ 0, 35, frame.width(), 20 }, ui::Font::system(12));
    addSubview(m_lastUpdatedLabel);
    m_statusLabel = refreshview::label({ 0, 17, frame.width(), 20 }, ui::Font::boldSystem(13));
    addSubview(m_statusLabel);

    // Image::named reads the @2x picture for the screen's scale when there is one.
    m_arrowPicture = ui::Image::named(kArrowImage);
    m_arrowImage = std::make_shared<ui::ImageView>(ui::Rect { 25, 0, 30, 55 });
    m_arrowImage->setContentMode(ui::ContentMode::ScaleAspectFit);
    m_arrowImage->setImage(m_arrowPicture);
    addSubview(m_arrowImage);

    m_activityView = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    m_activityView->setFrame({ 25, 27, 20, 20 });
    addSubview(m_activityView);

    setState(Normal);
}

EGOPullRefreshTableHeaderView::~EGOPullRefreshTableHeaderView() = default;

bool EGOPullRefreshTableHeaderView::delegateIsLoading()
{
    return m_delegate && m_delegate->egoRefreshTableHeaderDataSourceIsLoading(*this);
}

void EGOPullRefreshTableHeaderView::turnArrow(double rotation, bool animated)
{
    // The toolkit's views have no transform: the turned arrow is the picture
    // drawn upside down.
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

void EGOPullRefreshTableHeaderView::refreshLastUpdatedDate()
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

void EGOPullRefreshTableHeaderView::setState(State state)
{
    switch (state) {
    case Pulling:
        m_statusLabel->setText(platform::Bundle::localizedString("松开加载更多..."));
        turnArrow(std::numbers::pi, true);
        break;
    case Normal:
        if (m_state == Pulling)
            turnArrow(0, true);
        m_statusLabel->setText(platform::Bundle::localizedString("上拉加载更多..."));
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

void EGOPullRefreshTableHeaderView::egoRefreshScrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (m_state == Loading) {
        scrollView.setContentInset({ 0, 0, kTriggerDistance, 0 });
        return;
    }
    if (!scrollView.isDragging())
        return;
    const bool loading = delegateIsLoading();
    const double bottomEdge = scrollView.contentOffset().y + scrollView.frame().height();
    const double threshold = scrollView.contentSize().height + kTriggerDistance;
    if (m_state == Pulling && bottomEdge < threshold && scrollView.contentOffset().y > 0 && !loading)
        setState(Normal);
    else if (m_state == Normal && bottomEdge > threshold && !loading)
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
    if (m_delegate)
        m_delegate->egoRefreshTableHeaderDidTriggerRefresh(*this);
    setState(Loading);
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kShowDuration, [target] { target->setContentInset({ 0, 0, kTriggerDistance, 0 }); });
}

void EGOPullRefreshTableHeaderView::egoRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView& scrollView)
{
    ui::ScrollView* target = &scrollView;
    ui::Animation::animate(refreshview::kHideDuration, [target] { target->setContentInset({}); });
    setState(Normal);
}
