/*
 * Builds a form row's icon, caption and detail label at the frames given in the class and adds
 * them to the content view, leaving text and image to the owner.
 */
#include "app/shortcutremind/MyTabelViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// Only a shorthand for the public constructor, which does all the building.
std::shared_ptr<MyTabelViewCell> MyTabelViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle style,
                                                                               std::string reuseIdentifier)
{
    return std::make_shared<MyTabelViewCell>(style, std::move(reuseIdentifier));
}

MyTabelViewCell::MyTabelViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier))
{
    myImageView = std::make_shared<ui::ImageView>(kImageFrame);
    myImageView->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(myImageView);

    myTextLabel = std::make_shared<ui::Label>(kTextFrame);
    myTextLabel->setFont(ui::Font::system(17));
    myTextLabel->setTextAlignment(ui::TextAlignment::Left);
    myTextLabel->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(myTextLabel);

    // The caption ends at 42 + 86 = 128 and this label starts at 125, so they overlap by 3 points;
    // the clear backgrounds keep either from covering the other's text.
    myDetailTextLabel = std::make_shared<ui::Label>(kDetailFrame);
    myDetailTextLabel->setFont(ui::Font::system(16));
    myDetailTextLabel->setTextAlignment(ui::TextAlignment::Center);
    myDetailTextLabel->setBackgroundColor(ui::Color::clear());
    contentView().addSubview(myDetailTextLabel);

    contentView().setBackgroundColor(ui::Color::clear());
}
