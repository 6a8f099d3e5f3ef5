/*
 * Builds the four views of a reminder row once, at fixed places in the content view; the list
 * fills them and overrides the fonts and alignment set here for each row.
 */
#include "app/shortcutremind/AlreadySetTableCell.h"

#include "app/shell/SkinManager.h"

AlreadySetTableCell::AlreadySetTableCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier)
{
    // A cell without a width yet counts as 320 points wide, which puts the mark at 292 to 315, 5
    // points from the right edge.
    const double width = bounds().width() > 0 ? bounds().width() : 320;
    myImageView = std::make_shared<ui::ImageView>(ui::Rect(7, 12, 40, 40));
    myTextLabel = std::make_shared<ui::Label>(ui::Rect(50, 15, 250, 17));
    myTextLabel->setTextAlignment(ui::TextAlignment::Left);
    myTextLabel->setFont(ui::Font::system(17));
    myDetailTextLabel = std::make_shared<ui::Label>(ui::Rect(50, 36, 250, 15));
    myDetailTextLabel->setTextAlignment(ui::TextAlignment::Center);
    myDetailTextLabel->setFont(ui::Font::system(16));
    myAcceView = std::make_shared<ui::ImageView>(ui::Rect(width - 28, 20, 23, 23));
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>> { myImageView, myTextLabel, myDetailTextLabel, myAcceView }) {
        view->setBackgroundColor(ui::Color::clear());
        contentView().addSubview(view);
    }
    contentView().setBackgroundColor(ui::Color::clear());
}
