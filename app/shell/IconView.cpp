/*
 * Builds a picture button with a badge and a title label over it, and keeps all three for the
 * view's life. Taps reach the owner through the button's action, which passes the whole IconView
 * so that the owner can read its tag. The badge is driven either by a number or by a text; both
 * ways end in showing or hiding the same button.
 */
#include "app/shell/IconView.h"

#include "app/shell/SkinManager.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cstdlib>

namespace {

// In a 96 wide view the badge starts at x = 60. At 36 wide it ends on the right edge; at 45 wide
// it reaches 9 beyond it.
constexpr double kBadgeInset = 36; // from the right edge to the badge's left edge
constexpr double kBadgeY = -3;

} // namespace

IconView::IconView(const ui::Rect& frame)
    : ui::View(frame)
{
    const double width = frame.width();
    setBackgroundColor(ui::Color::clear());
    // The badge stands out of the corner.
    setClipsToBounds(false);

    m_mainButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 0, 0, kSize, kSize });
    m_mainButton->setBackgroundColor(ui::Color::clear());
    addSubview(m_mainButton);

    m_popButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - kBadgeInset, kBadgeY, 45, 26 });
    // Without the picture the badge still works, as bare white text.
    if (auto badge = SkinManager::getImageWithName("homepage_new.png"); badge && !badge->isEmpty())
        m_popButton->setBackgroundImage(badge->stretchable(35, 27), ui::Normal);
    m_popButton->setTitleColor(ui::Color::white());
    m_popButton->titleLabel().setFont(ui::Font::boldSystem(14));
    // The badge overlaps the main button; it must not take the taps meant for that one.
    m_popButton->setUserInteractionEnabled(false);
    m_popButton->setHidden(true);
    addSubview(m_popButton);

    m_label = std::make_shared<ui::Label>(ui::Rect { 0, 83, 79, 18 });
    m_label->setFont(ui::Font::system(14));
    m_label->setTextColor(ui::Color(0.243, 0.388, 0.667));
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setBackgroundColor(ui::Color::clear());
    // setTitle changes the text only; to show it, the caller unhides label() itself.
    m_label->setHidden(true);
    addSubview(m_label);
}

std::shared_ptr<IconView> IconView::initWithFrame(const ui::Rect& frame)
{
    return std::make_shared<IconView>(frame);
}

void IconView::setImage(std::shared_ptr<ui::Image> image)
{
    m_mainButton->setBackgroundImage(std::move(image), ui::Normal);
}

void IconView::setSelectedImage(std::shared_ptr<ui::Image> image)
{
    m_mainButton->setBackgroundImage(std::move(image), ui::Highlighted);
}

void IconView::setClickCb(std::function<void(IconView&)> action)
{
    // Drops the action set before, or one tap would run both the old and the new one.
    m_mainButton->removeTarget(this);
    m_mainButton->addTarget(this, ui::TouchUpInside, [this, action = std::move(action)](ui::Control&, ui::ControlEvent) {
        if (action)
            action(*this);
    });
}

void IconView::setTag_(int tag)
{
    setTag(tag);
    m_mainButton->setTag(tag);
}

void IconView::setTitle(const std::string& title)
{
    m_label->setText(title);
}

void IconView::setPopNum(long long count)
{
    const double width = frame().width();
    if (count < 1) {
        m_popButton->setHidden(true);
        return;
    }
    // 99 still shows as "99" in the narrow frame; 100 is the first to need the wide one for "99+".
    if (count < 100) {
        m_popButton->setFrame({ width - kBadgeInset, kBadgeY, 36, 27 });
        m_popButton->setTitle(std::to_string(count));
    } else {
        m_popButton->setFrame({ width - kBadgeInset, kBadgeY, 45, 27 });
        m_popButton->setTitle("99+");
    }
    m_popButton->setHidden(false);
}

void IconView::setPopTitle(const std::string& text)
{
    // strtoll reads leading digits only: "12a" counts as 12 and is shown whole, while "0", "" and
    // "new" read as 0 and hide the badge. The frame stays as the last setPopNum left it.
    if (std::strtoll(text.c_str(), nullptr, 10) != 0) {
        m_popButton->setTitle(text);
        m_popButton->setHidden(false);
    } else {
        m_popButton->setHidden(true);
    }
}

void IconView::hidePop()
{
    m_popButton->setTitle({});
    m_popButton->setHidden(true);
}
