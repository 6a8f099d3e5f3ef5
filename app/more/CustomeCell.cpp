/*
 * Shows two phone lists as one run of rows in a table embedded in the cell. Each setter keeps the
 * shared list and reloads, and the table then asks this object for the count and the rows. Rows
 * below the work count come from the first list; the rest, shifted down by that count, come from
 * the second.
 */
#include "app/more/CustomeCell.h"

#include "app/more/PersonalProfileCell.h"
#include "platform/ui/TextField.h"

CustomeCell::CustomeCell(const ui::Rect& frame)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, {})
{
    setFrame(frame);
    setBackgroundColor(ui::Color::white());
    m_table = std::make_shared<ui::TableView>(ui::Rect { 0, 0, frame.width(), frame.height() });
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    // With scrolling off, the frame passed in must already have room for the rows: three numbers
    // need 3 * 44 = 132 points.
    m_table->setScrollEnabled(false);
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setRowHeight(kRowHeight);
    contentView().addSubview(m_table);
}

std::shared_ptr<CustomeCell> CustomeCell::initWithFrame(const ui::Rect& frame)
{
    return std::make_shared<CustomeCell>(frame);
}

void CustomeCell::setMArrayBussinessTel(std::shared_ptr<const std::vector<std::string>> numbers)
{
    m_work = std::move(numbers);
    m_table->reloadData();
}

void CustomeCell::setMArrayPhones(std::shared_ptr<const std::vector<std::string>> numbers)
{
    m_personal = std::move(numbers);
    m_table->reloadData();
}

// A number is added only when a kind has several entries, and each kind counts from 1. With work =
// 2 and personal = 1, rows 0 and 1 read "工作电话1:" and "工作电话2:", and row 2 reads "私人 电话:".
std::string CustomeCell::captionForRow(int row, int work, int personal)
{
    if (row < work)
        return work == 1 ? "工作 电话:" : "工作电话" + std::to_string(row + 1) + ":";
    return personal == 1 ? "私人 电话:" : "私人电话" + std::to_string(row - work + 1) + ":";
}

int CustomeCell::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return workCount() + personalCount();
}

std::shared_ptr<ui::TableViewCell> CustomeCell::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                               const ui::IndexPath& path)
{
    static const std::string kIdentifier = "CellIdentifier";
    auto cell = std::dynamic_pointer_cast<PersonalProfileCell>(table.dequeueReusableCellWithIdentifier(kIdentifier));
    if (!cell)
        cell = PersonalProfileCell::initWithStyle(ui::TableViewCellStyle::Subtitle, kIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::white());
    const int row = path.row;
    const int work = workCount();
    // The tag carries the row, so row 3 gets 203; a reused cell still bears its former row's tag
    // and needs it set again.
    cell->TextField->setTag(kFieldTagBase + row);
    cell->Label->setText(captionForRow(row, work, personalCount()));
    // A list that was not set counts as zero rows, so no row within the reported count reaches a
    // null list.
    cell->TextField->setText(row < work ? (*m_work)[std::size_t(row)] : (*m_personal)[std::size_t(row - work)]);
    return cell;
}
