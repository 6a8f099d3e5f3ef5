/*
 * Lays out a fixed-size row in the constructor and afterwards adjusts only the date label. That
 * label is built by the first SetDateLabelText call, which also requests a layout pass;
 * layoutSubviews then fits it to the width the content view has at that moment. Rows that never
 * set a date carry no such label.
 */
#include "app/more/PersonalProfileCell.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

PersonalProfileCell::PersonalProfileCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    setFrame({ 0, 0, kWidth, kHeight });
    bgImageView = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, kWidth, kHeight });
    setBackgroundView(bgImageView);

    Label = std::make_shared<ui::Label>(ui::Rect { 10, 0, 85, kHeight });
    Label->setTextAlignment(ui::TextAlignment::Left);
    Label->setFont(ui::Font::system(16));
    Label->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(Label);

    // A field draws its text at the top: it sits on the caption's middle line.
    TextField = std::make_shared<ui::TextField>(ui::Rect { 95, 12, 200, 20 });
    TextField->setFont(ui::Font::system(14));
    TextField->setTextColor(ui::Color::gray());
    TextField->setBackgroundColor(ui::Color::clear());
    TextField->setEnabled(false);
    TextField->setClearsOnBeginEditing(false);
    contentView().addSubview(TextField);
}

std::shared_ptr<PersonalProfileCell> PersonalProfileCell::initWithStyle(ui::TableViewCellStyle style,
                                                                        std::string reuseIdentifier)
{
    return std::make_shared<PersonalProfileCell>(style, std::move(reuseIdentifier));
}

void PersonalProfileCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    if (!m_dateLabel)
        return;
    const ui::Rect frame = m_dateLabel->frame();
    const double room = std::max(0.0, contentView().bounds().width() - frame.x());
    // The width starts from kDateWidth and not from the current one, so a label once narrowed
    // widens again. From x 140, a content width of 302 leaves 162 and the label gets its full 140;
    // a width of 270 leaves 130 and it gets 130.
    m_dateLabel->setFrame({ frame.x(), frame.y(), std::min(kDateWidth, room), frame.height() });
}

void PersonalProfileCell::SetDateLabelText(const std::optional<std::string>& text)
{
    if (!m_dateLabel) {
        m_dateLabel = std::make_shared<ui::Label>(ui::Rect { 140, 0, kDateWidth, kHeight });
        m_dateLabel->setTextAlignment(ui::TextAlignment::Right);
        m_dateLabel->setFont(ui::Font::system(12));
        m_dateLabel->setTextColor(ui::Color::gray());
        m_dateLabel->setBackgroundColor(ui::Color::clear());
        contentView().addSubview(m_dateLabel);
    }
    setNeedsLayout();
    m_dateLabel->setText(text.value_or(std::string()));
}
