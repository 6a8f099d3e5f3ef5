// The frame of the team chat: set-up, lifecycle, rows from the message
// table, the data source, paging, the menu, notifications and text send.

#include "app/teams/TeamInfoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/ProjectTeamViewController.h"
#include "app/teams/TeamControls.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using Store = ProjectTeamDatabaseHandle;

constexpr int kTeamChatCode = 1013;

// The columns of a stored message row, in the store's order.
enum MessageColumn {
    // The values index a stored row directly, counting from 0, so kMsgId reads field 5. A column
    // added or moved in the store's query has to be added or moved here in the same place.
    kReceiveTime,
    kLocalReceiveTime,
    kActCode,
    kActContent,
    kActExtra,
    kMsgId,
    kMsgType,
    kMsgIsSelf,
    kMsgShowType,
    kFrom,
    kTextType,
    kImagePath,
    kImagePathL,
    kImageName,
};
constexpr const char* kToday = "今天";
constexpr const char* kYesterday = "昨天";
constexpr const char* kDayBefore = "前天";

// Text without leading digits gives 0, so an empty field matches neither 1 nor 2 in the
// comparisons below.
long long numberOfText(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// Days since 1970-01-01 of a Gregorian date; whole calendar days, whatever
// the length of the days between.
long long civilDays(long long y, long long m, long long d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at its very end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking 399 off a negative year makes the division round
    // down, which keeps the year within the era between 0 and 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0 and 1 January gives 306. For 1970-01-01 the
    // year becomes 1969, so the era is 4, the year within it 369 and the day of the era 135080;
    // 584388 + 135080 - 719468 is 0.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// "yyyy-MM-dd" as its fields; nothing for any other text.
std::optional<long long> dayNumberOf(const std::string& day)
{
    int y = 0;
    int m = 0;
    int d = 0;
    char tail = 0;
    // The extra %c catches trailing text: exactly three conversions mean that nothing followed the
    // day. The result is the single day number from civilDays, so two dates can be subtracted
    // directly.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-'
        || std::sscanf(day.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    return civilDays(y, m, d);
}

void replaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // An empty search text is found at each position and would keep the loop running. The search
    // resumes behind the inserted text, so a replacement that contains the searched text is not
    // replaced again.
    if (what.empty())
        return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}


const char* menuTitle(TeamInfoViewController::MenuEntry entry)
{
    using E = TeamInfoViewController::MenuEntry;
    switch (entry) {
    case E::ShowMembers:
        return "查看群成员";
    case E::ManageTeam:
        return "项目组管理";
    case E::ClearLog:
        return "清空日志";
    case E::ExitTeam:
        return "退出项目组";
    case E::Cancel:
        // Cancel has no title here because the action sheet is given its own localized cancel
        // title.
        break;
    }
    return "";
}

} // namespace

std::shared_ptr<TeamInfoViewController> TeamInfoViewController::initWithGroupIDGroupName(const std::string& groupId,
                                                                                         const std::string& groupName)
{
    // The screen has to be owned by a shared pointer, because self() relies on shared_from_this.
    // The views and the first rows are made later, in viewDidLoad.
    auto screen = std::make_shared<TeamInfoViewController>();
    screen->group_id = groupId;
    screen->group_name = groupName;
    return screen;
}

TeamInfoViewController::~TeamInfoViewController()
{
    // The notification center, picker, header and table all hold this screen as a bare pointer,
    // and some of them can outlive it. Each link is cut here so that no late call reaches a
    // destroyed screen.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (imagePC)
        imagePC->setDelegate(nullptr);
    // A value of 0 means that no delayed end of a pull is pending. The callback resets it when it
    // runs, so only a waiting timer is cancelled.
    if (m_pullTimer)
        platform::RunLoop::main().cancel(m_pullTimer);
    if (refreshHeaderView)
        refreshHeaderView->setDelegate(nullptr);
    if (tableV) {
        tableV->setDataSource(nullptr);
        tableV->setDelegate(nullptr);
    }
}

std::shared_ptr<TeamInfoViewController> TeamInfoViewController::self()
{
    // Works only while a shared pointer owns the screen, so it must not be called from the
    // constructor or destructor.
    return std::static_pointer_cast<TeamInfoViewController>(shared_from_this());
}

bool TeamInfoViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void TeamInfoViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    // Both the limit and the row cache start afresh with the view, before the first read of the
    // messages below uses them.
    Limitcount = kInitialLimit;
    m_msgViewCacne.clear();

    setNavigationTitle(group_name);
    // If the store has no row for the team, ower keeps its value for now. viewWillAppear looks the
    // team up again and closes the screen if it is missing.
    if (const auto rows = Store::selectGroupWithGroup_id(group_id); !rows.empty())
        ower = userInfoText(rows.front(), "owner");
    NSLOGEX("Ower = %s", ower.c_str());

    // All these observers are registered under this screen, so the one removeObserver call in the
    // destructor drops them together. Their callbacks capture a bare pointer and depend on that
    // call.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ProjectTeamAdapter::kGetGroupsAndMembersNotification,
                       [this](const platform::Notification&) { updateGroupsAndMembers(); });
    center.addObserver(this, Store::kRefreshGroupNotification,
                       [this](const platform::Notification& n) { refreshGroupDate(n); });
    center.addObserver(this, kDismissViewControllerNotification,
                       [this](const platform::Notification& n) { dismissViewController(n); });
    center.addObserver(this, ProjectTeamAdapter::kExitGroupNotification,
                       [this](const platform::Notification& n) { exitGroupNotification(n); });
    // The handler takes a pointer because this class also calls it directly with null after it has
    // changed a message itself.
    center.addObserver(this, Store::kRefreshChatMessagesNotification,
                       [this](const platform::Notification& n) { refreshChatMessagesNotification(&n); });
    center.addObserver(this, kMessage80Notification,
                       [this](const platform::Notification& n) { receiveThe80MessageNotification(n); });
    center.addObserver(this, ProjectTeamAdapter::kGroupChatNotification,
                       [this](const platform::Notification& n) { groupChatNotification(n); });
    center.addObserver(this, ProjectTeamAdapter::kSendImageNotification,
                       [this](const platform::Notification& n) { receiveImage(n); });
    center.addObserver(this, ui::Keyboard::kWillShowNotification,
                       [this](const platform::Notification& n) { keyboardWillShow(n); });
    center.addObserver(this, ui::Keyboard::kWillHideNotification,
                       [this](const platform::Notification& n) { keyboardWillHide(n); });

    navigationLeftButton->setHidden(false);
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });

    const ui::Size screen = ui::Screen::main().bounds().size;
    menuButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { screen.width - 45, 4, 36, 36 });
    menuButton->setBackgroundImage(SkinManager::getImageWithName("project_menu_button.png"), ui::Normal);
    menuButton->setBackgroundImage(SkinManager::getImageWithName("project_menu_button_down.png"), ui::Highlighted);
    menuButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightButtonAction(); });
    menuButton->setHidden(false);
    view()->addSubview(menuButton);

    // The rows are read before the table exists, so the table's first questions about count and
    // heights already find chatArray filled.
    selectMessagesFromDB();

    const double statusBar = ui::Application::shared().statusBarFrame().height();
    // Leaves 44 points above and 44 below, plus the status bar. On a screen 480 high with a
    // 20-point status bar the table is 372 high and ends at y 416.
    tableV = std::make_shared<ui::TableView>(ui::Rect { 0, 44, screen.width, screen.height - 88 - statusBar });
    tableV->setBackgroundColor(ui::Color::clear());
    tableV->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableV->setDataSource(this);
    tableV->setDelegate(this);
    view()->addSubview(tableV);
    tableV->reloadData();
    scrollToLastRow();

    if (!refreshHeaderView) {
        const double h = tableV->frame().height();
        // The header is as high as the table and lies directly above its content, at a negative y,
        // so it comes into view only when the table is pulled down past its top.
        refreshHeaderView = std::make_shared<EGORefreshTableHeaderView>(ui::Rect { 0, -h, screen.width, h });
        refreshHeaderView->setDelegate(this);
        tableV->addSubview(refreshHeaderView);
    }
    refreshHeaderView->refreshLastUpdatedDate();
    textInputBar();
    functionBar();
}

bool TeamInfoViewController::readTeamFromStore()
{
    // Goes through the stored groups until the id matches, then takes over name and owner. Without
    // a match it changes nothing and returns false, and the caller decides what that means.
    for (const auto& team : Store::selectAllGroups()) {
        if (userInfoText(team, "group_id") != group_id)
            continue;
        group_name = userInfoText(team, "group_name");
        setNavigationTitle(group_name);
        ower = userInfoText(team, "owner");
        return true;
    }
    return false;
}

void TeamInfoViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // The team may have been removed while another screen covered this one, so it is looked up at
    // each appearance and the chat closes if it is gone.
    if (!readTeamFromStore())
        groupIsInvalid();
}

void TeamInfoViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    // Sets the team's message count to "0" on the way out. With an empty id, which is what
    // groupIsInvalid leaves behind, nothing is written.
    if (!group_id.empty())
        Store::updateMessageCountWithGroup_idCountMessageFrom(group_id, "0", "", "");
}

void TeamInfoViewController::groupIsInvalid()
{
    // The id is cleared before the pop because popping leads to viewWillDisappear, which would
    // otherwise still write a count for a team that is no longer valid.
    group_id.clear();
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void TeamInfoViewController::leftButtonAction()
{
    platform::UserDefaults::standard().setObjectForKey(false, kCountFlagKey);
}

// Rows.

namespace {

// Today's day number in the device zone, for one load of rows.
std::optional<long long> todayNumber(double now)
{
    const auto today = platform::text::calendarDateOf(now);
    if (!today)
        return std::nullopt;
    return civilDays(today->year, today->month, today->day);
}

// Cuts the last three characters, the seconds, and then swaps the date for a word if it is recent.
// With today 2024-03-06, "2024-03-05 14:30:00" becomes "2024-03-05 14:30" and then kYesterday
// followed by " 14:30". Text shorter than a date, or one whose start does not parse, is returned
// with just the cut made.
std::string timeTextOnDay(const std::string& stored, std::optional<long long> today)
{
    std::string text = stored;
    if (text.size() >= 3)
        text.erase(text.size() - 3);
    if (text.size() < 10)
        return text;
    const std::string day = text.substr(0, 10);
    const auto then = dayNumberOf(day);
    if (!then || !today)
        return text;
    const long long days = *today - *then;
    // A difference of 0, and also a negative one from a date in the future, gives kToday; 1 and 2
    // have their own words. From 3 days on there is no word and the date stays.
    const char* word = days < 1 ? kToday : days == 1 ? kYesterday : days == 2 ? kDayBefore : nullptr;
    if (word)
        replaceAll(text, day, word);
    return text;
}

} // namespace

std::string TeamInfoViewController::timeTextOf(const std::string& stored, double now)
{
    return timeTextOnDay(stored, todayNumber(now));
}

void TeamInfoViewController::selectMessagesFromDB()
{
    // The list is rebuilt from the store on each call, always from offset 0 and up to Limitcount
    // messages. Views survive this through the cache, so mostly new or changed messages cost any
    // building. Callers must reload the table afterwards, since its rows follow chatArray.
    chatArray.clear();
    const auto today = todayNumber(platform::Clock::now());
    // Read as rows rather than dictionaries: every refresh reads a page.
    Store::Rows page = Store::selectMessageRowsWithGroup_idLimitOffset(group_id, Limitcount, 0);
    for (const Store::Row* row : Store::messagePageInOrder(page)) {
        const auto text = [row](MessageColumn column) -> const std::string& {
            // The lambda returns a reference, so a field missing from a short row needs an empty
            // string that outlives the call.
            static const std::string none;
            return static_cast<std::size_t>(column) < row->size() ? (*row)[column] : none;
        };
        // A cached record is used unchanged: nothing of it is made again.
        if (const auto cached = m_msgViewCacne.find(text(kMsgId)); cached != m_msgViewCacne.end()) {
            chatArray.push_back(cached->second);
            continue;
        }
        // The arguments do not follow the column order: the picture's name comes before its two
        // paths here, but after them in the enum.
        showMessageViewToTableWithAct_codeAct_contentAct_extraReceive_timeMsg_idMsg_typeMsg_is_selfMsg_show_typeFromTextTypeImageNameImagePathImagePath_l(
            text(kActCode), text(kActContent), text(kActExtra), timeTextOnDay(text(kLocalReceiveTime), today),
            text(kMsgId), text(kMsgType), text(kMsgIsSelf), text(kMsgShowType), text(kFrom), text(kTextType),
            text(kImageName), text(kImagePath), text(kImagePathL));
    }
}

void TeamInfoViewController::
    showMessageViewToTableWithAct_codeAct_contentAct_extraReceive_timeMsg_idMsg_typeMsg_is_selfMsg_show_typeFromTextTypeImageNameImagePathImagePath_l(
        const std::string&, const std::string& actContent, const std::string& actExtra, const std::string& receiveTime,
        const std::string& msgId, const std::string&, const std::string& msgIsSelf, const std::string& msgShowType,
        const std::string& from, const std::string& textType, const std::string& imageName,
        const std::string& imagePath, const std::string& imagePathL)
{
    const std::string& key = msgId;
    // The caller above has already looked in the cache. Looking again here keeps a direct call
    // with a known id from building a second view for the same message.
    if (const auto cached = m_msgViewCacne.find(key); !key.empty() && cached != m_msgViewCacne.end()) {
        chatArray.push_back(cached->second);
        return;
    }

    const bool own = msgIsSelf == "1";
    TeamChatRecord record;
    // Type 1 is a text and 2 a picture; any other value, including the 0 that comes from text
    // without digits, becomes a centred notice. For pictures the text type is passed as the fail
    // argument, so "2" shows the marker there too.
    switch (numberOfText(msgShowType)) {
    case 1:
        record = own ? theRightbubbleViewWithAct_contentReceive_timeFrom(actContent, receiveTime, from, textType)
                     : theLeftbubbleViewWithAct_contentReceive_timeFrom(actContent, receiveTime, from);
        break;
    case 2:
        record = own ? theRightImageViewWithPathDateFromFailNameMessage_idExtensionPath(
                           imagePath, receiveTime, from, textType, imageName, msgId, actExtra, imagePathL)
                     : theLeftImageViewWithPathDateFromFailNameMessage_idExtensionPath(
                           imagePath, receiveTime, from, textType, imageName, msgId, actExtra, imagePathL);
        break;
    default:
        record = theSecondbubbleViewWithAct_contentReceive_time(actContent, receiveTime);
        break;
    }
    // Picture rows already carry their id, so this concerns texts and notices. The id goes into a
    // copy that replaces the record, and since the views are held by shared pointers, both copies
    // refer to the same ones.
    if (record && record->message_id.empty() && !msgId.empty()) {
        // Text rows are named by their id too, so a failed one can be sent again.
        auto named = std::make_shared<TeamChatRow>(*record);
        named->message_id = msgId;
        record = std::move(named);
    }

    // Own ids shorter than the locally made ones could collide with another
    // message's: such rows are built each time.
    const bool cacheable = !key.empty() && (numberOfText(msgIsSelf) != 1 || key.size() >= kOwnIdLength);
    // A received message needs just a non-empty id, while an own one also needs at least
    // kOwnIdLength characters. The ids cut in sendButtonAction have that length and qualify. A
    // cached row keeps its state until its entry is erased, so code that changes a stored message
    // has to erase it.
    if (cacheable)
        m_msgViewCacne[key] = record;
    else
        NSLOGEX("%s", kEmptyCacheKeyLog);
    chatArray.push_back(std::move(record));
}

// Table.

int TeamInfoViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    NSLOGEX("self.chatArray count = %d", static_cast<int>(chatArray.size()));
    return static_cast<int>(chatArray.size());
}

double TeamInfoViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // An index out of range or a record without a view gets a plain height of 20. Otherwise 20
    // points are added to the row as a gap, so a notice 59 high takes 79.
    if (path.row < 0 || path.row >= static_cast<int>(chatArray.size()) || !chatArray[path.row]->chatView)
        return 20;
    return chatArray[path.row]->chatView->frame().height() + 20;
}

std::shared_ptr<ui::TableViewCell> TeamInfoViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                          const ui::IndexPath& path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell)
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, kCellIdentifier);
    ui::View& content = cell->contentView();
    // A reused cell still holds the view of the message it showed before. The loop walks a copy of
    // the list because each removal changes the cell's own list.
    for (const auto& sub : std::vector<std::shared_ptr<ui::View>>(content.subviews()))
        sub->removeFromSuperview();
    // The cell gets the record's own view, not a copy, so one record's view can be in only one
    // cell at a time.
    if (path.row >= 0 && path.row < static_cast<int>(chatArray.size()) && chatArray[path.row]->chatView)
        content.addSubview(chatArray[path.row]->chatView);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    content.setBackgroundColor(ui::Color::clear());
    return cell;
}

void TeamInfoViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& selected)
{
    path = selected;
}

bool TeamInfoViewController::tableAtEnd() const
{
    if (!tableV)
        return false;
    // The half point absorbs fractions in the layout: offset 628 plus height 372 counts as the end
    // of content 1000.4 high. Content shorter than the table also counts as at the end.
    return tableV->contentOffset().y + tableV->frame().height() >= tableV->contentSize().height - 0.5;
}

void TeamInfoViewController::scrollToLastRow()
{
    // With no rows the index would be -1, so an empty chat is left alone.
    if (tableV && !chatArray.empty())
        tableV->scrollToRowAtIndexPath({ 0, static_cast<int>(chatArray.size()) - 1 },
                                       ui::TableViewScrollPosition::Bottom, false);
}

void TeamInfoViewController::reloadRows()
{
    // The list has to be refreshed before reloadData, because the table asks for counts and views
    // from chatArray.
    selectMessagesFromDB();
    if (tableV)
        tableV->reloadData();
}

// Paging.

void TeamInfoViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // The function panel reports here too; only the table pulls the header.
    if (refreshHeaderView && &scrollView == tableV.get())
        refreshHeaderView->egoRefreshScrollViewDidScroll(scrollView);
}

void TeamInfoViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool)
{
    if (refreshHeaderView && &scrollView == tableV.get())
        refreshHeaderView->egoRefreshScrollViewDidEndDragging(scrollView);
}

void TeamInfoViewController::egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&)
{
    // The larger page is read at once, but the table is reloaded and the header closed only after
    // kPullEndDelay, when the timer calls doneLoadingTableViewData.
    reloadTableViewDataSource();
    // The timer holds the screen weakly: it neither keeps a closed screen alive nor touches one
    // that is gone.
    std::weak_ptr<TeamInfoViewController> weak = self();
    m_pullTimer = platform::RunLoop::main().performAfterDelay(kPullEndDelay, [weak] {
        if (auto screen = weak.lock()) {
            screen->m_pullTimer = 0;
            screen->doneLoadingTableViewData();
        }
    });
}

bool TeamInfoViewController::egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&)
{
    return _reloading;
}

std::optional<platform::Date> TeamInfoViewController::egoRefreshTableHeaderDataSourceLastUpdated(
    EGORefreshTableHeaderView&)
{
    // Answers with the current time at each question; no time of the last load is stored.
    return platform::Date::now();
}

void TeamInfoViewController::reloadTableViewDataSource()
{
    NSLOGEX("开始加载数据。");
    _reloading = true;
    // A pull widens the page instead of moving it: the read starts at offset 0 again with a limit
    // larger by kPageStep, and rows already cached are taken over as they are.
    Limitcount += kPageStep;
    selectMessagesFromDB();
}

void TeamInfoViewController::doneLoadingTableViewData()
{
    NSLOGEX("数据加载完。");
    if (tableV)
        tableV->reloadData();
    // Cleared before the header is told, so that a question about loading during its closing step
    // gets the answer no.
    _reloading = false;
    if (refreshHeaderView && tableV)
        refreshHeaderView->egoRefreshScrollViewDataSourceDidFinishedLoading(*tableV);
}

// Menu, sheets and alerts.

std::vector<TeamInfoViewController::MenuEntry> TeamInfoViewController::menuEntries() const
{
    // This list gives the menu its titles and also gives the clicked index its meaning, so the
    // order here is the order on screen. Index 1 is ManageTeam when ower is "1" and ClearLog
    // otherwise. Cancel has to stay last, because its title is not among those passed to the
    // sheet.
    if (ower == "1")
        return { MenuEntry::ShowMembers, MenuEntry::ManageTeam, MenuEntry::ClearLog, MenuEntry::ExitTeam,
                 MenuEntry::Cancel };
    return { MenuEntry::ShowMembers, MenuEntry::ClearLog, MenuEntry::ExitTeam, MenuEntry::Cancel };
}

void TeamInfoViewController::rightButtonAction()
{
    NSLOGEX("Ower = %s", ower.c_str());
    std::vector<std::string> titles;
    for (MenuEntry entry : menuEntries())
        if (entry != MenuEntry::Cancel)
            titles.emplace_back(menuTitle(entry));
    auto sheet = std::make_shared<ui::ActionSheet>("", this, platform::Bundle::localizedString("CVCancel"), "",
                                                   std::move(titles));
    sheet->setTag(kMenuSheetTag);
    sheet->showInView(*view());
}

void TeamInfoViewController::clearLog()
{
    Store::deleteMessagesWithGroup_id(group_id);
    // The row cache is left as it is. selectMessagesFromDB uses an entry only when the store
    // returns its id, so deleted messages do not come back through it.
    chatArray.clear();
    if (tableV)
        tableV->reloadData();
}

void TeamInfoViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // All sheets of this screen report here and are told apart by tag. The four tagged cases offer
    // one action each, at index 0; a sheet with any other tag is read as the menu.
    switch (sheet.tag()) {
    case kSaveImageSheetTag:
        if (index == 0)
            savedPhotosAlbum();
        return;
    case kResendImageSheetTag:
        if (index == 0)
            resendImageSheetAction();
        return;
    case kRedownloadImageSheetTag:
        if (index == 0)
            redownloadImageSheetAction();
        return;
    case kResendTextSheetTag:
        if (index == 0)
            resendTextSheetAction();
        return;
    default:
        break;
    }
    const auto entries = menuEntries();
    // Keeps an index outside the list, such as a negative one, from reading past the entries.
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    switch (entries[index]) {
    case MenuEntry::ClearLog:
        clearLog();
        break;
    case MenuEntry::ExitTeam:
        exitGroupAction();
        break;
    case MenuEntry::ShowMembers:
        showProjectMembers();
        break;
    case MenuEntry::ManageTeam:
        showTeamManageViewController();
        break;
    case MenuEntry::Cancel:
        break;
    }
}

void TeamInfoViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    // Button 1 names a new manager before leaving; every other button does
    // nothing.
    if (index == 1)
        showSuccessorScreen();
}

// Notifications.

void TeamInfoViewController::receiveThe80MessageNotification(const platform::Notification& notification)
{
    // The content is null when there is no message or it is of another kind. In that case, as for
    // an action that does not concern this team, the rows are simply read again.
    const auto message = userInfoObject<Messager>(notification.userInfo, "kMessageContent");
    const auto action = message ? std::dynamic_pointer_cast<MessagerContent80>(message->msg_content) : nullptr;
    if (action && action->act_code == kTeamChatCode && numberOfText(action->shortcut_id) == 1
        && action->act_extra == group_id) {
        groupIsInvalid();
        return;
    }
    reloadRows();
    if (!chatArray.empty() && tableAtEnd())
        scrollToLastRow();
}

void TeamInfoViewController::refreshChatMessagesNotification(const platform::Notification*)
{
    // Position and offset are taken before the reload, since the reload changes the content height
    // they are measured against. A reader at the end follows to the newest row, while one further
    // up stays where they were.
    const bool atEnd = tableAtEnd();
    const ui::Point offset = tableV ? tableV->contentOffset() : ui::Point {};
    reloadRows();
    if (!chatArray.empty() && atEnd)
        scrollToLastRow();
    else if (tableV)
        tableV->setContentOffset(offset);
}

void TeamInfoViewController::updateGroupsAndMembers()
{
    readTeamFromStore();
    reloadRows();
    // Goes to the last row wherever the table stood, unlike refreshChatMessagesNotification, which
    // keeps a position further up.
    scrollToLastRow();
}

void TeamInfoViewController::refreshGroupDate(const platform::Notification& notification)
{
    const auto name = notification.userInfo.find("group_name");
    if (name == notification.userInfo.end() || !name->second.isString())
        return;
    group_name = name->second.string();
    setNavigationTitle(group_name);
}

void TeamInfoViewController::dismissViewController(const platform::Notification&)
{
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void TeamInfoViewController::groupChatNotification(const platform::Notification& notification)
{
    // A result code of 0 means the text was taken, and the row already on screen needs no change.
    if (userInfoResultCode(notification.userInfo) == 0)
        return;
    teamcontrols::topToast(kSendFailedText);
    // The row of the failed text says so and offers a resend.
    const std::string msgId = userInfoText(notification.userInfo, "msg_id");
    if (msgId.empty())
        return;
    // All three steps are needed, in this order: the flag goes into the store, the cached row with
    // its hidden marker is dropped, and the refresh then builds a new row that reads "2" and shows
    // the marker. Without the erase the old view would be used again.
    Store::updateMessagesWithMsg_idFailFlag(msgId, "2");
    m_msgViewCacne.erase(msgId);
    refreshChatMessagesNotification(nullptr);
}

// Text send.

void TeamInfoViewController::sendText(const std::string& text, const std::string& msgId)
{
    IProjectTeam::sendChatRequestStruck request;
    request.group_id = group_id;
    // Passed raw: the request's form encodes it once.
    request.note_content = text;
    // The id goes along with the request so that a failed answer can name its message, which
    // groupChatNotification reads as msg_id.
    ProjectTeamAdapter::sharedProjectTeamAdapter()->groupSendChat(request, msgId);
}

void TeamInfoViewController::sendButtonAction()
{
    const std::string typed = textView ? textView->text() : std::string();
    std::string left = typed;
    // Newlines and spaces are removed from a copy, just to see whether anything else was typed.
    // What is sent and stored is the text as typed, with its blanks.
    left.erase(std::remove_if(left.begin(), left.end(), [](char c) { return c == '\n' || c == ' '; }), left.end());
    if (left.empty()) {
        teamcontrols::topToast(kNothingTypedText);
        return;
    }
    // Made as the table would make it, so that the answer can name the row.
    const std::string msgId = Utility::generateUuidString().substr(0, kOwnIdLength);
    sendText(typed, msgId);

    const double now = platform::Clock::now();
    char seconds[64];
    // Writes the time as seconds with six decimals, 1700000000 as "1700000000.000000". snprintf
    // cuts at the buffer's size, so a larger number cannot run past it.
    std::snprintf(seconds, sizeof seconds, "%lf", now);
    // The two "1" values mark the message as own and as text, which leads to a right-hand bubble.
    // The text type is empty, so the row starts without its fail marker.
    Store::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "", typed, "", seconds, Utility::stringFromDateFormat(now, "yyyy-MM-dd HH:mm:ss"), msgId, "", "1", "1", group_id,
        Utility::getSelfName(), "", "", "", "");
    refreshChatMessagesNotification(nullptr);
    // The refresh keeps the position of a reader further up, so this extra step is what brings the
    // text just sent into view.
    scrollToLastRow();
    if (textView)
        textView->setText("");
}

std::optional<ui::IndexPath> TeamInfoViewController::rowOfView(const ui::View* view) const
{
    // Climbs from the touched view through its parents until one of them is a record's row view,
    // so a tap on a marker deep inside the row still finds it. A null view, or a row no longer in
    // chatArray, gives no result.
    for (const ui::View* v = view; v; v = v->superview())
        for (std::size_t i = 0; i < chatArray.size(); ++i)
            if (chatArray[i]->chatView.get() == v)
                return ui::IndexPath { 0, static_cast<int>(i) };
    return std::nullopt;
}

void TeamInfoViewController::resendText(ui::GestureRecognizer& recognizer)
{
    // Only the row's position is kept while the sheet is open; resendTextSheetAction turns it back
    // into a record once the answer comes.
    resendTextIndexPath = rowOfView(recognizer.view());
    if (!resendTextIndexPath)
        return;
    auto sheet = std::make_shared<ui::ActionSheet>("", this, platform::Bundle::localizedString("CVCancel"), "",
                                                   std::vector<std::string> { kResendText });
    sheet->setTag(kResendTextSheetTag);
    sheet->showInView(*view());
}

void TeamInfoViewController::resendTextSheetAction()
{
    // The list can be rebuilt while the sheet is open, so the stored position is checked against
    // its present length.
    if (!resendTextIndexPath || resendTextIndexPath->row < 0
        || resendTextIndexPath->row >= static_cast<int>(chatArray.size()))
        return;
    // Copies the shared pointer instead of keeping a reference into chatArray, which the refresh
    // below clears.
    const TeamChatRecord record = chatArray[resendTextIndexPath->row];
    resendTextIndexPath.reset();
    if (record->message_id.empty())
        return;
    // The flag is cleared and the cached row dropped so that the refresh builds the row without
    // its marker. The text goes out under the same id, so another failure marks this row again and
    // no second one is added.
    Store::updateMessagesWithMsg_idFailFlag(record->message_id, "");
    m_msgViewCacne.erase(record->message_id);
    sendText(record->chatText, record->message_id);
    refreshChatMessagesNotification(nullptr);
}

void registerTeamChatScreen()
{
    ui::ScreenRegistry::registerClass<TeamInfoViewController>(TeamInfoViewController::kClassName);
    // The factory lets the team list open a chat without depending on this class. It has to be set
    // before the list first tries to open one.
    ProjectTeamViewController::setTeamChatFactory([](const std::string& groupId, const std::string& groupName) {
        return std::static_pointer_cast<ui::ViewController>(
            TeamInfoViewController::initWithGroupIDGroupName(groupId, groupName));
    });
}
