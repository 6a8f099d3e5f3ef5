/*
 * Runs the announcements list: loading, filtering, opening and deleting. fetch only sends the
 * request; the answer comes back as a notification, after which getAnnouncementList lets
 * handleData reread the store, split it by read state and copy the chosen list into
 * mArrayDataList. The table callbacks work from mArrayDataList alone, so a change to it must be
 * followed by reloadData. _bFromMainVC carries the fact that an announcement was opened across the
 * disappear and appear calls, so that coming back keeps the filter.
 */
#include "app/notify/AnnouncementsViewController.h"

#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementCell.h"
#include "app/notify/AnnouncementDetailVC.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/AnnouncementsWebVC.h"
#include "app/notify/CommonResourceShareViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kCellIdentifier = "AnnouncementCell";
constexpr double kToastDuration = 1.5;

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

// A result code read strictly: a number, or a text that is a whole integer.
// Anything else (absent, empty, "x1") is no code at all.
std::optional<long long> resultCode(const platform::Dictionary& info)
{
    const auto found = info.find("result_code");
    if (found == info.end())
        return std::nullopt;
    if (found->second.isNumber())
        return found->second.integerValue();
    if (!found->second.isString())
        return std::nullopt;
    const std::string& text = found->second.string();
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would reject a good number.
    errno = 0;
    const long long code = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be used up: "12" gives 12, while "12x" stops at the x and gives no code.
    if (errno != 0 || end != text.c_str() + text.size())
        return std::nullopt;
    return code;
}

// The screens that count as the announcement's own page.
bool isAnnouncementPage(const ui::ViewController* screen)
{
    // A null screen fails both casts and so counts as some other screen.
    return dynamic_cast<const AnnouncementsWebVC*>(screen) || dynamic_cast<const AnnouncementDetailVC*>(screen);
}

} // namespace

void AnnouncementsViewController::setEnvironment(Environment environment)
{
    AnnouncementsViewController::environment() = std::move(environment);
}

AnnouncementsViewController::Environment& AnnouncementsViewController::environment()
{
    // Made on first use and shared by all instances of the screen; both hooks are empty until
    // setEnvironment fills them.
    static Environment environment;
    return environment;
}

AnnouncementsViewController::AnnouncementsViewController()
{
    // Observing starts with construction, so an answer can arrive before the view is loaded;
    // getAnnouncementList and handleData check for that. The callback holds a plain this, which
    // the destructor must unregister.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementAdapter::kAnnouncementNotification,
        [this](const platform::Notification& notification) { getAnnouncementList(notification); });
}

AnnouncementsViewController::~AnnouncementsViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The table and the header are shared objects that may outlive the controller, so their links
    // back to it are cut. Both are null when loadView never ran.
    if (_announcementTable) {
        _announcementTable->setDataSource(nullptr);
        _announcementTable->setDelegate(nullptr);
    }
    if (refreshHeaderView)
        refreshHeaderView->setDelegate(nullptr);
}

void AnnouncementsViewController::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(localized("CVCorporateAnnouncements"));
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle(kFilterTitle);
    // The button belongs to this controller, so a strong pointer in its callback would keep the
    // controller alive for good. The weak one does nothing once the controller is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationRightButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::static_pointer_cast<AnnouncementsViewController>(weak.lock()))
            self->chooseAnnouncementType();
    });

    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    _announcementTable = std::make_shared<ui::TableView>(
        ui::Rect { 0, kBarHeight, width, screen.height() - 64 }, ui::TableViewStyle::Plain);
    _announcementTable->setBackgroundColor(ui::Color::clear());
    _announcementTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    _announcementTable->setRowHeight(AnnouncementCell::kRowHeight);
    _announcementTable->setDataSource(this);
    _announcementTable->setDelegate(this);
    view()->addSubview(_announcementTable);

    const double headerHeight = _announcementTable->frame().height();
    // Placed just above the first row and as high as the table, so it shows only when the list is
    // pulled down. On a screen 480 high the table is 416 high and the header runs from -416 to 0.
    refreshHeaderView = std::make_shared<EGORefreshTableHeaderView>(ui::Rect { 0, -headerHeight, width, headerHeight });
    refreshHeaderView->setDelegate(this);
    _announcementTable->addSubview(refreshHeaderView);
    refreshHeaderView->refreshLastUpdatedDate();

    _noteLabel = std::make_shared<ui::Label>(ui::Rect {});
    _noteLabel->setHidden(true);
    _noteLabel->setTextColor(ui::Color::gray());
    _noteLabel->setFont(ui::Font::system(16));
    _noteLabel->setTextAlignment(ui::TextAlignment::Center);
    _noteLabel->setBackgroundColor(ui::Color::clear());
    view()->addSubview(_noteLabel);
}

void AnnouncementsViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    if (AnnouncementsDataHandle::getAllAnnouncement().empty())
        fetch();
}

void AnnouncementsViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // Back from an announcement's page: keep the filter, ask nothing.
    if (!_bFromMainVC) {
        // Arriving from elsewhere starts again with the full list. The answer to this request
        // comes later, through the notification.
        _echooseType = All;
        fetch();
    }
    // Needed on the way back too: openBroadcast changes the read flag in the store only, and this
    // rereads it. Meanwhile the stored rows are shown without waiting for the server.
    handleData();
}

void AnnouncementsViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    ui::NavigationController* navigation = navigationController();
    // Relies on the pushed page already being on top at this point. Leaving for any other screen,
    // or out of the navigation stack, clears the flag, so the next appearance resets the filter
    // and fetches.
    if (!navigation || !isAnnouncementPage(navigation->topViewController()))
        _bFromMainVC = false;
}

void AnnouncementsViewController::fetch()
{
    if (environment().getBroadcast)
        environment().getBroadcast();
}

void AnnouncementsViewController::showNote(const std::string& text)
{
    // An empty text is the way to hide the note.
    if (text.empty()) {
        _noteLabel->setFrame({});
        _noteLabel->setHidden(true);
        return;
    }
    _noteLabel->setFrame({ 0, 150, ui::Screen::main().bounds().width(), 30 });
    _noteLabel->setText(text);
    _noteLabel->setHidden(false);
}

void AnnouncementsViewController::handleData()
{
    _mArrayAllDataList = AnnouncementsDataHandle::getAllAnnouncement();
    _mArrayReadDataList.clear();
    _mArrayUnReadDataList.clear();
    // The lists share the same model objects, and each keeps the store's newest-first order.
    for (const auto& broadcast : _mArrayAllDataList)
        (broadcast->bHaveRead ? _mArrayReadDataList : _mArrayUnReadDataList).push_back(broadcast);

    const char* emptyNote = "暂无公告";
    const std::vector<std::shared_ptr<BroadcastModel>>* picked = &_mArrayAllDataList;
    if (_echooseType == Read) {
        picked = &_mArrayReadDataList;
        emptyNote = "暂无已读公告";
    } else if (_echooseType == UnRead) {
        picked = &_mArrayUnReadDataList;
        emptyNote = "暂无未读公告";
    }
    // Before loadView there is no table or note to update; viewWillAppear calls this again once
    // they exist.
    if (!isViewLoaded())
        return;
    showNote(picked->empty() ? emptyNote : "");
    // A copy, so a confirmed delete can erase from the shown list without touching the list it was
    // picked from.
    mArrayDataList = *picked;
    _announcementTable->reloadData();
}

bool AnnouncementsViewController::handNetErrorCodeErrorMsg(const std::optional<std::string>& code,
                                                           const std::optional<std::string>& message)
{
    if (!code || *code == "0")
        return false;
    // The message "timeout" is shown as "公告-timeout"; a missing or empty one falls back to the
    // general network text.
    const std::string text = message && !message->empty() ? "公告-" + *message : localized("CVNET_ERROR_MESSAGE");
    Utility::showToast({ text, Utility::Toast::Edge::Bottom, 60, kToastDuration });
    return true;
}

void AnnouncementsViewController::getAnnouncementList(const platform::Notification& notification)
{
    // Cleared before the header is told, since egoRefreshTableHeaderDataSourceIsLoading answers
    // from this flag, and before the error checks, so a failed answer ends the pull as well.
    _bReloading = false;
    if (refreshHeaderView && _announcementTable)
        refreshHeaderView->egoRefreshScrollViewDataSourceDidFinishedLoading(*_announcementTable);

    const platform::Dictionary& info = notification.userInfo;
    if (handNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "strErrorMsg")))
        return;
    const std::optional<long long> code = resultCode(info);
    // An empty optional also differs from 0, so a missing or unreadable code is treated as a
    // failure. Only 0 or "0" goes on to the list.
    if (code != 0) {
        const std::string desc = userInfoText(info, "desc");
        Utility::showToast(
            { desc.empty() ? "公告获取失败" : "公告-" + desc, Utility::Toast::Edge::Top, 70, kToastDuration });
        return;
    }
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->setAnnouncementPopNum();
    handleData();
}

void AnnouncementsViewController::chooseAnnouncementType()
{
    // The button order fixes the indexes that actionSheetClickedButtonAtIndex reads: 未读 is 0, 已读
    // is 1 and 全部 is 2.
    auto sheet = std::make_shared<ui::ActionSheet>(std::string(), this, localized("CVCancel"), localized("未读"),
                                                   std::vector<std::string> { localized("已读"), localized("全部") });
    sheet->showInView(*view());
}

void AnnouncementsViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index)
{
    switch (index) {
    case 0:
        _echooseType = UnRead;
        break;
    case 1:
        _echooseType = Read;
        break;
    case 2:
        _echooseType = All;
        break;
    // Any other index, cancel included, keeps the filter; the list is still reread below.
    default:
        break;
    }
    handleData();
}

int AnnouncementsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(mArrayDataList.size());
}

std::shared_ptr<ui::TableViewCell> AnnouncementsViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    // The cast gives null both when no cell is waiting and when the waiting one is of another
    // type; a new cell is made in either case.
    auto cell = std::dynamic_pointer_cast<AnnouncementCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell)
        cell = std::make_shared<AnnouncementCell>(kCellIdentifier, ui::Screen::main().bounds().width());
    // A row beyond the list gets a cell that is not filled in, instead of a read past the end.
    if (path.row >= 0 && path.row < static_cast<int>(mArrayDataList.size()))
        cell->showBroadcast(*mArrayDataList[static_cast<std::size_t>(path.row)]);
    return cell;
}

double AnnouncementsViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    return AnnouncementCell::kRowHeight;
}

void AnnouncementsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.row < 0 || path.row >= static_cast<int>(mArrayDataList.size()))
        return;
    openBroadcast(mArrayDataList[static_cast<std::size_t>(path.row)]);
}

void AnnouncementsViewController::openBroadcast(const std::shared_ptr<BroadcastModel>& broadcast)
{
    // The hook returns nothing, so opening goes on whatever the check finds.
    if (environment().verifyToken)
        environment().verifyToken();
    // Set before the push, because the push leads to viewWillDisappear, which keeps the flag only
    // for an announcement's page.
    _bFromMainVC = true;
    // Only a row still in the store is marked. The model in hand keeps its old flag until
    // handleData loads new ones.
    if (!broadcast->bHaveRead && AnnouncementsDataHandle::isExistAnnouncements(broadcast->strBroadID))
        AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag(broadcast->strBroadID, true);

    ui::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // Without a page address only "&version=2&token=…" would be left, which
    // loads nothing: such an announcement is shown natively.
    if (broadcast->strBroadHref.empty()) {
        auto detail = std::make_shared<AnnouncementDetailVC>();
        // Must be set before the push, as the page reads it in viewWillAppear.
        detail->broadCast = broadcast;
        navigation->pushViewController(detail, true);
        return;
    }
    auto page = std::make_shared<AnnouncementsWebVC>();
    // The parameters are joined with "&", so the stored address must already have a query: one
    // ending in "?id=7" becomes "?id=7&version=2&token=…". Encoding keeps reserved characters in
    // the token from being read as separators.
    page->strURL = broadcast->strBroadHref + "&version=2&token=" + Utility::URLEncodedString(getToken());
    navigation->pushViewController(page, true);
}

void AnnouncementsViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                               ui::TableViewCellEditingStyle style,
                                                                               const ui::IndexPath& path)
{
    if (style != ui::TableViewCellEditingStyle::Delete)
        return;
    _ndeleteRow = path.row;
    // A fetch answer may rebuild the list while the alert is up: the delete
    // follows the announcement, not the row.
    _deleteBroadId.reset();
    // For a row outside the list the id stays empty, and confirming the alert then deletes
    // nothing.
    if (path.row >= 0 && path.row < static_cast<int>(mArrayDataList.size()) && mArrayDataList[path.row])
        _deleteBroadId = mArrayDataList[path.row]->strBroadID;
    // The CVOK button is given first, and alertViewClickedButtonAtIndex takes index 0 as the
    // confirmation.
    auto alert = std::make_shared<ui::AlertView>(localized("CVNote"), "确定删除此条公告?", this, localized("CVOK"),
                                                 std::vector<std::string> { localized("CVCancel") });
    alert->setTag(kDeleteAlertTag);
    alert->show();
}

void AnnouncementsViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() != kDeleteAlertTag || index != 0)
        return;
    // Taking the id out leaves nothing behind for a second callback to delete.
    const std::optional<std::string> broadId = std::exchange(_deleteBroadId, std::nullopt);
    _ndeleteRow = -1;
    if (!broadId)
        return;
    // Found by id because rows may have moved: if row 2 was swiped and one new announcement has
    // since come in on top, it is now row 3.
    const auto row = std::find_if(mArrayDataList.begin(), mArrayDataList.end(),
                                  [&](const auto& model) { return model && model->strBroadID == *broadId; });
    // Gone from the list since the swipe: nothing is deleted.
    if (row == mArrayDataList.end())
        return;
    // The store and the shown list change together, so the row does not return at the next reload.
    // The other lists are rebuilt by the next handleData.
    AnnouncementsDataHandle::removeAnnouncementWithid(*broadId);
    mArrayDataList.erase(row);
    _announcementTable->reloadData();
}

// The table has one delegate, this controller, so the header learns of scrolling only through this
// call and the one at the end of a drag.
void AnnouncementsViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (refreshHeaderView)
        refreshHeaderView->egoRefreshScrollViewDidScroll(scrollView);
}

void AnnouncementsViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool)
{
    if (refreshHeaderView)
        refreshHeaderView->egoRefreshScrollViewDidEndDragging(scrollView);
}

void AnnouncementsViewController::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&)
{
    // Stays set through the delay and the request, so the header is told that loading goes on;
    // getAnnouncementList clears it when an answer comes.
    _bReloading = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // If the controller is gone before the half second is over, no request is sent.
    platform::RunLoop::main().performAfterDelay(kPullFetchDelay, [weak] {
        if (auto self = std::static_pointer_cast<AnnouncementsViewController>(weak.lock()))
            self->fetch();
    });
}

std::optional<platform::Date> AnnouncementsViewController::egoRefreshTableHeaderDataSourceLastUpdated(
    EGORefreshTableHeaderView&)
{
    // Gives the moment of asking; no time of a finished fetch is kept.
    return platform::Date::now();
}

// Has to run before a screen is looked up under this name; it also registers the public resource
// screens.
void registerAnnouncementScreens()
{
    ui::ScreenRegistry::registerClass<AnnouncementsViewController>("AnnouncementsViewController");
    registerPublicResourceScreens();
}
