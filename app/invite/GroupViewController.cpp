/*
 * Lists the user's contact groups with tick boxes, opens a group's member screen on a tap and
 * deletes groups by a swipe. One shared instance serves the whole picker, so other screens can ask
 * it to read its list again. The group table is the source of the rows: answers from the server
 * change the table, and selectGroupTable copies it into listArray and redraws. On the first load
 * with a network, the default groups are created one after another, each request waiting for the
 * answer to the one before. Ticked groups are kept as whole rows in selectArray, apart from the
 * list.
 */
#include "app/invite/GroupViewController.h"

#include "app/shell/SkinManager.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/InviteWaiting.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Created in this order; addGroup asks for the next one when the previous one has been answered.
const char* const kDefaultGroupNames[] = { "家人", "同事" };

// This reference keeps the screen alive between showings until attemptDealloc drops it.
std::shared_ptr<GroupViewController> s_sharedGroups;
// Supplied from outside through setGroupManageFactory, which spares this code the include of the
// member screen; while it is unset, a tap on a row does nothing.
GroupViewController::GroupScreenFactory s_groupManageFactory;

// Gives 0 for text that does not start with a number.
int groupInteger(const std::string& text)
{
    return std::atoi(text.c_str());
}

// Reads a text field of a server value; a field that is not a string comes back as empty text, so
// the callers need no type checks.
std::string groupText(const platform::Value& value, const char* key)
{
    const platform::Value& field = value[key];
    return field.isString() ? field.string() : std::string();
}

} // namespace

void GroupViewController::setGroupManageFactory(GroupScreenFactory factory)
{
    s_groupManageFactory = std::move(factory);
}

// Makes a new instance on each call and replaces the shared one. Code that wants the existing
// screen has to go through shareGroupViewController, which calls this just when there is none.
std::shared_ptr<GroupViewController> GroupViewController::init()
{
    s_sharedGroups = std::make_shared<GroupViewController>();
    return s_sharedGroups;
}

std::shared_ptr<GroupViewController> GroupViewController::shareGroupViewController()
{
    if (!s_sharedGroups)
        init();
    return s_sharedGroups;
}

// Gives up the shared reference only; the screen lives on while someone else holds it, and the
// next shareGroupViewController makes a fresh one.
void GroupViewController::attemptDealloc()
{
    s_sharedGroups.reset();
}

GroupViewController::~GroupViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (tableView) {
        // The table is a shared object that may outlive this screen, and it was given this as data
        // source and delegate.
        tableView->setDataSource(nullptr);
        tableView->setDelegate(nullptr);
    }
}

void GroupViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observers come before the requests further down, so that no answer can arrive unheard.
    // The one for created groups is added by createDefaultGroups when it is needed.
    center.addObserver(this, InviteAdapter::kDeleteGroupNotification,
                       [this](const platform::Notification& n) { deleteGroup(n); });
    center.addObserver(this, InviteAdapter::kGetGroupsAndMembersNotification,
                       [this](const platform::Notification& n) { getGroupsAndMembers(n); });
    center.addObserver(this, kBackButtonRefreshNotification,
                       [this](const platform::Notification& n) { backButtonRefresh(n); });

    const ui::Size screen = ui::Screen::main().bounds().size;
    auto white = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, screen.width, screen.height });
    white->setBackgroundColor(ui::Color::white());
    view()->addSubview(white);
    tableView = std::make_shared<ui::TableView>(ui::Rect { 0, 0, screen.width, screen.height - 112 });
    tableView->setBackgroundColor(ui::Color::clear());
    tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    tableView->setDataSource(this);
    tableView->setDelegate(this);
    view()->addSubview(tableView);

    loadingViewAction();
    // The stored groups are read before the network is asked: offline they are all the list has,
    // and getGroupsAndMembers compares the server's groups with them.
    listArray = InviteDataHandle::getGroups();

    if (!inviteNetworkIsOK())
        removeWaitingView();
    else if (!platform::UserDefaults::standard().boolForKey(kAddGroupKey))
        createDefaultGroups();

    if (inviteNetworkIsOK())
        InviteAdapter::sharedInviteAdapter()->groupListALL();
    else
        removeWaitingView();
}

// Default groups.

void GroupViewController::createDefaultGroups()
{
    // Registering twice would run addGroup twice for one answer, hence the flag.
    if (!m_observingAddGroup) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, InviteAdapter::kAddGroupNotification, [this](const platform::Notification& n) { addGroup(n); });
        m_observingAddGroup = true;
    }
    groupNames.assign(std::begin(kDefaultGroupNames), std::end(kDefaultGroupNames));
    sendFirstDefaultGroup();
    // Stored when the first request is out, without waiting for the answers, so a later load does
    // not start the series again.
    platform::UserDefaults::standard().setObjectForKey(true, kAddGroupKey);
}

// Needs at least one name in groupNames. The name stays at the front until addGroup handles the
// answer, which carries the id remembered here.
void GroupViewController::sendFirstDefaultGroup()
{
    IInvite::GroupUpdateRequestStruct request;
    request.group_name = groupNames.front();
    m_defaultGroupRequest = InviteAdapter::sharedInviteAdapter()->groupUpdate(request);
}

void GroupViewController::stopDefaultGroups()
{
    // Takes away this one observer by name; the screen's other observers have to stay.
    platform::NotificationCenter::defaultCenter().removeObserver(this, InviteAdapter::kAddGroupNotification);
    m_observingAddGroup = false;
}

// Works off the queue of default names. With two names, the first answer stores the first group
// and sends the second request; the second answer stores that group, finds the queue empty and
// stops observing.
void GroupViewController::addGroup(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // The members and new-group screens create and rename groups too, under
    // any name; only the answer to this list's own request is its own.
    if (groupNames.empty() || m_defaultGroupRequest == 0
        || InviteAdapter::answeredRequest(info) != m_defaultGroupRequest)
        return;
    // Zero stands for "no request under way", so a repeated answer is turned away by the check
    // above.
    m_defaultGroupRequest = 0;
    RAVO_LOG_INFO("群组界面被通知.");
    if (inviteAnswerHasError(info)) {
        removeWaitingView();
        return;
    }
    const std::string name = groupNames.front();
    // The name leaves the queue whatever the result code says, so a refused group does not hold up
    // the next one.
    groupNames.erase(groupNames.begin());
    if (userInfoResultCode(info, "resultCode") == 0) {
        const int groupId = groupInteger(userInfoText(info, "groupID"));
        // The full list requested in viewDidLoad may have brought this group already; a second
        // insert would store it twice.
        if (InviteDataHandle::getGroupWithGroup_id(groupId).empty()) {
            InviteDataHandle::insertWithNameName(groupId, name);
            selectGroupTable();
        }
    }
    if (groupNames.empty())
        stopDefaultGroups();
    else
        sendFirstDefaultGroup();
}

// List refresh.

void GroupViewController::getGroupsAndMembers(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    if (inviteAnswerHasError(info)) {
        removeWaitingView();
        return;
    }
    const auto data = info.find("groupData");
    // A missing or differently typed list counts as empty; the stored groups are then simply read
    // again and the cover is removed.
    const platform::Array groups = data != info.end() && data->second.isArray() ? data->second.array() : platform::Array {};
    const std::vector<platform::Dictionary> shown = listArray;
    for (const platform::Value& group : groups) {
        const std::string id = groupText(group, "groupID");
        const bool isShown = std::any_of(shown.begin(), shown.end(), [&](const platform::Dictionary& row) {
            // Ids are compared as text, the form in which both the stored rows and the answer are
            // read here.
            return userInfoText(row, "group_id") == id;
        });
        if (isShown) {
            RAVO_LOG_INFO("有重复。");
            continue;
        }
        storeGroup(group);
    }
    selectGroupTable();
}

// Stores one group and those of its members whose numbers are not in the member table yet.
void GroupViewController::storeGroup(const platform::Value& group)
{
    const int groupId = groupInteger(groupText(group, "groupID"));
    InviteDataHandle::insertWithNameName(groupId, groupText(group, "groupName"));
    // Members may be stored for this id although the group was not listed, so their numbers are
    // collected first to avoid double rows.
    const auto stored = InviteDataHandle::getGroupPersonsWithGroup_id(groupId);
    std::vector<std::string> numbers;
    for (const platform::Dictionary& member : stored)
        numbers.push_back(userInfoText(member, "number"));
    const platform::Value& members = group["membersArray"];
    // A group without a member array stays stored, with no members added.
    if (!members.isArray())
        return;
    for (const platform::Value& member : members.array()) {
        const std::string number = groupText(member, "number");
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end())
            continue;
        InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(groupId, number, groupText(member, "name"));
        // The answer itself may list a number twice.
        numbers.push_back(number);
    }
}

// The common end of each change that comes through the group table. The member screen calls it too
// after a rename, possibly on an instance whose view was never loaded, hence the check for the
// table view.
void GroupViewController::selectGroupTable()
{
    listArray = InviteDataHandle::getGroups();
    removeWaitingView();
    if (tableView)
        tableView->reloadData();
}

void GroupViewController::backButtonRefresh(const platform::Notification&)
{
    // Redraws from listArray as it stands; the group table is not read again here.
    if (tableView)
        tableView->reloadData();
}

// Rows.

int GroupViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(listArray.size());
}

bool GroupViewController::isSelected(const platform::Dictionary& row) const
{
    // Compares whole rows and not ids, so a row counts as ticked when all its fields equal those
    // of the ticked one.
    return std::find(selectArray.begin(), selectArray.end(), row) != selectArray.end();
}

std::shared_ptr<ui::TableViewCell> GroupViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                       const ui::IndexPath& path)
{
    const ui::Size screen = ui::Screen::main().bounds().size;
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
        // The subviews are made once per cell and found again by tag when the cell is reused. What
        // differs from row to row is set further down, outside this block.
        auto box = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 5, 8, 30, 44 });
        box->setTag(kCheckBoxTag);
        box->setBackgroundColor(ui::Color::clear());
        ui::Button* raw = box.get();
        // The handler holds bare pointers, as a shared one to the button would keep the button
        // alive through itself. It passes no row, because the cell may show another group by the
        // time of the tap.
        box->addTarget(this, ui::TouchUpInside, [this, raw](ui::Control&, ui::ControlEvent) { multipleChoiceAction(raw); });
        cell->contentView().addSubview(box);
        auto head = std::make_shared<ui::ImageView>(ui::Rect { 45, 15, 30, 30 });
        head->setImage(SkinManager::getImageWithName("Contact_group_head.png"));
        head->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(head);
        auto name = std::make_shared<ui::Label>(ui::Rect {});
        name->setTag(kNameLabelTag);
        name->setNumberOfLines(0);
        name->setBackgroundColor(ui::Color::clear());
        cell->contentView().addSubview(name);
        auto line = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, screen.width, 2 });
        line->setImage(SkinManager::getImageWithName("remind_Already_line.png"));
        cell->contentView().addSubview(line);
    }
    // The table expects a cell even for a row the list no longer has; such a row gets one that is
    // not filled in.
    if (path.row < 0 || path.row >= static_cast<int>(listArray.size()))
        return cell;
    const platform::Dictionary& row = listArray[path.row];
    if (auto* name = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kNameLabelTag))) {
        const std::string text = userInfoText(row, "name");
        const ui::Font font = ui::Font::system(16);
        // The text is measured within a width of 140, so a long name cannot push the label past 83
        // + 140 = 223.
        const double width = gfx::TextLayout::measure(text, font, { 140, 2000 }, gfx::LineBreakMode::WordWrap).width;
        name->setFont(font);
        name->setText(text);
        name->setFrame({ 83, 16, width, 28 });
    }
    if (auto* box = dynamic_cast<ui::Button*>(cell->contentView().viewWithTag(kCheckBoxTag)))
        box->setBackgroundImage(
            SkinManager::getImageWithName(isSelected(row) ? "Contact_select.png" : "Contact_select_no.png"), ui::Normal);
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->textLabel().setBackgroundColor(ui::Color::clear());
    auto background = std::make_shared<ui::ImageView>(ui::Rect {});
    background->setImage(SkinManager::getImageWithName("Invitation_Contact_Group.png"));
    cell->setBackgroundView(background);
    return cell;
}

// Turns a tap on a box into a change of selectArray. The row is found by climbing from the button
// to its cell and asking the table where that cell is now.
void GroupViewController::multipleChoiceAction(ui::Button* sender)
{
    if (!sender || !tableView)
        return;
    ui::View* view = sender->superview();
    while (view && !dynamic_cast<ui::TableViewCell*>(view))
        view = view->superview();
    // The loop ends at a cell or at null, so the static cast is sound and null is the one case
    // left to check.
    auto* cell = static_cast<ui::TableViewCell*>(view);
    const auto path = cell ? tableView->indexPathForCell(cell) : std::nullopt;
    if (!path || path->row < 0 || path->row >= static_cast<int>(listArray.size()))
        return;
    const platform::Dictionary& row = listArray[path->row];
    const auto found = std::find(selectArray.begin(), selectArray.end(), row);
    // Worked out before the array changes, because push_back and erase both make the iterator
    // invalid and the picture is chosen afterwards.
    const bool tick = found == selectArray.end();
    if (tick)
        selectArray.push_back(row);
    else
        selectArray.erase(found);
    if (auto* box = dynamic_cast<ui::Button*>(cell->contentView().viewWithTag(kCheckBoxTag)))
        box->setBackgroundImage(SkinManager::getImageWithName(tick ? "Contact_select.png" : "Contact_select_no.png"),
                                ui::Normal);
}

// Unticks all groups; the reload is needed because the pictures are chosen when the cells are
// filled.
void GroupViewController::decreaseSelectedGroups()
{
    selectArray.clear();
    if (tableView)
        tableView->reloadData();
}

void GroupViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.row < 0 || path.row >= static_cast<int>(listArray.size()) || !s_groupManageFactory || !superController)
        return;
    // This list is shown inside another screen, so the push goes through superController's
    // navigation.
    ui::NavigationController* navigation = superController->navigationController();
    if (!navigation)
        return;
    const platform::Dictionary& row = listArray[path.row];
    // The factory may return nothing, in which case no screen is pushed.
    if (auto screen = s_groupManageFactory(groupInteger(userInfoText(row, "group_id")), userInfoText(row, "name")))
        navigation->pushViewController(std::move(screen), true);
}

// Deleting.

std::string GroupViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                                           const ui::IndexPath&)
{
    return "删除";
}

// Notes the deletion and sends the request; the row stays in the list until deleteGroup gets a
// successful answer.
void GroupViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                      ui::TableViewCellEditingStyle style,
                                                                      const ui::IndexPath& path)
{
    if (style != ui::TableViewCellEditingStyle::Delete || path.row < 0
        || path.row >= static_cast<int>(listArray.size()))
        return;
    if (!inviteNetworkIsOK())
        return;
    const platform::Dictionary& row = listArray[path.row];
    // The group is remembered by id: the list may be read again before the
    // answer comes.
    m_pendingDeletes.push_back({ groupInteger(userInfoText(row, "group_id")), userInfoText(row, "name") });
    loadingViewAction();
    IInvite::GroupRequestStruct request;
    // The server is told the group's name, while the tables are cleared by id; that is why
    // PendingDelete keeps both.
    request.group_name = m_pendingDeletes.back().name;
    InviteAdapter::sharedInviteAdapter()->groupDelete(request);
}

// Matches an answer to a deletion under way. With A and then B pending, an answer naming B
// finishes B; one with no name, or with a name that is not pending, finishes A.
void GroupViewController::deleteGroup(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    deleteGroupDictionary = info;
    if (m_pendingDeletes.empty())
        return;
    // An answer naming its group goes with that deletion, else the oldest.
    auto pending = m_pendingDeletes.begin();
    const std::string answered = userInfoText(info, "group_name");
    if (!answered.empty()) {
        const auto named = std::find_if(m_pendingDeletes.begin(), m_pendingDeletes.end(),
                                        [&](const PendingDelete& p) { return p.name == answered; });
        if (named != m_pendingDeletes.end())
            pending = named;
    }
    // Copied before the erase, which makes the iterator invalid. The entry goes on failure too, so
    // that it cannot be taken for the next answer.
    const PendingDelete deleted = *pending;
    m_pendingDeletes.erase(pending);
    if (inviteAnswerHasError(info)) {
        removeWaitingView();
        return;
    }
    if (userInfoResultCode(info) != 0) {
        removeWaitingView();
        showInviteToast(kDeleteFailedText);
        return;
    }
    InviteDataHandle::removeWithGroup_id(deleted.groupId);
    // The members are in a table of their own and have to be removed separately, or they would
    // stay behind under the deleted group's id.
    InviteDataHandle::removeMembersByGroupID(deleted.groupId);
    const std::string id = std::to_string(deleted.groupId);
    const auto gone = [&](const platform::Dictionary& row) { return userInfoText(row, "group_id") == id; };
    listArray.erase(std::remove_if(listArray.begin(), listArray.end(), gone), listArray.end());
    // The ticked rows are a separate copy; without this the deleted group would still count as
    // chosen for the invitation.
    selectArray.erase(std::remove_if(selectArray.begin(), selectArray.end(), gone), selectArray.end());
    if (tableView)
        tableView->reloadData();
    removeWaitingView();
    showInviteToast(kDeletedText);
}

void GroupViewController::loadingViewAction()
{
    invite::showWaitingCover(loadingview, *view());
}

void GroupViewController::removeWaitingView()
{
    invite::removeWaitingCover(loadingview);
}
