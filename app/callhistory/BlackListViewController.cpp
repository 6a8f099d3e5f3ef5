/*
 * Shows the blocked numbers in a table and keeps the shown array in step with the database. Each
 * appearance starts a worker read; its result comes back to the main loop, where a generation
 * number decides whether it replaces the array. A swipe deletes from the database first and then
 * from the array and the table. The back button leads to one of three places, depending on a
 * static flag and the installed contact area callbacks.
 */
#include "app/callhistory/BlackListViewController.h"

#include "app/callhistory/BlackListDataHandle.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"

#include <algorithm>

namespace {

BlackListViewController::ContactArea& contactArea()
{
    static BlackListViewController::ContactArea area;
    return area;
}

// One flag for all instances, so it can be set before the screen that reads it exists.
bool gFromCallHistory = false;

BlackListViewController::LoadHooks& loadHooks()
{
    static BlackListViewController::LoadHooks hooks;
    return hooks;
}

const ui::Color kSeparatorGrey = ui::Color::fromRGB255(220, 220, 220);

// The white strip behind a row's texts with its 1-point line at the bottom.
std::shared_ptr<ui::View> rowBackground(double width)
{
    auto strip = std::make_shared<ui::View>(ui::Rect(0, 0, width, BlackListViewController::kRowHeight));
    strip->setBackgroundColor(ui::Color::white());
    auto line = std::make_shared<ui::View>(ui::Rect(0, BlackListViewController::kRowHeight - 1, width, 1));
    line->setBackgroundColor(kSeparatorGrey);
    strip->addSubview(line);
    return strip;
}

} // namespace

void BlackListViewController::setContactArea(ContactArea area)
{
    contactArea() = std::move(area);
}

void BlackListViewController::setFromCallHistory(bool fromCallHistory)
{
    gFromCallHistory = fromCallHistory;
}

bool BlackListViewController::getFromCallHistory()
{
    return gFromCallHistory;
}

void BlackListViewController::setLoadHooksForTesting(LoadHooks hooks)
{
    loadHooks() = std::move(hooks);
}

BlackListViewController::~BlackListViewController()
{
    // The table was given plain pointers to this screen and is shared, so another holder may keep
    // it longer; clearing them stops it calling into a destroyed object.
    if (blackListTableView) {
        blackListTableView->setDataSource(nullptr);
        blackListTableView->setDelegate(nullptr);
    }
}

void BlackListViewController::loadView()
{
    // The base class goes first, because the view and the left button used below come from it.
    RootViewController::loadView();
    const ui::Rect screen = ui::Screen::main().bounds();
    const double statusBar = ui::Application::shared().statusBarFrame().height();
    // The table starts below the bar, and its height leaves out that bar, the status bar and the
    // 49-point tab bar, so the last row is not hidden behind the tabs.
    blackListTableView = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight - statusBar - kTabBarHeight),
        ui::TableViewStyle::Plain);
    blackListTableView->setBackgroundColor(ui::Color::clear());
    blackListTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    blackListTableView->setShowsVerticalScrollIndicator(false);
    blackListTableView->setAllowsSelection(false);
    blackListTableView->setScrollEnabled(true);
    blackListTableView->setDataSource(this);
    blackListTableView->setDelegate(this);
    view()->addSubview(blackListTableView);

    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString(kTitleKey));
}

void BlackListViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    reloadData();
}

void BlackListViewController::viewDidUnload()
{
    if (blackListTableView) {
        blackListTableView->setDataSource(nullptr);
        blackListTableView->setDelegate(nullptr);
    }
    // Only the table goes; the array stays and a later loadView builds a new table over it.
    blackListTableView.reset();
    RootViewController::viewDidUnload();
}

void BlackListViewController::reloadData()
{
    // The load remembers its own number. With loads 1 and 2 both running the member is 2, so load
    // 1 is dropped even if it comes back last.
    const std::uint64_t generation = ++m_generation;
    ++m_loadsUnderWay;
    // Taken here on the main thread and locked only in the completion, so a running load neither
    // keeps the screen alive nor touches one that is gone.
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    platform::RunLoop::main().runOnWorkerWithResult(
        [] {
            std::vector<std::string> list = BlackListDataHandle::getBlackListMembersWithPhoneNumbers();
            if (loadHooks().read)
                loadHooks().read(list);
            return list;
        },
        [screen, generation](std::vector<std::string> list) {
            if (loadHooks().handedOver)
                loadHooks().handedOver();
            // The weak pointer came from this very class in reloadData(), which makes the
            // unchecked downcast valid.
            if (auto alive = std::static_pointer_cast<BlackListViewController>(screen.lock()))
                alive->installList(generation, std::move(list));
        });
}

void BlackListViewController::installList(std::uint64_t generation, std::vector<std::string> list)
{
    // Counted down before the generation test, so a dropped load also leaves the count.
    --m_loadsUnderWay;
    // A newer load is on its way, or a delete happened after this read.
    if (generation != m_generation)
        return;
    blackListMutableArray = std::move(list);
    // The table may have been unloaded while the worker was reading; the array is still updated
    // for the next one.
    if (blackListTableView)
        blackListTableView->reloadData();
}

void BlackListViewController::leftBtnClick(ui::Button* sender)
{
    const ContactArea& area = contactArea();
    if (getFromCallHistory()) {
        if (area.hideRealTabBar)
            area.hideRealTabBar();
        if (area.selectItemIndex)
            area.selectItemIndex(kCallRecordsTab);
        // The flag works once: the first press selects the call records tab, and a later press
        // takes the ordinary way back unless the flag is set again.
        setFromCallHistory(false);
        return;
    }
    if (area.goBack)
        area.goBack();
    else
        RootViewController::leftBtnClick(sender);
}

int BlackListViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(blackListMutableArray.size());
}

std::shared_ptr<ui::TableViewCell> BlackListViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    // The fixed looks are set only when a cell is created; a reused cell arrives with another
    // row's number, so the texts below are written every time.
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kCellIdentifier);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        cell->setBackgroundColor(ui::Color::white());
        // Index 0 puts the strip behind the labels. Its width is the table's at creation and is
        // not updated here on reuse.
        cell->contentView().insertSubview(rowBackground(table.bounds().width()), 0);
    }
    const std::size_t row = static_cast<std::size_t>(path.row);
    cell->textLabel().setText(row < blackListMutableArray.size() ? blackListMutableArray[row] : std::string());
    if (ui::Label* detail = cell->detailTextLabel())
        detail->setText(kDetailText);
    return cell;
}

void BlackListViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& table,
                                                                           ui::TableViewCellEditingStyle style,
                                                                           const ui::IndexPath& path)
{
    // The array may have been replaced since the swipe began, so the row is checked against its
    // present size.
    if (style != ui::TableViewCellEditingStyle::Delete || path.row < 0
        || static_cast<std::size_t>(path.row) >= blackListMutableArray.size())
        return;
    // A copy, not a reference: std::erase below moves the elements while still comparing with this
    // value.
    const std::string number = blackListMutableArray[static_cast<std::size_t>(path.row)];
    // A row the file still holds stays on screen.
    if (!BlackListDataHandle::removeBlackListMemberWithPhoneNumber(number))
        return;
    // A load read before this delete would bring the number back.
    ++m_generation;
    // The file lost every row with this number; so does the table.
    std::vector<ui::IndexPath> gone;
    // Positions are collected before the erase, while they still match the rows on screen.
    // Deleting row 0 of A, B, A yields rows 0 and 2.
    for (std::size_t i = 0; i < blackListMutableArray.size(); ++i)
        if (blackListMutableArray[i] == number)
            gone.push_back(ui::IndexPath::forRow(static_cast<int>(i), path.section));
    // The array shrinks before the table is told, so a row count asked for during the deletion is
    // already the new one.
    std::erase(blackListMutableArray, number);
    table.deleteRowsAtIndexPaths(gone, ui::TableViewRowAnimation::Fade);
}

void registerBlackListScreen()
{
    ui::ScreenRegistry::registerClass<BlackListViewController>(BlackListViewController::kClassName);
}
