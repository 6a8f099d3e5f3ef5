/*
 * Shows one filter group as a plain table and hands the chosen value back before closing. The type
 * given at creation picks a fixed group record; loading the view turns that record and the
 * matching store categories into one row list, which the table callbacks then read by index. Row 0
 * is held as text and the later rows as entities, so drawing and selection both treat it apart.
 * The type must be set before the view loads, because the rows are not rebuilt afterwards.
 */
#include "app/more/PublicNumberSelectConditionViewController.h"

#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/PublicResourceEntity.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr const char* kCellId = "ConditionCell";

struct Group {
    const char* title;
    const char* allValues;
    const char* storeGroupId; // nullptr: no rows beyond the first
};

// Types count from 1 and the array from 0, so type 2 gives groups[1], "类别"; types 0 and 4 give
// nullptr, which callers must check for.
const Group* groupOf(int type)
{
    static const Group groups[] = {
        { "地区", "所有地区", "1" },
        { "类别", "所有类别", "2" },
        { "来源", "所有来源", nullptr },
    };
    return type >= 1 && type <= 3 ? &groups[type - 1] : nullptr;
}

} // namespace

std::shared_ptr<PublicNumberSelectConditionViewController> PublicNumberSelectConditionViewController::initWithType(int type)
{
    auto screen = std::make_shared<PublicNumberSelectConditionViewController>();
    screen->m_type = type;
    return screen;
}

std::string PublicNumberSelectConditionViewController::titleOfType(int type)
{
    const Group* group = groupOf(type);
    return group ? group->title : "";
}

void PublicNumberSelectConditionViewController::loadView()
{
    RootViewController::loadView();
}

void PublicNumberSelectConditionViewController::viewDidLoad()
{
    // Emptied first so that loading the view again does not double the rows. An unknown type
    // leaves the list empty, without even the first row.
    dataArray.clear();
    if (const Group* group = groupOf(m_type)) {
        setNavigationTitle(group->title);
        dataArray.emplace_back(std::string(group->allValues));
        auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
        const auto& root = store ? store->publicResourceStruct() : nullptr;
        if (group->storeGroupId && root && root->detailArray()) {
            // Every matching group counts, in the store's order.
            for (const auto& child : *root->detailArray()) {
                auto storeGroup = std::dynamic_pointer_cast<PublicResourceEntity>(child);
                if (!storeGroup || storeGroup->resourceId() != group->storeGroupId || !storeGroup->detailArray())
                    continue;
                // Only entities get in, so each row after the first can be read back as one when
                // its cell is filled.
                for (const auto& category : *storeGroup->detailArray())
                    if (auto entity = std::dynamic_pointer_cast<PublicResourceEntity>(category))
                        dataArray.emplace_back(entity);
            }
        }
    }
    navigationLeftButton->setHidden(false);
    const ui::Rect screen = ui::Screen::main().bounds();
    // A visible status bar takes 20 points from the height, so the table ends at the bottom of the
    // view.
    const double statusBar = ui::Application::shared().isStatusBarHidden() ? 0 : 20;
    tableView = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight - statusBar), ui::TableViewStyle::Plain);
    tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView->setBackgroundColor(ui::Color::clear());
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    view()->addSubview(tableView);
}

int PublicNumberSelectConditionViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return int(dataArray.size());
}

double PublicNumberSelectConditionViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> PublicNumberSelectConditionViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellId);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellId);
    // A negative row would become a huge unsigned number, so the size checks below turn it away
    // along with rows past the end.
    const std::size_t row = std::size_t(path.row);
    ui::Label& label = cell->textLabel();
    label.setFont(ui::Font::system(16));
    label.setBackgroundColor(ui::Color::clear());
    if (row == 0) {
        label.setTextColor(ui::Color::gray());
        label.setText(row < dataArray.size() && dataArray[row].isString() ? dataArray[row].string() : std::string());
    } else {
        auto entity = row < dataArray.size() ? dataArray[row].objectAs<PublicResourceEntity>() : nullptr;
        label.setTextColor(ui::Color::black());
        label.setText(entity ? entity->resourceName() : std::string());
    }
    // One line per cell, however often it is filled.
    if (ui::View* old = cell->contentView().viewWithTag(kLineTag))
        old->removeFromSuperview();
    // The line takes the last point of the cell: y is 34 for a row height of 35.
    auto line = std::make_shared<ui::View>(ui::Rect(0, kRowHeight - 1, ui::Screen::main().bounds().width(), 1));
    line->setTag(kLineTag);
    line->setBackgroundColor(ui::Color::fromWhite(0.8, 0.6));
    cell->contentView().addSubview(line);
    return cell;
}

void PublicNumberSelectConditionViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    const std::size_t row = std::size_t(path.row);
    if (row >= dataArray.size())
        return;
    // The screen may go with the pop; keep it for the rest of this call.
    auto keep = shared_from_this();
    // The delegate is held as a plain pointer, so it must outlive this screen or be reset first.
    // It hears of the choice before the pop begins.
    if (m_delegate) {
        // The first row sends something other than the text it shows: for type 1 it reads "所有地区",
        // but the delegate gets "地区".
        if (row == 0)
            m_delegate->setThePublicNumberSelectCondition(platform::Value(titleOfType(m_type)));
        else
            m_delegate->setThePublicNumberSelectCondition(dataArray[row]);
    }
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
