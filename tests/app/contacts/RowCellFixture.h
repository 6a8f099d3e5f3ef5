/*
 * Shows directory cells and manager cards in a real table, so that tests see them created, filled
 * and reused as a table does it. A test passes its rows to show(), which reloads and lays out the
 * table; the table then asks RowTable for heights and cells, and the variant of each row decides
 * which cell class is used and which call fills it. The cell that comes back belongs to the table
 * and may be filled again by the next show(). The application, popups, animations and toasts are
 * shared state, so they are reset before and after each test.
 */
#pragma once
// A window with one 320-point table whose rows are directory row cells or
// relationship cards, each row drawn as its case says, and what the offer
// shows: the sheet, the alert, the opened addresses, the composer, toasts.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/ContactShowTableViewCell.h"
#include "app/contacts/RelationshipTableViewCell.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rowcell_test {

// Decides the cell class, the reuse identifier, the height and the call that fills the cell.
enum class Variant { Standard, MemberSelection, RecipientSelection, Detail, Relationship };

struct Row {
    // Lets a test write a row in braces and leave out the trailing values. Relationship rows pass
    // a null item and set the manager; the other variants use the item and leave the manager null.
    Row(Variant variant, std::shared_ptr<ContactEntityData> item, bool selected = false,
        std::shared_ptr<ContactModel> manager = nullptr, bool notManager = false)
        : variant(variant), item(std::move(item)), selected(selected), manager(std::move(manager)), notManager(notManager)
    {
    }

    Variant variant { Variant::Standard };
    std::shared_ptr<ContactEntityData> item;
    bool selected { false };
    std::shared_ptr<ContactModel> manager; // Relationship rows
    bool notManager { false };
};

// A person (type 1 unless said) with the usual texts.
inline std::shared_ptr<ContactEntityData> entity(std::int32_t type, std::string name, OptionalText workState = {},
    OptionalText number = std::string("13800138000"), OptionalText department = std::string("研发部"),
    OptionalText station = std::string("工程师"))
{
    auto node = std::make_shared<ContactEntityData>();
    node->setType(type);
    // Must come before the name is moved from. Two entities with the same name also get the same
    // id.
    node->setContact_id("u-" + name);
    node->setName(std::move(name));
    node->setWork_state(std::move(workState));
    node->setMain_number(std::move(number));
    node->setDepartment(std::move(department));
    node->setStation(std::move(station));
    return node;
}

inline std::shared_ptr<ContactEntityData> phoneContact(std::string name, std::string organization)
{
    // Keeps the default number, department and station of entity(); the organization is found only
    // in the detail object.
    auto node = entity(ContactEntityData::DeviceContact, std::move(name));
    auto detail = std::make_shared<ContactLocationPersonData>();
    detail->setOrganization(std::move(organization));
    node->setDetail(detail);
    return node;
}

class RowTable : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    void loadView() override
    {
        ui::ViewController::loadView();
        // The table exists only once the view has been loaded, so `table` is null before the
        // screen is shown.
        table = std::make_shared<ui::TableView>(ui::Rect { 0, 0, 320, 460 });
        table->setDataSource(this);
        table->setDelegate(this);
        view()->addSubview(table);
    }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return int(rows.size()); }
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override
    {
        const Row& row = rows.at(std::size_t(path.row));
        // A card is 80 points high, a detail row has the height the cell class works out for its
        // item, and the rest share one fixed height.
        if (row.variant == Variant::Relationship)
            return 80;
        if (row.variant == Variant::Detail)
            return ContactShowTableViewCell::returnCellHight(row.item);
        return ContactShowTableViewCell::kRowHeight;
    }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
        const ui::IndexPath& path) override
    {
        const Row& row = rows.at(std::size_t(path.row));
        if (row.variant == Variant::Relationship) {
            // Null when there is no cell to reuse, and then a new one is made under the same
            // identifier, which lets a later reload find it.
            auto cell = std::dynamic_pointer_cast<RelationshipTableViewCell>(
                tableView.dequeueReusableCellWithIdentifier("card"));
            if (!cell)
                cell = RelationshipTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, "card");
            // Both values are set before the reload, which fills the card from them; a reused card
            // still holds those of its former row.
            cell->setNotManager(row.notManager);
            cell->setPerson(row.manager);
            cell->reloadCellData();
            return cell;
        }
        // Detail rows have cells of their own. The standard and the two selection variants share
        // "row", so a cell may pass from one to another, and each filling call has to undo what
        // the previous one left.
        const std::string identifier = row.variant == Variant::Detail ? "detail" : "row";
        auto cell = std::dynamic_pointer_cast<ContactShowTableViewCell>(
            tableView.dequeueReusableCellWithIdentifier(identifier));
        if (!cell)
            cell = ContactShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, identifier);
        // Set for every row, because a reused cell still carries the path of the row it showed
        // before.
        cell->setCellIndexPath(path);
        switch (row.variant) {
        case Variant::Standard:
            cell->reloadCellByItem(row.item);
            break;
        case Variant::MemberSelection:
            cell->reloadCellByItemSelected(row.item, row.selected);
            break;
        case Variant::RecipientSelection:
            cell->reloadCellByShotCutTeamItemSelected(row.item, row.selected);
            break;
        // Only Detail gets here, since Relationship rows have returned above.
        default:
            cell->reloadCellByItemForDetail(row.item);
            break;
        }
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override
    {
        // The rows are kept in the order they were selected, repeats included.
        selections.push_back(path.row);
    }

    std::shared_ptr<ui::TableView> table;
    // Read again at each callback of the table, so a change shows only after a reload.
    std::vector<Row> rows;
    std::vector<int> selections;
};

class RowCellFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // What an earlier test left in this shared state must be gone before the window and the
        // delegate are set up.
        ui::Application::shared().reset();
        ui::PopupPanel::reset();
        ui::Animation::reset();
        ui::Toast::reset();
        app = std::make_shared<apptest::RecordingAppDelegate>();
        window = std::make_shared<ui::Window>();
        app->setWindow(window);
        ui::Application::shared().setDelegate(app);
        screen = std::make_shared<RowTable>();
        // Comes last: showing the screen creates the table that show() relies on.
        ui::ScreenDriver::show(*window, screen);
    }
    void TearDown() override
    {
        ui::Toast::reset();
        ui::PopupPanel::reset();
        ui::Animation::reset();
        ui::Application::shared().reset();
    }

    // Shows `rows` and answers the cell of row `index`.
    template <class Cell = ContactShowTableViewCell>
    Cell& show(std::vector<Row> rows, int index = 0)
    {
        // The layout follows the reload directly, so that the cells exist by the time cellAt looks
        // for them.
        screen->rows = std::move(rows);
        screen->table->reloadData();
        screen->table->layoutIfNeeded();
        return cellAt<Cell>(index);
    }
    template <class Cell = ContactShowTableViewCell>
    Cell& cellAt(int index)
    {
        // Null if the row has no cell on screen and also if its cell is of another class: asking
        // for a card row without naming RelationshipTableViewCell throws as well. The exception
        // fails the test before a null cell can be used.
        auto* cell = dynamic_cast<Cell*>(screen->table->cellForRowAtIndexPath(ui::IndexPath::forRow(index, 0)));
        if (!cell)
            throw std::runtime_error("row " + std::to_string(index) + " is not shown");
        return *cell;
    }
    // The frame of `view` in its cell's content view.
    static ui::Rect frameOf(const ui::View& view) { return view.frame(); }

    // Kept by the fixture so that tests can read what the delegate recorded.
    std::shared_ptr<apptest::RecordingAppDelegate> app;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<RowTable> screen;
};

} // namespace rowcell_test
