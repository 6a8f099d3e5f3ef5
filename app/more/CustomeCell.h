#pragma once
// The profile's phone cell: an embedded plain table, as large as the cell,
// with one 44-point row per number, the work numbers first, then the private
// ones. The lists are set once, right after creation. Main thread only.

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

class CustomeCell : public ui::TableViewCell, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 44;
    static constexpr int kFieldTagBase = 200;

    explicit CustomeCell(const ui::Rect& frame);
    static std::shared_ptr<CustomeCell> initWithFrame(const ui::Rect& frame);

    void setMArrayBussinessTel(std::shared_ptr<const std::vector<std::string>> numbers);
    void setMArrayPhones(std::shared_ptr<const std::vector<std::string>> numbers);
    // The caption of `row` for `work` work and `personal` private numbers.
    static std::string captionForRow(int row, int work, int personal);

    ui::TableView& table() { return *m_table; }

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }

private:
    int workCount() const { return m_work ? int(m_work->size()) : 0; }
    int personalCount() const { return m_personal ? int(m_personal->size()) : 0; }

    std::shared_ptr<ui::TableView> m_table;
    // Shared with the profile record, not copied.
    std::shared_ptr<const std::vector<std::string>> m_work;
    std::shared_ptr<const std::vector<std::string>> m_personal;
};
