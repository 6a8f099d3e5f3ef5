/*
 * Checks two table cells: one that shows a person's work and private numbers as rows of its own
 * inner table, and the caption-and-field cell those rows are made of. The first test hands number
 * lists to the outer cell and calls its table callbacks directly for count, height and rows. The
 * second drives the date label of a single row cell, which is made on first use.
 */
#include "app/more/CustomeCell.h"
#include "app/more/PersonalProfileCell.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct PhoneCase {
    std::vector<std::string> work;
    std::vector<std::string> personal;
    std::vector<std::string> captions;
};

TEST(CustomeCellTest, ListsWorkNumbersThenPrivateOnesWithTheirCaptions)
{
    // Work and private numbers are counted apart. A kind with one number gets a caption with a
    // space and no digit, a kind with several is numbered from 1: two work and one private give
    // 工作电话1:, 工作电话2:, 私人 电话:.
    const PhoneCase cases[] = {
        { { "010-1" }, { "138", "139" }, { "工作 电话:", "私人电话1:", "私人电话2:" } },
        { {}, { "138" }, { "私人 电话:" } },
        { { "010-1", "010-2", "010-3" }, {}, { "工作电话1:", "工作电话2:", "工作电话3:" } },
        { { "010-1", "010-2" }, { "138" }, { "工作电话1:", "工作电话2:", "私人 电话:" } },
    };
    for (const PhoneCase& c : cases) {
        const int count = int(c.work.size() + c.personal.size());
        SCOPED_TRACE(c.captions.front());
        auto cell = CustomeCell::initWithFrame({ 0, 0, 302, 44.0 * count });
        cell->setMArrayBussinessTel(std::make_shared<const std::vector<std::string>>(c.work));
        cell->setMArrayPhones(std::make_shared<const std::vector<std::string>>(c.personal));
        ui::TableView& table = cell->table();
        EXPECT_EQ(table.frame().height(), 44.0 * count);
        EXPECT_EQ(table.numberOfRowsInSection(0), count);
        std::vector<std::string> numbers = c.work;
        numbers.insert(numbers.end(), c.personal.begin(), c.personal.end());
        for (int row = 0; row < count; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(cell->tableViewHeightForRowAtIndexPath(table, { 0, row }), 44);
            auto shown = std::dynamic_pointer_cast<PersonalProfileCell>(
                cell->tableViewCellForRowAtIndexPath(table, { 0, row }));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->Label->text(), c.captions[std::size_t(row)]);
            EXPECT_EQ(shown->TextField->text(), numbers[std::size_t(row)]);
            // The tag runs through both lists: in the first case 139 is the second private number
            // but row 2, so 202.
            EXPECT_EQ(shown->TextField->tag(), 200 + row);
            EXPECT_FALSE(shown->TextField->isEnabled());
        }
    }
}

TEST(PersonalProfileCellTest, DateLabelIsMadeOnceAndEmptiedByNoText)
{
    PersonalProfileCell cell(ui::TableViewCellStyle::Subtitle, "c");
    EXPECT_EQ(cell.dateLabel(), nullptr);
    cell.SetDateLabelText(std::nullopt);
    const std::shared_ptr<ui::Label> first = cell.dateLabel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "");
    EXPECT_EQ(first->frame(), (ui::Rect { 140, 0, 140, 44 }));

    cell.SetDateLabelText(std::string("2024-03-01/2024-03-05"));
    // The same pointer shows that new text goes into the existing label; a second label would lie
    // over the first.
    EXPECT_EQ(cell.dateLabel(), first);
    EXPECT_EQ(first->text(), "2024-03-01/2024-03-05");
    cell.SetDateLabelText(std::nullopt);
    EXPECT_EQ(cell.dateLabel(), first);
    EXPECT_EQ(first->text(), "");
    EXPECT_EQ(first->superview(), &cell.contentView());
}

} // namespace
