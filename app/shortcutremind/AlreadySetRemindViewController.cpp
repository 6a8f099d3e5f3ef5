/*
 * Shows the stored reminders as a table and keeps shortEventArray, which the row callbacks read,
 * in step with the local store. Loading or appearing starts again from the first page, and pulling
 * the footer starts a timer that appends the next one. Tapping a row looks up a factory in a
 * registry shared by the whole process, so editors have to be registered before a row can open.
 * Changes to shortEventArray must be followed by a table update, because row indexes are positions
 * in it.
 */
#include "app/shortcutremind/AlreadySetRemindViewController.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/AlreadySetTableCell.h"
#include "app/shortcutremind/SegmentContentView.h"
#include "platform/core/Clock.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

#include <map>

namespace {

// The editor names under which editorForRow searches the registry; a registration under another
// spelling is not found, and the row then opens nothing.
constexpr const char* kStyleOne = "ShortcutStyleOneViewController";
constexpr const char* kStyleTwo = "ShortcutStyleTwoViewController";

// Built on the first call, so an editor may register itself even while other static objects are
// still being initialized.
std::map<std::string, AlreadySetRemindViewController::EditorFactory>& editors()
{
    static std::map<std::string, AlreadySetRemindViewController::EditorFactory> map;
    return map;
}

// These types open the style-one editor and hand it only the time of day.
bool isRepeatingType(const std::string& type)
{
    return type == "起床闹钟" || type == "例会提醒" || type == "工作汇报";
}

// Icons of the types whose detail line is "<repeat> HH:mm".
std::string repeatingIcon(const std::string& type)
{
    if (type == "工作汇报")
        return "remind_already_report.png";
    if (type == "例会提醒")
        return "remind_already_metting02.png";
    // Also the fallback: a type that matches no branch of the cell code gets the clock too.
    return "remind_already_clock.png";
}

} // namespace

// An empty name or an empty factory is ignored, so a factory found in the registry can be called
// without a further check.
void AlreadySetRemindViewController::registerEditor(std::string className, EditorFactory factory)
{
    if (!className.empty() && factory)
        editors()[std::move(className)] = std::move(factory);
}

void AlreadySetRemindViewController::unregisterEditor(const std::string& className)
{
    editors().erase(className);
}

// The list must be owned by a shared_ptr, as it is here: the page timer uses weak_from_this and
// opening an editor uses shared_from_this.
std::shared_ptr<AlreadySetRemindViewController> AlreadySetRemindViewController::initWithSuperController(
    ui::ViewController* superController)
{
    auto list = std::make_shared<AlreadySetRemindViewController>();
    list->superController = superController;
    return list;
}

AlreadySetRemindViewController::~AlreadySetRemindViewController()
{
    // An id of 0 means that no page is due.
    platform::RunLoop::main().cancel(m_pageTimer);
    // The table and the footer hold plain pointers to this object and are shared, so they could
    // outlive it; the links are cut here.
    if (infoTableView) {
        infoTableView->setDataSource(nullptr);
        infoTableView->setDelegate(nullptr);
    }
    if (aEGOPullRefreshTableHeaderView)
        aEGOPullRefreshTableHeaderView->setDelegate(nullptr);
}

void AlreadySetRemindViewController::loadView()
{
    setView(makeSegmentContentView());
}

void AlreadySetRemindViewController::viewDidLoad()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    image_View = std::make_shared<ui::ImageView>();
    image_View->setImage(SkinManager::getImageWithName("nil.png"));
    infoTableView = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), screen.height() - 112));
    infoTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    infoTableView->setBackgroundColor(ui::Color::clear());
    infoTableView->setDelegate(this);
    infoTableView->setDataSource(this);
    // The table has to be in the view before placeEmptyImage runs, since the image is inserted
    // beneath it.
    view()->addSubview(infoTableView);
    loadFirstPage();
    placeEmptyImage();
    infoTableView->reloadData();
}

// Returning to the screen picks up changes made in an editor, but drops the further pages: a list
// grown to 40 rows is back to at most 20.
void AlreadySetRemindViewController::viewWillAppear(bool)
{
    // There is no table before viewDidLoad or after viewDidUnload.
    if (!infoTableView)
        return;
    loadFirstPage();
    placeEmptyImage();
    infoTableView->reloadData();
}

void AlreadySetRemindViewController::viewDidUnload()
{
    // A page still due would fill a table that is gone.
    platform::RunLoop::main().cancel(m_pageTimer);
    m_pageTimer = 0;
    reloading = false;
    // The footer goes first, while the table it sits in still exists.
    removeRefreshView();
    infoTableView.reset();
    image_View.reset();
}

void AlreadySetRemindViewController::loadFirstPage()
{
    shortEventArray = ShortcutDataHandle::getShortcutListByCountLocation(kPageSize, 0);
}

// Shows or hides the image for an empty list according to shortEventArray as it is now, so callers
// that load rows should do so before the call.
void AlreadySetRemindViewController::placeEmptyImage()
{
    if (!image_View)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    // Centred across the screen: 320 points wide gives (320 - 220) / 2 = 50 on the left.
    image_View->setFrame({ (screen.width() - 220) / 2, (screen.height() - 44 - 49 - 16) / 2, 220, 16 });
    if (shortEventArray.empty()) {
        // The table's background is clear, so the image shows through from below. The superview
        // check keeps repeated calls from inserting it again.
        if (!image_View->superview() && infoTableView)
            view()->insertSubviewBelow(image_View, infoTableView.get());
    } else {
        image_View->removeFromSuperview();
    }
}

void AlreadySetRemindViewController::refreshData()
{
    placeEmptyImage();
    loadFirstPage();
    if (infoTableView)
        infoTableView->reloadData();
}

// Redraws the rows already held, without reading the store.
void AlreadySetRemindViewController::refreshTableData()
{
    placeEmptyImage();
    if (infoTableView)
        infoTableView->reloadData();
}

void AlreadySetRemindViewController::addRefreshView()
{
    if (!infoTableView)
        return;
    // Created once and then only moved, so calling this for each cell built adds no second footer.
    if (!aEGOPullRefreshTableHeaderView) {
        aEGOPullRefreshTableHeaderView = std::make_shared<EGOPullRefreshTableHeaderView>();
        aEGOPullRefreshTableHeaderView->setDelegate(this);
        infoTableView->addSubview(aEGOPullRefreshTableHeaderView);
    }
    const double width = infoTableView->bounds().width();
    // Sits at the end of the content, overlapping it by 2 points, and has to be placed again
    // whenever the rows change the content height.
    aEGOPullRefreshTableHeaderView->setFrame({ 0, infoTableView->contentSize().height - 2, width, 310 });
    aEGOPullRefreshTableHeaderView->refreshLastUpdatedDate();
}

void AlreadySetRemindViewController::removeRefreshView()
{
    if (!aEGOPullRefreshTableHeaderView)
        return;
    aEGOPullRefreshTableHeaderView->setDelegate(nullptr);
    aEGOPullRefreshTableHeaderView->removeFromSuperview();
    aEGOPullRefreshTableHeaderView.reset();
}

// The timer's target: ends the loading state and appends the next page.
void AlreadySetRemindViewController::reloadTableViewDataSource()
{
    m_pageTimer = 0;
    // Cleared before the table check, since a flag left set would block each later pull.
    reloading = false;
    if (!infoTableView)
        return;
    if (aEGOPullRefreshTableHeaderView)
        aEGOPullRefreshTableHeaderView->egoRefreshScrollViewDataSourceDidFinishedLoading(*infoTableView);
    // The number of rows held is the offset of the next page: with 20 loaded, this asks for up to
    // 20 more from position 20. The size is read once, before the loop starts appending.
    for (platform::Dictionary& row :
         ShortcutDataHandle::getShortcutListByCountLocation(kPageSize, int(shortEventArray.size())))
        shortEventArray.push_back(std::move(row));
    infoTableView->reloadData();
}

int AlreadySetRemindViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return int(shortEventArray.size());
}

std::shared_ptr<ui::TableViewCell> AlreadySetRemindViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<AlreadySetTableCell>(
        table.dequeueReusableCellWithIdentifier(AlreadySetTableCell::kReuseIdentifier));
    // Reached when there is no cell to reuse or when the reused one is of another class.
    if (!cell)
        cell = std::make_shared<AlreadySetTableCell>();
    // An index beyond the list gets a cell without new content rather than reading out of bounds.
    if (path.row < 0 || std::size_t(path.row) >= shortEventArray.size())
        return cell;
    const platform::Dictionary& row = shortEventArray[std::size_t(path.row)];

    cell->myTextLabel->setText(userInfoText(row, "title"));
    cell->myTextLabel->setFont(ui::Font::system(16));
    cell->myTextLabel->setTextAlignment(ui::TextAlignment::Left);
    // Set for each row because cells are reused; otherwise the lighter grey of a past meeting
    // would stay on the next reminder.
    cell->myTextLabel->setTextColor(ui::Color(0.2, 0.2, 0.2, 1));
    cell->myDetailTextLabel->setFont(ui::Font::system(14));
    cell->myDetailTextLabel->setTextAlignment(ui::TextAlignment::Left);
    cell->myDetailTextLabel->setTextColor(ui::Color::gray());
    cell->setBackgroundView(std::make_shared<ui::ImageView>(SkinManager::getImageWithName("list_bg.png")));
    cell->setSelectedBackgroundView(
        std::make_shared<ui::ImageView>(SkinManager::getImageWithName("list_click_on_bg.png")));

    const std::string type = userInfoText(row, "shortcut_remind_type");
    const std::string repeat = userInfoText(row, "repeat_condition");
    const std::optional<double> time = Utility::dateFromStringFormat(userInfoText(row, "remind_time"), kTimeFormat);
    // Gives an empty text when the stored time cannot be read, so the row still appears with its
    // title and icon.
    const auto shown = [&](const char* pattern) { return time ? Utility::stringFromDateFormat(*time, pattern) : ""; };
    std::string icon;
    std::string detail;
    if (type == "生日提醒") {
        icon = "remind_already_birthday.png";
        detail = repeat + " " + shown("MM月dd日 HH:mm");
    } else if (type == "会议提醒") {
        // An unreadable time counts as past.
        const bool ahead = time && *time > platform::Clock::now();
        icon = ahead ? "remind_already_metting.png" : "remind_expired_metting.png";
        if (!ahead)
            cell->myTextLabel->setTextColor(ui::Color(0.6, 0.6, 0.6, 1));
        detail = shown("MM月dd日,E HH:mm");
    } else {
        // A reminder at 09:30 shows its repeat text, a space and "09:30".
        icon = repeatingIcon(type);
        detail = repeat + " " + shown("HH:mm");
    }
    cell->myImageView->setImage(SkinManager::getImageWithName(icon));
    cell->myDetailTextLabel->setText(detail);
    // Status "0" shows the paused mark; any other status sets a null image, which clears a mark
    // left by the cell's previous row.
    cell->myAcceView->setImage(userInfoText(row, "remind_status") == "0"
                                   ? SkinManager::getImageWithName("remind_icon_closed_down.png")
                                   : nullptr);

    // The footer is wanted only when the rows fill the table. On a screen 480 points high the
    // table has 368: five rows take 325 and remove it, six take 390 and add it.
    const double visible = ui::Screen::main().bounds().height() - 112;
    if (double(shortEventArray.size()) * kRowHeight >= visible)
        addRefreshView();
    else
        removeRefreshView();
    return cell;
}

std::string AlreadySetRemindViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath&)
{
    return "删除";
}

void AlreadySetRemindViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    ui::TableView& table, ui::TableViewCellEditingStyle style, const ui::IndexPath& path)
{
    // A stale index (the rows were reloaded meanwhile) deletes nothing.
    if (style == ui::TableViewCellEditingStyle::Delete && path.row >= 0
        && std::size_t(path.row) < shortEventArray.size()) {
        // A copy, because the erase below destroys the element while its ids are needed
        // throughout.
        const platform::Dictionary row = shortEventArray[std::size_t(path.row)];
        ShortcutHandle::shareShortcutHandle()->deleteEvent(userInfoText(row, "shortcut_eventIdentifier"));
        IShortcutRemind::ShortcutRequestStruct request;
        request.shortcut_id = userInfoText(row, "shortcut_id");
        // Without an adapter the server request is skipped and the local removal still goes ahead.
        if (ShortcutRemindAdapter* adapter = ShortcutRemindAdapter::sharedShortcutRemindAdapter())
            adapter->shortcutDelete(request);
        ShortcutDataHandle::removeWithShortcut_uuid(userInfoText(row, "shortcut_uuid"));
        // The array shrinks before the table is told, so that the row count it asks for already
        // matches the deletion.
        shortEventArray.erase(shortEventArray.begin() + path.row);
        table.deleteRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::Fade);
        // Reading again lets the next stored reminder move up into the page; rows beyond the first
        // 20 are dropped until pulled in again.
        loadFirstPage();
    }
    // Runs for a refused index too, which brings a table with outdated rows back in line with the
    // array.
    refreshTableData();
}

// Chooses the editor by type and passes it the stored fields. The answer is null for an unknown
// type, for a meeting that is past or has an unreadable time, and for an editor nobody registered.
std::shared_ptr<ui::ViewController> AlreadySetRemindViewController::editorForRow(const platform::Dictionary& row)
{
    const std::string type = userInfoText(row, "shortcut_remind_type");
    const std::optional<double> time = Utility::dateFromStringFormat(userInfoText(row, "remind_time"), kTimeFormat);
    std::string className;
    std::string remindTime;
    if (isRepeatingType(type)) {
        className = kStyleOne;
        remindTime = time ? Utility::stringFromDateFormat(*time, "HH:mm") : "";
    } else if (type == "生日提醒" || (type == "会议提醒" && time && *time > platform::Clock::now())) {
        className = kStyleTwo;
        // Style two gets the date as well as the time; a birthday with an unreadable time still
        // opens, with an empty text.
        remindTime = time ? Utility::stringFromDateFormat(*time, kTimeFormat) : "";
    } else {
        return nullptr;
    }
    const auto factory = editors().find(className);
    if (factory == editors().end())
        return nullptr;
    // The order is fixed, as the editor can tell the three ids apart only by position: shortcut
    // id, uuid, calendar event.
    const std::vector<std::string> ids { userInfoText(row, "shortcut_id"), userInfoText(row, "shortcut_uuid"),
                                         userInfoText(row, "shortcut_eventIdentifier") };
    const ShortcutDataHandle::List recipients
        = ShortcutDataHandle::getShortcutInviteMembersWithShortcut_uuid(userInfoText(row, "shortcut_uuid"));
    // Copied: the factory may register more editors.
    const EditorFactory make = factory->second;
    // The payment date and the advance notice are passed as absent.
    return make(type, userInfoText(row, "title"), userInfoText(row, "desc_text"), remindTime,
                userInfoText(row, "repeat_condition"), std::nullopt, std::nullopt, userInfoText(row, "word"),
                userInfoText(row, "extra_info"), ids, recipients);
}

void AlreadySetRemindViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.row >= 0 && std::size_t(path.row) < shortEventArray.size()) {
        // Copied so that the row stays valid even if code run while opening the editor changes the
        // list.
        const platform::Dictionary row = shortEventArray[std::size_t(path.row)];
        auto screen = editorForRow(row);
        // A cast across to the second base class. It gives null when there is no screen or the
        // screen is not a StoredReminderEditor, and then nothing is pushed.
        auto* editor = dynamic_cast<StoredReminderEditor*>(screen.get());
        ui::NavigationController* navigation = superController ? superController->navigationController() : nullptr;
        if (editor && navigation) {
            // The mode and status are set before addAstateView, so the editor can already read
            // them when it shows its controls.
            editor->pageType = "update";
            editor->stateBtnstate = userInfoText(row, "remind_status");
            editor->addAstateView();
            // Held weakly by the editor, so an open editor does not keep the list alive.
            editor->alreadyController
                = std::static_pointer_cast<AlreadySetRemindViewController>(shared_from_this());
            navigation->pushViewController(screen, true);
        }
    }
    table.reloadData();
}

void AlreadySetRemindViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Scroll events reach the footer only through these two methods; a list too short for a footer
    // ignores them.
    if (aEGOPullRefreshTableHeaderView)
        aEGOPullRefreshTableHeaderView->egoRefreshScrollViewDidScroll(scrollView);
}

void AlreadySetRemindViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool)
{
    if (aEGOPullRefreshTableHeaderView)
        aEGOPullRefreshTableHeaderView->egoRefreshScrollViewDidEndDragging(scrollView);
}

// Starts loading the next page, which reloadTableViewDataSource completes after kPageDelay.
void AlreadySetRemindViewController::egoRefreshTableHeaderDidTriggerRefresh(EGOPullRefreshTableHeaderView&)
{
    // A second pull during the delay is ignored, so one page is not requested twice.
    if (reloading)
        return;
    reloading = true;
    // The timer holds only a weak reference: a list destroyed during the delay is not kept alive,
    // and the callback then does nothing.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    platform::RunLoop::main().cancel(m_pageTimer);
    m_pageTimer = platform::RunLoop::main().performAfterDelay(kPageDelay, [weak] {
        if (auto self = std::static_pointer_cast<AlreadySetRemindViewController>(weak.lock()))
            self->reloadTableViewDataSource();
    });
}

std::optional<platform::Date> AlreadySetRemindViewController::egoRefreshTableHeaderDataSourceLastUpdated(
    EGOPullRefreshTableHeaderView&)
{
    // Answers the moment of asking; no time of the last load is stored.
    return platform::Date::now();
}
