/*
 * Builds a tappable header from one button that fills it, with the title label and the arrow
 * placed inside that button, and hands a completed tap to the delegate.
 */
#include "app/notify/HeadView.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

HeadView::HeadView(const ui::Rect& frame)
    : ui::View(frame)
{
    backBtn = std::make_shared<ui::Button>(ui::ButtonType::Custom);
    backBtn->setFrame(ui::Rect(0, 0, kWidth, kHeight));
    backBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { doSelected(); });
    addSubview(backBtn);

    textLabel = std::make_shared<ui::Label>(ui::Rect(5, 0, 280, kHeight));
    textLabel->setBackgroundColor(ui::Color::clear());
    backBtn->addSubview(textLabel);

    backImage = std::make_shared<ui::ImageView>(ui::Rect(290, 12, 15, 15));
    backImage->setImage(SkinManager::getImageWithName(kClosedArrow));
    backBtn->addSubview(backImage);
}

void HeadView::doSelected()
{
    // Without a delegate a tap does nothing. Neither `open` nor the arrow image changes here, so
    // both are left to the receiver.
    if (delegate)
        delegate->selectedWith(*this);
}
