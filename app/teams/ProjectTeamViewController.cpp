/*
 * Keeps the list of the user's teams in step with the server by way of the local tables. A request
 * goes out, its answer comes back as a notification, syncTeams rewrites the stored teams and
 * members, and selectDateFromTable reads the table into allGroups and reloads the rows. Refresh
 * notices from elsewhere take the same last step, or start a new request. The row methods index
 * allGroups, so it is replaced as a whole just before the reload. Selecting a row clears that
 * team's unread count in the table and pushes the chat made by a factory that has to be set
 * beforehand.
 */
#include "app/teams/ProjectTeamViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/LoadingView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/AddGroupViewController.h"
#include "app/teams/MeetingInvitationViewController.h"
#include "app/teams/TeamInfoViewController.h"
#include "app/teams/TeamMemberScreens.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Team = platform::Dictionary;

// Holds counts up to 99. The wide frame below starts 4 points further left and ends 4 further
// right (33 to 65 against 37 to 61), so "99+" fits around the same centre.
const ui::Rect kSmallBadge { 37, 1, 24, 24 };
const ui::Rect kWideBadge { 33, 1, 32, 28 };
const ui::Color kGreyText { 0.6, 0.6, 0.6, 1 };

// Shared by all instances of the screen, and empty until setTeamChatFactory is called.
ProjectTeamViewController::TeamChatFactory s_teamChatFactory;

// Counts are stored as text. Text that does not start with a number gives 0, so an empty count
// behaves like zero.
long long integerOf(const std::string& text) { return std::atoll(text.c_str()); }

// Reads one field of a server record. A field that is not a string, a bare number for example,
// comes back as empty text and is not converted.
std::string textOf(const platform::Value& value, const char* key)
{
    const platform::Value& field = value[key];
    return field.isString() ? field.string() : std::string();
}

// The whole answer carries members' phones and mail: the log file only.
void logAnswer(const char* format, const platform::Dictionary& info)
{
    // The text is masked after the whole answer has been flattened, so the masking sees nested
    // member records too.
    RAVO_LOG_DEBUG_FILE_ONLY(format, logic::maskSecrets(platform::describe(platform::Value(info))).c_str());
}

} // namespace

void ProjectTeamViewController::setTeamChatFactory(TeamChatFactory factory)
{
    s_teamChatFactory = std::move(factory);
}

ProjectTeamViewController::~ProjectTeamViewController()
{
    // The observers registered in viewDidLoad capture this, so they must be gone before the object
    // is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (tableV) {
        // The table keeps this object as data source and delegate, and tableV is a shared pointer
        // that others may still hold. Unhooking both keeps a surviving table from calling into a
        // destroyed screen.
        tableV->setDataSource(nullptr);
        tableV->setDelegate(nullptr);
    }
}

bool ProjectTeamViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void ProjectTeamViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle(platform::Bundle::localizedString("CVGroup"));

    // The request goes out first; its answer comes on a later pass.
    getTeamAndTeamMembersRequestAction();

    // Two of these notices mean that the table has changed and lead to a fresh read. The
    // added-team notice leads to a new server request instead, and the adapter's notice carries
    // the answer to such a request.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, ProjectTeamAdapter::kGetGroupsAndMembersNotification,
                       [this](const platform::Notification& n) { getGroupsAndMembers(n); });
    center.addObserver(this, ProjectTeamDatabaseHandle::kRefreshGroupNotification,
                       [this](const platform::Notification& n) { refreshGroupDate(n); });
    center.addObserver(this, kDismissViewControllerNotification,
                       [this](const platform::Notification& n) { refreshGroupDate(n); });
    center.addObserver(this, ProjectTeamDatabaseHandle::kAddGroupRefreshNotification,
                       [this](const platform::Notification& n) { addGroupRefreshNotification(n); });

    navigationLeftButton->setHidden(false);
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    // The inherited right button gives way to rightButton, which selectDateFromTable shows or
    // hides with the state of the list.
    navigationRightButton->setHidden(true);

    const ui::Size screen = ui::Screen::main().bounds().size;
    // On a screen 320 wide the button spans 275 to 311, inside the 44-point strip above the table.
    rightButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { screen.width - 45, 4, 36, 36 });
    rightButton->setBackgroundImage(SkinManager::getImageWithName("project_team.png"), ui::Normal);
    rightButton->setBackgroundImage(SkinManager::getImageWithName("project_team_down.png"), ui::Highlighted);
    rightButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightButtonAction(); });
    rightButton->setHidden(false);
    view()->addSubview(rightButton);

    // Starts below the 44-point strip and ends 20 points short of the screen height: at 480 high
    // it runs from 44 to 460.
    tableV = std::make_shared<ui::TableView>(ui::Rect { 0, 44, screen.width, screen.height - 64 });
    tableV->setBackgroundColor(ui::Color::clear());
    tableV->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableV->setDataSource(this);
    tableV->setDelegate(this);
    view()->addSubview(tableV);

    // Called after the table is added, so that the empty-state picture and button lie above it.
    firstView();
}

// Builds the empty state, hidden at first; selectDateFromTable decides when it shows. Earlier
// copies are taken out of the view, so a repeated call does not stack a second set.
void ProjectTeamViewController::firstView()
{
    if (image_view)
        image_view->removeFromSuperview();
    if (createButton)
        createButton->removeFromSuperview();
    const double width = ui::Screen::main().bounds().size.width;
    // Both pieces are centred by their own width. At 320 wide the picture starts at 40.5 and the
    // button at 9, and the picture ends at 231, 19 points above the button.
    image_view = std::make_shared<ui::ImageView>(ui::Rect { (width - 239) / 2, 104, 239, 127 });
    image_view->setImage(SkinManager::getImageWithName("project_no.png"));
    image_view->setBackgroundColor(ui::Color::clear());
    image_view->setUserInteractionEnabled(true);
    image_view->setHidden(true);
    view()->addSubview(image_view);

    createButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { (width - 302) / 2, 250, 302, 51 });
    createButton->setTitle(kCreateText, ui::Normal);
    createButton->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    createButton->setBackgroundImage(SkinManager::getImageWithName("big_button.png"), ui::Normal);
    createButton->setBackgroundImage(SkinManager::getImageWithName("big_button_down.png"), ui::Highlighted);
    createButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { addGroupAction(); });
    createButton->setHidden(true);
    view()->addSubview(createButton);
}

// The one place where allGroups is filled and the list switches between rows and empty state. The
// null checks let it run before viewDidLoad has built all the views, since the observers are
// registered earlier than the views are made.
void ProjectTeamViewController::selectDateFromTable()
{
    allGroups = ProjectTeamDatabaseHandle::selectAllGroups();
    const bool hasTeams = !allGroups.empty();
    if (hasTeams)
        removeActivityIndicatorView();
    if (image_view)
        image_view->setHidden(hasTeams);
    if (createButton)
        createButton->setHidden(hasTeams);
    // The small add button and the large create button open the same screen, so just one of them
    // is visible at a time.
    if (rightButton)
        rightButton->setHidden(!hasTeams);
    // Reloading comes last, because the row count and the cells are taken from the new allGroups.
    if (tableV)
        tableV->reloadData();
}

void ProjectTeamViewController::getTeamAndTeamMembersRequestAction()
{
    // Leaving before the loading view goes up matters: without a request there would be no answer
    // to take it down.
    if (!checkNewWork(true))
        return;
    addActivityIndicatorView();
    ProjectTeamAdapter::sharedProjectTeamAdapter()->getGroupAndMember({});
}

// Handles the answer in two failure stages and one success path. Each path ends up showing the
// stored teams, and both failures leave the tables untouched, so the last good list stays visible.
void ProjectTeamViewController::getGroupsAndMembers(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    logAnswer("groupsDictionary = %s", info);
    removeActivityIndicatorView();

    // A missing errorCode counts as no error. This stage tells the user with the message that came
    // along, while a non-zero result code below falls back to the stored list without a toast.
    if (userInfoInt(info, "errorCode").value_or(0) != 0) {
        selectDateFromTable();
        Utility::Toast toast;
        toast.text = userInfoText(info, "errorMessage");
        Utility::showToast(toast);
        return;
    }
    if (userInfoResultCode(info) != 0) {
        selectDateFromTable();
        return;
    }
    const auto found = info.find("allGroup");
    // An answer without an "allGroup" array is treated as an empty list, which means that the user
    // belongs to no team and the stored ones are removed.
    syncTeams(found != info.end() && found->second.isArray() ? found->second.array() : platform::Array {});
    // The order is fixed: a team the user was just added to exists in the table only after the
    // sync, and the raised count shows only if the table is read afterwards.
    applyAddedTeamNotice();
    selectDateFromTable();
}

// Makes the tables match the answer. With A, B and C stored and A, C and D answered, A and C are
// updated, D is inserted and B is deleted. Team rows are updated in place because they hold the
// unread count and last message, which are not read from the answer.
void ProjectTeamViewController::syncTeams(const platform::Array& teams)
{
    using Store = ProjectTeamDatabaseHandle;
    // Members carry no local state here, so they are dropped for all teams at once and inserted
    // anew. That also removes people who have left a team.
    Store::deleteGroupMembers();
    for (const platform::Value& team : teams) {
        const std::string groupId = textOf(team, "group_id");
        const std::string groupName = textOf(team, "group_name");
        const std::string createUser = textOf(team, "create_user");
        const std::string createTime = textOf(team, "create_time");
        const std::string memberCount = textOf(team, "group_member_count");
        const std::string owner = textOf(team, "owner");

        const auto stored = Store::selectGroupWithGroup_id(groupId);
        if (!stored.empty()) {
            const Team& row = stored.front();
            // Writes happen only for values that differ. Owner and creator share one update, so a
            // change in either writes both.
            if (userInfoText(row, "group_name") != groupName)
                Store::updateGroupNameWithGroup_idGroup_name(groupId, groupName);
            if (userInfoText(row, "owner") != owner || userInfoText(row, "create_user") != createUser)
                Store::updateGroupOwerWithGroup_idGroup_owerCreate_user(groupId, owner, createUser);
            NSLOGEX("%s 群组已存在。", groupName.c_str());
        } else {
            // A team seen for the first time starts with count "0" and no last message, which
            // keeps its badge hidden until something raises the count.
            Store::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
                groupId, groupName, createUser, createTime, memberCount, owner, "0", "", "");
        }

        // A team without a member array keeps no member rows, as the old ones are already deleted,
        // and its row then shows a count of 0.
        const platform::Value& members = team["members"];
        if (!members.isArray())
            continue;
        // The odd spelling "wrok_state" is the key looked up in the answer. Correcting it on this
        // side alone would store an empty state.
        for (const platform::Value& member : members.array())
            Store::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
                groupId, textOf(member, "user_id"), textOf(member, "user_name"), textOf(member, "department"),
                textOf(member, "station"), textOf(member, "wrok_state"), textOf(member, "main_phone"),
                textOf(member, "email"), textOf(member, "id_code"));
    }

    // Runs after the inserts, so new teams are in this list as well and are kept because their ids
    // appear in the answer.
    for (const Team& row : Store::selectAllGroups()) {
        const std::string id = userInfoText(row, "group_id");
        const bool answered = std::any_of(teams.begin(), teams.end(),
                                          [&](const platform::Value& team) { return textOf(team, "group_id") == id; });
        if (!answered)
            Store::deleteGroupWithGroup_id(id);
    }
}

// A pushed notice that the user was added to a team raises that team's
// count once the team is stored, unless a chat is open.
void ProjectTeamViewController::applyAddedTeamNotice()
{
    auto& defaults = platform::UserDefaults::standard();
    if (!defaults.boolForKey(kIsAddGroupKey))
        return;
    const std::string groupId = defaults.stringForKey("group_id");
    // This flag is set when a row is selected. While it is set the unread count is left alone.
    if (!defaults.boolForKey(kCountFlagKey)) {
        const auto stored = ProjectTeamDatabaseHandle::selectGroupWithGroup_id(groupId);
        if (!stored.empty()) {
            // A stored "4" becomes "5", and an empty count becomes "1". The message text and
            // sender come from the same defaults as the group id.
            const long long count = integerOf(userInfoText(stored.front(), "message_count")) + 1;
            ProjectTeamDatabaseHandle::updateMessageCountWithGroup_idCountMessageFrom(
                groupId, std::to_string(count), defaults.stringForKey("content"), defaults.stringForKey("from"));
            platform::NotificationCenter::defaultCenter().post(ProjectTeamDatabaseHandle::kRefreshGroupNotification);
        }
    }
    // Cleared even if nothing was counted, so one notice raises a count at most once and later
    // answers do not repeat it.
    defaults.setObjectForKey(false, kIsAddGroupKey);
}

void ProjectTeamViewController::refreshGroupDate(const platform::Notification&)
{
    selectDateFromTable();
}

// Asks the server again, unlike refreshGroupDate, which is content with reading the table.
void ProjectTeamViewController::addGroupRefreshNotification(const platform::Notification&)
{
    getTeamAndTeamMembersRequestAction();
}

void ProjectTeamViewController::rightButtonAction()
{
    auto screen = AddGroupViewController::init();
    presentViewController(screen, true);
    // view() is called before textField is read, and the field gets the keyboard focus only if it
    // exists by then.
    screen->view();
    if (screen->textField)
        screen->textField->becomeFirstResponder();
}

void ProjectTeamViewController::addGroupAction()
{
    rightButtonAction();
}

void ProjectTeamViewController::leftButtonAction() { }

// loadingview doubles as the "waiting" flag. A second request while one is pending reuses the view
// on screen, and the first answer to arrive takes it down.
void ProjectTeamViewController::addActivityIndicatorView()
{
    if (loadingview)
        return;
    const ui::Size screen = ui::Screen::main().bounds().size;
    loadingview = LoadingView::initWithFrame({ 0, 44, screen.width, screen.height - 44 });
    view()->addSubview(loadingview);
}

void ProjectTeamViewController::removeActivityIndicatorView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    // Dropping the pointer is what allows the next request to show a loading view again.
    loadingview.reset();
}

// Rows.

int ProjectTeamViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(allGroups.size());
}

// Fixed parts are built once per cell and found again by tag; everything that depends on the team
// is set on each call, since a reused cell still shows its former row.
std::shared_ptr<ui::TableViewCell> ProjectTeamViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                             const ui::IndexPath& path)
{
    const double width = ui::Screen::main().bounds().size.width;
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        ui::View& content = cell->contentView();
        // A new cell may not have a width yet, in which case the screen width stands in.
        const double cellWidth = cell->frame().width() > 0 ? cell->frame().width() : width;
        auto background = std::make_shared<ui::View>(ui::Rect { 0, 0, cellWidth, 60 });
        background->setBackgroundColor(ui::Color::white());
        auto line = std::make_shared<ui::View>(ui::Rect { 0, 59, cellWidth, 1 });
        line->setBackgroundColor(ui::Color::lightGray());
        background->addSubview(line);
        content.addSubview(background);

        auto icon = std::make_shared<ui::ImageView>(ui::Rect { 10, 7.5, 45, 45 });
        icon->setImage(SkinManager::getImageWithName("project_team_icon.png"));
        icon->setBackgroundColor(ui::Color::clear());
        content.addSubview(icon);

        auto badge = std::make_shared<ui::Button>(ui::ButtonType::Custom, kSmallBadge);
        badge->setTag(kBadgeTag);
        badge->setBackgroundImage(SkinManager::getImageWithName("nav_shuzi_bg.png"), ui::Normal);
        badge->titleLabel().setFont(ui::Font::system(14));
        badge->setBackgroundColor(ui::Color::clear());
        // Taps on the badge are meant for the row beneath it.
        badge->setUserInteractionEnabled(false);
        // The badge hangs on the cell itself and the labels on its content view, so each lookup
        // below starts from the matching parent.
        cell->addSubview(badge);

        for (int tag : { kNameLabelTag, kCountLabelTag, kLastMessageLabelTag }) {
            auto label = std::make_shared<ui::Label>();
            label->setTag(tag);
            label->setNumberOfLines(0);
            label->setBackgroundColor(ui::Color::clear());
            content.addSubview(label);
        }

        auto arrow = std::make_shared<ui::ImageView>(ui::Rect { width - 40, 23, 15, 15 });
        arrow->setImage(SkinManager::getImageWithName("jt_icon.png"));
        content.addSubview(arrow);
    }
    // A row outside the current list gets a cell without team data instead of reading past the end
    // of allGroups.
    if (path.row < 0 || path.row >= static_cast<int>(allGroups.size()))
        return cell;
    const Team& team = allGroups[path.row];

    if (auto* badge = dynamic_cast<ui::Button*>(cell->viewWithTag(kBadgeTag))) {
        const std::string count = userInfoText(team, "message_count");
        badge->setHidden(count == "0");
        // 99 is shown as it is in the small frame; 100 and above become "99+" in the wide one. The
        // frame is set in both branches because a reused cell may have had the other.
        if (integerOf(count) > 99) {
            badge->setTitle("99+", ui::Normal);
            badge->setFrame(kWideBadge);
        } else {
            badge->setTitle(count, ui::Normal);
            badge->setFrame(kSmallBadge);
        }
    }

    const ui::Font font = ui::Font::system(16);
    double nameWidth = 0;
    if (auto* name = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kNameLabelTag))) {
        const std::string text = userInfoText(team, "group_name");
        // The name is measured within 140 points, and the result also places the count label: a
        // name 80 wide puts the count at 65 + 80 + 2 = 147.
        nameWidth = gfx::TextLayout::measure(text, font, { 140, 2000 }, gfx::LineBreakMode::WordWrap).width;
        name->setFont(font);
        name->setText(text);
        name->setFrame({ 65, 2, nameWidth, 30 });
    }
    if (auto* count = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kCountLabelTag))) {
        // The rows stored, not the server's "group_member_count".
        const int members = ProjectTeamDatabaseHandle::selectMemberCountWith(userInfoText(team, "group_id"));
        const std::string text = "( " + std::to_string(members) + " 人)";
        const double countWidth = gfx::TextLayout::measure(text, font, { 70, 2000 }, gfx::LineBreakMode::WordWrap).width;
        count->setFont(font);
        count->setTextColor(kGreyText);
        count->setText(text);
        count->setFrame({ 65 + nameWidth + 2, 2, countWidth, 30 });
    }
    if (auto* last = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kLastMessageLabelTag))) {
        last->setFrame({ 65, 30, 200, 30 });
        last->setTextColor(kGreyText);
        last->setText(userInfoText(team, "last_message"));
        // Undoes the hiding done when a row is selected, which a reused cell would otherwise carry
        // over to another team.
        last->setHidden(false);
    }
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
}

void ProjectTeamViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.row < 0 || path.row >= static_cast<int>(allGroups.size()))
        return;
    // Id and name are copied out first, so the rest does not depend on allGroups staying
    // unchanged.
    const std::string groupId = userInfoText(allGroups[path.row], "group_id");
    const std::string groupName = userInfoText(allGroups[path.row], "group_name");
    // The cell may be absent when the row is not on screen. Hiding its badge and message gives the
    // effect at once, as the list is not reloaded here and allGroups keeps the old count until the
    // next read.
    if (ui::TableViewCell* cell = table.cellForRowAtIndexPath(path)) {
        if (ui::View* badge = cell->viewWithTag(kBadgeTag))
            badge->setHidden(true);
        if (ui::View* last = cell->contentView().viewWithTag(kLastMessageLabelTag))
            last->setHidden(true);
    }
    // Resets the count and also empties the stored last message and its sender.
    ProjectTeamDatabaseHandle::updateMessageCountWithGroup_idCountMessageFrom(groupId, "0", "", "");
    // From here on applyAddedTeamNotice leaves counts alone. The flag is set even if no chat can
    // be opened below.
    platform::UserDefaults::standard().setObjectForKey(true, kCountFlagKey);
    if (!s_teamChatFactory)
        return;
    if (ui::NavigationController* navigation = navigationController())
        if (auto chat = s_teamChatFactory(groupId, groupName))
            navigation->pushViewController(std::move(chat), true);
}

// Must run before one of these screens is looked up by its class name. The chat and member screens
// are registered through their own functions.
void registerTeamScreens()
{
    ui::ScreenRegistry::registerClass<ProjectTeamViewController>(ProjectTeamViewController::kClassName);
    ui::ScreenRegistry::registerClass<AddGroupViewController>(AddGroupViewController::kClassName);
    ui::ScreenRegistry::registerClass<MeetingInvitationViewController>(MeetingInvitationViewController::kClassName);
    registerTeamChatScreen();
    registerMemberScreens();
}
