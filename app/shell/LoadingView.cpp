/*
 * Builds the waiting box in one helper and offers it in two forms: inside a LoadingView that
 * covers an area, or alone for the caller to place. The helper's order of subviews, spinner first
 * and caption second, is a contract: finishedLoadingViewTitle finds them by position. The spinner
 * is already turning when a box is handed out.
 */
#include "app/shell/LoadingView.h"

#include "app/shell/SkinManager.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

constexpr double kSpinnerY = 23;
constexpr double kSpinnerSize = 37;
// The spinner ends at y = 23 + 37 = 60, so the caption starts 5 below it and ends 5 above the
// box's lower edge.
const ui::Rect kCaptionFrame { 0, 65, LoadingView::kBoxSize, 50 };

struct Box {
    std::shared_ptr<ui::ImageView> picture;
    std::shared_ptr<ui::ActivityIndicator> spinner;
    std::shared_ptr<ui::Label> caption;
};

// `frame` is in the coordinates of the box's future parent, while spinnerX and the caption's frame
// count from the box's own corner.
Box makeBox(const ui::Rect& frame, double spinnerX, const std::string& text)
{
    Box box;
    box.picture = std::make_shared<ui::ImageView>(frame);
    box.picture->setBackgroundColor(ui::Color::clear());
    box.picture->setImage(SkinManager::getImageWithName("waitingBG.png"));

    box.spinner = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::WhiteLarge);
    box.spinner->setFrame({ spinnerX, kSpinnerY, kSpinnerSize, kSpinnerSize });
    box.spinner->startAnimating();
    box.picture->addSubview(box.spinner);

    box.caption = std::make_shared<ui::Label>(kCaptionFrame);
    box.caption->setBackgroundColor(ui::Color::clear());
    box.caption->setTextColor(ui::Color::white());
    box.caption->setFont(ui::Font::system(14));
    box.caption->setTextAlignment(ui::TextAlignment::Center);
    // 0 means no limit on lines, so a long caption wraps.
    box.caption->setNumberOfLines(0);
    box.caption->setText(text);
    box.picture->addSubview(box.caption);
    return box;
}

} // namespace

LoadingView::LoadingView(const ui::Rect& frame)
    : View(frame)
{
}

std::shared_ptr<LoadingView> LoadingView::initWithFrame(const ui::Rect& frame)
{
    return initWithFrameTitle(frame, platform::Bundle::localizedString(kLoadingKey));
}

std::shared_ptr<LoadingView> LoadingView::initWithFrameTitle(const ui::Rect& frame, const std::string& title)
{
    auto view = std::make_shared<LoadingView>(frame);
    const double half = kBoxSize / 2;
    // 41.5 is (120 - 37) / 2, the spinner's exact middle. In a 320 wide frame the box itself
    // starts at x = 160 - 60 = 100.
    Box box = makeBox({ frame.width() / 2 - half, frame.height() / 2 - half, kBoxSize, kBoxSize }, 41.5, title);
    view->titleLabel = box.caption;
    view->m_bgWaitView = box.picture;
    view->addSubview(box.picture);
    return view;
}

void LoadingView::setWaitViewFrame(const ui::Rect& rect)
{
    // The origin of `rect` is dropped; only its size counts.
    setFrame({ 0, 0, rect.width(), rect.height() });
    if (!m_bgWaitView)
        return;
    ui::Rect box = m_bgWaitView->frame();
    // For a height of 400 the box moves to y = 200 - 60 = 140.
    box.origin.y = rect.height() / 2 - box.height() / 2;
    m_bgWaitView->setFrame(box);
}

std::shared_ptr<ui::ImageView> LoadingView::loadingWaitingView(const std::string& text)
{
    const ui::Rect screen = ui::Screen::main().bounds();
    Box box = makeBox({ (screen.width() - kBoxSize) / 2, (screen.height() - kBoxSize) / 2, kBoxSize, kBoxSize }, 41,
        text);
    // The tags let the caller find the two parts, since only the picture is returned.
    box.spinner->setTag(kSpinnerTag);
    box.caption->setTag(kCaptionTag);
    box.picture->setHidden(false);
    return box.picture;
}

void LoadingView::finishedLoadingViewTitle(ui::View* view, const std::optional<std::string>& title)
{
    auto* picture = dynamic_cast<ui::ImageView*>(view);
    // A null view fails the cast too and ends here. The size check must precede the indexing
    // below.
    if (!picture || picture->subviews().size() < 2)
        return;
    if (auto* spinner = dynamic_cast<ui::ActivityIndicator*>(picture->subviews()[0].get()))
        spinner->setHidden(true);
    if (auto* caption = dynamic_cast<ui::Label*>(picture->subviews()[1].get())) {
        // Bounds, not frame: the caption lies in the picture's own coordinates, where the corner
        // is (0, 0).
        caption->setFrame({ 0, 0, picture->bounds().width(), picture->bounds().height() });
        caption->setText(title.value_or(""));
    }
}
