// The conversation's way into the gift panel: the tail bar's gift button,
// opening the panel over a dimming view, closing it and its resting place.

#include "app/shell/SkinManager.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

namespace {

constexpr double kPanelHeight = 285;
constexpr double kParkedHeight = 290;
constexpr double kPanelSlide = 0.5;

double statusHeight()
{
    return ui::Application::shared().statusBarFrame().height();
}

ui::Rect screenBounds()
{
    return ui::Screen::main().bounds();
}

} // namespace

void AssistantSessionViewController::addGiftButton()
{
    // Without a tail bar there is nothing to hold the button, so none is made.
    if (!m_tail)
        return;
    // On a screen 320 wide the button spans x = 277 to 315, which leaves 5 free at the right edge.
    auto gift = std::make_shared<ui::Button>(ui::ButtonType::Custom,
                                             ui::Rect { screenBounds().width() - 43, 25, 38, 39 });
    gift->setTag(kGiftButtonTag);
    gift->setImage(SkinManager::getImageWithName("gift_icon.png"), ui::Normal);
    gift->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { toSendGift(); });
    m_tail->addSubview(gift);
}

void AssistantSessionViewController::toSendGift()
{
    if (m_textView)
        m_textView->resignFirstResponder();
    const ui::Rect screen = screenBounds();
    const double bottom = screen.height() - statusHeight();
    // Panel and dimming view are made on the first opening and reused later, so the panel's gift
    // objects and their counts last from one opening to the next.
    if (!m_giftPanel) {
        m_giftDimming = std::make_shared<ui::View>(ui::Rect { 0, 0, screen.width(), screen.height() });
        m_giftDimming->setBackgroundColor(ui::Color::fromWhite(0.2, 0.6));
        m_giftPanel = AssistantSendGiftView::initWithFrame({ 0, bottom, screen.width(), kPanelHeight }, this);
    }
    // The dimming view goes in before the panel so that the panel lies above it.
    view()->addSubview(m_giftDimming);
    view()->addSubview(m_giftPanel);
    ui::Animation::begin();
    ui::Animation::setDuration(kPanelSlide);
    ui::Animation::setCurve(ui::AnimationCurve::EaseIn);
    // With a height of 480 and a status bar of 20, `bottom` is 460 and the panel's top slides from
    // 460 to 175 on the first opening.
    m_giftPanel->setFrame({ 0, bottom - kPanelHeight, screen.width(), kPanelHeight });
    ui::Animation::commit();
}

void AssistantSessionViewController::hiddenSendGiftView()
{
    // The dimming view goes at once, while the panel takes half a second to slide out. The panel
    // stays a subview and is only moved below the screen.
    if (m_giftDimming)
        m_giftDimming->removeFromSuperview();
    if (!m_giftPanel)
        return;
    const ui::Rect screen = screenBounds();
    ui::Animation::begin();
    ui::Animation::setDuration(kPanelSlide);
    ui::Animation::setCurve(ui::AnimationCurve::EaseIn);
    m_giftPanel->setFrame({ 0, screen.height(), screen.width(), kParkedHeight });
    ui::Animation::commit();
}

void AssistantSessionViewController::placeGiftPanelAtRest()
{
    // The same resting frame as after closing, set without an animation. Before the first opening
    // there is no panel to place.
    if (m_giftPanel) {
        const ui::Rect screen = screenBounds();
        m_giftPanel->setFrame({ 0, screen.height(), screen.width(), kParkedHeight });
    }
}
