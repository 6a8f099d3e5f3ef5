/*
 * Builds a white page with the icon, the text and the install button stacked from top to bottom,
 * each placed from the frame of the one above. A press runs installButtonAction, which hands the
 * page to its delegate. The delegate is a plain pointer, so its owner has to clear it before going
 * away.
 */
#include "app/more/helpers/PlugInstallView.h"

#include "app/more/helpers/HelperPictures.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextView.h"

std::shared_ptr<PlugInstallView> PlugInstallView::initWithFrame(const ui::Rect& frame, std::shared_ptr<ui::Image> icon,
                                                                const std::string& description)
{
    return std::make_shared<PlugInstallView>(frame, std::move(icon), description);
}

PlugInstallView::PlugInstallView(const ui::Rect& frame, std::shared_ptr<ui::Image> icon, const std::string& description)
    : ui::View(frame)
{
    // Centred on the screen, whatever the page's own width.
    const double screenWidth = ui::Screen::main().bounds().width();
    setBackgroundColor(ui::Color::white());

    m_iconView = std::make_shared<ui::ImageView>(
        ui::Rect { (screenWidth - kIconWidth) / 2, kIconTop, kIconWidth, kIconHeight });
    m_iconView->setImage(std::move(icon));
    addSubview(m_iconView);

    // With the present constants the icon ends at 40 + 116 = 156, the text runs from 196 to 296
    // and the button from 316 to 356.
    const double textTop = m_iconView->frame().maxY() + kTextGap;
    m_textView = std::make_shared<ui::TextView>(ui::Rect { 10, textTop, screenWidth - 20, kTextHeight });
    m_textView->setEditable(false);
    m_textView->setBackgroundColor(ui::Color::clear());
    m_textView->setTextColor(ui::Color::fromRGB255(70, 70, 70));
    m_textView->setFont(ui::Font::boldSystem(18));
    m_textView->setText(std::string(kIndent) + description);
    addSubview(m_textView);

    const double buttonTop = m_textView->frame().maxY() + kButtonGap;
    m_installButton = std::make_shared<ui::Button>(
        ui::ButtonType::Custom, ui::Rect { (screenWidth - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight });
    m_installButton->setTitle(kButtonTitle, ui::Normal);
    helperpictures::setOrangeButtonImages(*m_installButton);
    m_installButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { installButtonAction(); });
    addSubview(m_installButton);
}

void PlugInstallView::installButtonAction()
{
    // Nothing of the page is used after this call, because the delegate may remove the page and
    // drop it. Without a delegate the press does nothing.
    if (m_delegate)
        m_delegate->installButtonOnTouch(*this);
}
