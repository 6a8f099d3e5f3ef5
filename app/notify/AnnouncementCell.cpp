/*
 * Builds one announcement row and fills it from a broadcast. The constructor lays out the
 * background and three clear labels once, for a fixed width; showBroadcast then sets whatever
 * depends on the broadcast, so it must run each time a cell is handed out for a row.
 */
#include "app/notify/AnnouncementCell.h"

#include "app/shell/SkinManager.h"
#include "app/notify/BroadcastModel.h"
#include "app/shell/Utility.h"
#include "platform/ui/ImageView.h"

namespace {

ui::Color readGrey() { return { 0.4, 0.4, 0.4 }; }

std::shared_ptr<ui::Label> clearLabel(const ui::Rect& frame)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setBackgroundColor(ui::Color::clear());
    return label;
}

} // namespace

AnnouncementCell::AnnouncementCell(const std::string& reuseIdentifier, double width)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, reuseIdentifier)
{
    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, width, kRowHeight });
    if (auto picture = SkinManager::getImageWithName(kBackgroundImage))
        background->setImage(picture->stretchable(10, 10));
    setBackgroundView(background);

    // The title ends 5 points before the date begins: at a width of 320 it spans 5 to 215, and the
    // date 220 to 315.
    themeLabel = clearLabel({ 5, 5, width - 110, 20 });
    contentView().addSubview(themeLabel);

    nameLabel = clearLabel({ 5, 25, width - 110, 20 });
    nameLabel->setTextColor(ui::Color::gray());
    nameLabel->setFont(ui::Font::system(14));
    contentView().addSubview(nameLabel);

    dateLabel = clearLabel({ width - 100, 15, 95, 20 });
    dateLabel->setTextColor(ui::Color::gray());
    dateLabel->setFont(ui::Font::system(14));
    dateLabel->setTextAlignment(ui::TextAlignment::Right);
    contentView().addSubview(dateLabel);
}

void AnnouncementCell::showBroadcast(const BroadcastModel& broadcast)
{
    themeLabel->setText(broadcast.strBroadTitle);
    // Both branches set font and colour, because a reused cell still has those of its previous
    // row.
    if (broadcast.bHaveRead) {
        themeLabel->setFont(ui::Font::system(16));
        themeLabel->setTextColor(readGrey());
    } else {
        themeLabel->setFont(ui::Font::boldSystem(16));
        themeLabel->setTextColor(ui::Color::black());
    }
    // A reused cell must not keep the last row's publisher.
    nameLabel->setText(broadcast.strBroadFrom.empty() ? std::string() : "发布人：" + broadcast.strBroadFrom);
    dateLabel->setText(Utility::formatDateString(broadcast.strBroadDate));
}
