/*
 * Pins the layout of the reminder cell, which builds its own picture and two labels instead of
 * relying on the standard ones. The first test fixes their order, frames and fonts; the second
 * shows that the properties and the view tree are separate once the cell is built.
 */
#include "app/shortcutremind/MyTabelViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

namespace tabelcell {

TEST(MyTabelViewCellTest, BuildsItsThreeViewsInOrderAtTheirPlaces)
{
    auto cell = MyTabelViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Value1, "SimpleTableIdentifier");
    EXPECT_EQ(cell->reuseIdentifier(), "SimpleTableIdentifier");
    const auto& subviews = cell->contentView().subviews();
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], cell->myImageView);
    EXPECT_EQ(subviews[1], cell->myTextLabel);
    EXPECT_EQ(subviews[2], cell->myDetailTextLabel);
    EXPECT_EQ(cell->contentView().backgroundColor(), ui::Color::clear());

    // With a height of 25, a top of 6.5 centres the picture in a 38-point row: (38 - 25) / 2.
    EXPECT_EQ(cell->myImageView->frame(), (ui::Rect { 10, 6.5, 25, 25 }));
    EXPECT_EQ(cell->myImageView->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(cell->myImageView->image(), nullptr);

    struct Expected {
        ui::Label* label;
        ui::Rect frame;
        double size;
        ui::TextAlignment alignment;
    };
    // The first label ends at 42 + 86 = 128, so it overlaps the second, which starts at 125, by 3
    // points.
    const Expected labels[] = {
        { cell->myTextLabel.get(), { 42, 0, 86, 38 }, 17, ui::TextAlignment::Left },
        { cell->myDetailTextLabel.get(), { 125, 9, 175, 38 }, 16, ui::TextAlignment::Center },
    };
    for (const Expected& e : labels) {
        EXPECT_EQ(e.label->frame(), e.frame);
        EXPECT_DOUBLE_EQ(e.label->font().pointSize(), e.size);
        EXPECT_EQ(e.label->textAlignment(), e.alignment);
        EXPECT_EQ(e.label->backgroundColor(), ui::Color::clear());
        EXPECT_TRUE(e.label->text().empty());
    }
}

TEST(MyTabelViewCellTest, ReplacingAPropertyLeavesTheViewTreeAlone)
{
    auto cell = MyTabelViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Value1, "id");
    const auto old = cell->myDetailTextLabel;
    old->setFrame({ 130, 0, 170, 38 });
    cell->myDetailTextLabel = std::make_shared<ui::Label>();
    // The old label is still the one on screen: assigning the property neither removes it nor adds
    // the new one.
    EXPECT_EQ(cell->contentView().subviews()[2], old);
    EXPECT_EQ(cell->myTextLabel->frame(), (ui::Rect { 42, 0, 86, 38 }));
    EXPECT_EQ(cell->myImageView->frame(), (ui::Rect { 10, 6.5, 25, 25 }));
}

} // namespace tabelcell
