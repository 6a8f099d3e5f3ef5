/*
 * Shows one contact group's members in an indexed list and lets the user rename the group, remove
 * members and switch how a member is notified. Stored members are listed first, then the server's
 * answer is merged into the member table and the list is read from it again. Changes run the other
 * way round: a request goes out under a waiting cover, and the table, the fields and the list
 * change when a successful answer arrives as a notification. Pending ids and a flag tell this
 * screen's answers from others. While the name is being edited, removing and adding members are
 * refused.
 */
#include "app/invite/GroupManageViewController.h"

#include "app/shell/SkinManager.h"
#include "app/invite/ContactsViewController.h"
#include "app/invite/GroupViewController.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/NewContactsViewController.h"
#include "app/invite/SegmentedViewController.h"
#include "app/invite/InviteWaiting.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kManageNameCellIdentifier = "GroupNameCell";

// Ids and flags arrive as text here; atoi gives 0 for text that does not start with a number.
int memberInteger(const std::string& text)
{
    return std::atoi(text.c_str());
}

} // namespace

std::shared_ptr<GroupManageViewController> GroupManageViewController::initWithGroupIDGroupName(int groupId,
                                                                                               const std::string& name)
{
    return std::make_shared<GroupManageViewController>(groupId, name);
}

GroupManageViewController::GroupManageViewController(int groupId, std::string name)
    : groupID(groupId), groupName(std::move(name))
{
    setHidesBottomBarWhenPushed(true);
}

GroupManageViewController::~GroupManageViewController()
{
    // The observers registered in viewDidLoad capture a bare this, so they have to go before the
    // object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    detachListTable(tableView);
    // The buttons are shared objects and may outlive this screen, while their handlers point back
    // to it. Each is checked because viewDidLoad, which makes the edit button, may not have run.
    if (editButton)
        editButton->removeTarget(this);
    if (navigationLeftButton)
        navigationLeftButton->removeTarget(this);
    if (navigationRightButton)
        navigationRightButton->removeTarget(this);
}

void GroupManageViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle("群组管理");
    auto& center = platform::NotificationCenter::defaultCenter();
    // Observers are registered ahead of the first request below, so its answer cannot be missed.
    center.addObserver(this, InviteAdapter::kGetMembersByGroupNotification,
                       [this](const platform::Notification& n) { getMembersByGroupID(n); });
    center.addObserver(this, InviteAdapter::kAddGroupNotification,
                       [this](const platform::Notification& n) { modifyGroup(n); });
    center.addObserver(this, InviteAdapter::kDeleteMemberNotification,
                       [this](const platform::Notification& n) { deleteMemberFromGroup(n); });
    center.addObserver(this, kReloadTableViewNotification,
                       [this](const platform::Notification& n) { reloadTableViewAction(n); });
    remindSelectArray.clear();

    const ui::Size screen = ui::Screen::main().bounds().size;
    tableView = makeListTable(ui::Rect { 0, 44, screen.width, screen.height - 64 }, ui::Color::white());
    view()->addSubview(tableView);
    addSearchViewOnTableView(44);
    // Has to come before the list is shown: fixedSectionCell builds its cell once around m_nameBar
    // and keeps it, so a bar made later would not get in.
    makeNameBar();

    // The base's own action pops the screen; the back action goes with it.
    navigationLeftButton->setHidden(false);
    navigationLeftButton->setTitle("返回", ui::Normal);
    navigationLeftButton->setTitle("返回", ui::Selected);
    navigationLeftButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { backAction(); });
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle("添加", ui::Normal);
    navigationRightButton->setTitle("添加", ui::Selected);
    navigationRightButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightButton(); });

    // The cover goes up before the stored members are listed and stays until the server's member
    // list arrives; offline it is taken down again at once.
    loadingViewAction();
    selectMembersTableWithGroupID(groupID);
    if (inviteNetworkIsOK()) {
        // Raw: the request encodes its query values itself.
        IInvite::GroupRequestStruct request;
        request.group_name = groupName;
        // The id is kept so that getMembersByGroupID can pick out this answer; other screens'
        // readings are posted under the same notification.
        m_membersRequest = InviteAdapter::sharedInviteAdapter()->getContactsByGroup(request);
    } else {
        removeWaitingView();
    }
}

void GroupManageViewController::viewDidUnload()
{
    // Once the view is unloaded, answers no longer reach this screen; the destructor repeats the
    // removal for the case where no unload took place.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    RootViewController::viewDidUnload();
}

// The list.

void GroupManageViewController::selectMembersTableWithGroupID(int groupId)
{
    // The rows pass through three forms: table rows in contentArray, person rows built from their
    // display_name and number fields, and the grouped, sorted list that the table shows.
    contentArray = InviteDataHandle::getGroupPersonsWithGroup_id(groupId);
    setNameArray(personRows(contentArray, "display_name", "number"));
    groupAndSort(nameArray());
}

// Adds the server's members to the member table by number and then lists the table again. With A
// and B stored and an answer of B, C, C, just one row is inserted, for C. Stored members that the
// answer lacks are kept.
void GroupManageViewController::getMembersByGroupID(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // Another screen's reading, or one for a group shown before, is not ours.
    if (!m_membersRequest || InviteAdapter::answeredRequest(info) != *m_membersRequest)
        return;
    // Cleared before the result is looked at, so a failed reading is finished too and a repeated
    // answer is ignored.
    m_membersRequest.reset();
    if (inviteAnswerHasError(info)) {
        removeWaitingView();
        return;
    }
    std::vector<std::string> numbers;
    // The numbers are read from the table rather than from contentArray, so members stored since
    // the list was last read count as known.
    for (const platform::Dictionary& member : InviteDataHandle::getGroupPersonsWithGroup_id(groupID))
        numbers.push_back(userInfoText(member, "number"));
    // An answer without a member array inserts nothing, but still takes the cover down and
    // refreshes the list from the table.
    const auto data = info.find("zumetData");
    if (data != info.end() && data->second.isArray()) {
        for (const platform::Value& member : data->second.array()) {
            if (!member.isDictionary())
                continue;
            const std::string memberNumber = userInfoText(member.dictionary(), "number");
            if (std::find(numbers.begin(), numbers.end(), memberNumber) != numbers.end())
                continue;
            InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(groupID, memberNumber,
                                                                             userInfoText(member.dictionary(), "name"));
            // The answer itself may list a number twice.
            numbers.push_back(memberNumber);
        }
    }
    removeWaitingView();
    selectMembersTableWithGroupID(groupID);
}

void GroupManageViewController::reloadTableViewAction(const platform::Notification&)
{
    selectMembersTableWithGroupID(groupID);
}

// The name row and renaming.

std::shared_ptr<ui::TableViewCell> GroupManageViewController::fixedSectionCell(ui::TableView&, const ui::IndexPath&)
{
    // One cell is kept for good instead of being reused by identifier, because it holds the single
    // text field with any name being typed.
    if (!m_nameCell) {
        m_nameCell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kManageNameCellIdentifier);
        m_nameCell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        m_nameCell->contentView().addSubview(m_nameBar);
    }
    return m_nameCell;
}

// Builds the bar with the group's name and the edit button; fixedSectionCell later puts it into
// the list's first section.
void GroupManageViewController::makeNameBar()
{
    txField = std::make_shared<ui::TextField>(ui::Rect {});
    txField->setText(groupName);
    // Disabled is also the state "not editing", see isEditingName; enabling the field anywhere
    // else would switch the screen into editing.
    txField->setEnabled(false);
    m_nameBar = groupNameBar(txField, 140);
    m_nameBar->setBackgroundColor(ui::Color::fromRGB255(143, 161, 184));
    editButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 229, 0, 63, 44 });
    editButton->setTitle(kEditTitle);
    editButton->setTitleColor(ui::Color::darkText());
    editButton->titleLabel().setFont(ui::Font::system(16));
    editButton->setBackgroundImage(SkinManager::getImageWithName("Invitation_Contact_Edit.png"), ui::Normal);
    editButton->setBackgroundImage(SkinManager::getImageWithName("Invitation_Contact_Edit_press.png"), ui::Selected);
    // The handler gets a bare pointer: a shared one would make the button own itself through its
    // own handler and never be freed.
    ui::Button* raw = editButton.get();
    editButton->addTarget(this, ui::TouchUpInside, [this, raw](ui::Control&, ui::ControlEvent) { editeAction(raw); });
    m_nameBar->addSubview(editButton);
}

// There is no separate flag for the editing mode; the text field's enabled state is the one record
// of it, and the checks before removing and adding rely on it.
bool GroupManageViewController::isEditingName() const
{
    return txField && txField->isEnabled();
}

// One button does both jobs: the first tap opens the field for typing, the second closes it and
// sends the new name if it differs.
void GroupManageViewController::editeAction(ui::Button* sender)
{
    if (!sender || !txField)
        return;
    if (!isEditingName()) {
        if (!inviteNetworkIsOK())
            return;
        sender->setTitle(kSaveTitle);
        txField->setBackground(SkinManager::getImageWithName("Invitation_Contact_search1.png"));
        txField->setEnabled(true);
        return;
    }
    sender->setTitle(kEditTitle);
    txField->setBackground(nullptr);
    if (txField->isFirstResponder())
        txField->resignFirstResponder();
    // From here on the screen counts as not editing, although the rename has not been answered
    // yet.
    txField->setEnabled(false);
    const std::string text = txField->text();
    // An unchanged name ends the editing without a request, so no cover is shown and no answer
    // awaited.
    if (text == groupName)
        return;
    loadingViewAction();
    IInvite::GroupUpdateRequestStruct request;
    request.group_name = text;
    request.old_group_name = groupName;
    // The text is stored with the request id because the field may be edited again before the
    // answer comes. groupName keeps the old name until modifyGroup sees a success.
    m_renameRequest = Rename { InviteAdapter::sharedInviteAdapter()->groupUpdate(request), text };
}

void GroupManageViewController::modifyGroup(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // Creations and other renames answer on the same notification, maybe
    // under the same name.
    if (!m_renameRequest || InviteAdapter::answeredRequest(info) != m_renameRequest->id)
        return;
    // Copied out first, since the reset on the next line destroys the stored name.
    const std::string renamed = m_renameRequest->name;
    m_renameRequest.reset();
    if (inviteAnswerHasError(info)) {
        // The field names the group for later requests: keep it the saved one.
        if (txField)
            txField->setText(groupName);
        removeWaitingView();
        return;
    }
    // A request that was answered but refused gets a toast of its own here; the error branch above
    // ends without one. Both put the saved name back into the field.
    if (userInfoResultCode(info, "resultCode") != 0) {
        if (txField)
            txField->setText(groupName);
        removeWaitingView();
        showInviteToast(kRenameFailedText);
        return;
    }
    InviteDataHandle::updateGroupNameWithGroupID(renamed, memberInteger(userInfoText(info, "groupID")));
    // Set after the server's consent, so that the next rename sends the right old_group_name and
    // the next failure restores the right text.
    groupName = renamed;
    removeWaitingView();
    showInviteToast(kRenamedText);
    // The groups list reads its rows from the group table, so this has to follow the table update
    // above.
    GroupViewController::shareGroupViewController()->selectGroupTable();
}

// Removing a member.

bool GroupManageViewController::tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // Paths without a person row, for which rowAtIndexPath gives null, cannot be swiped.
    return rowAtIndexPath(path) != nullptr;
}

std::string GroupManageViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                                                const ui::IndexPath&)
{
    return "删除";
}

// Sends the removal and leaves the list alone; the row disappears in deleteMemberFromGroup, after
// the server has agreed.
void GroupManageViewController::tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                           ui::TableViewCellEditingStyle style,
                                                                           const ui::IndexPath& path)
{
    const RowRecord* row = rowAtIndexPath(path);
    if (style != ui::TableViewCellEditingStyle::Delete || !row)
        return;
    indexPathSection = path.section;
    indexPathRow = path.row;
    if (!inviteNetworkIsOK())
        return;
    // The request below takes the group's name from the text field, and during editing that may be
    // a name the server does not know yet.
    if (isEditingName()) {
        showInviteToast(kEditingText);
        return;
    }
    loadingViewAction();
    // Kept in a field because deleteMemberFromGroup deletes the stored member by this number.
    number = userInfoText(*row, kPhoneNumberKey);
    ContactsStruct contact;
    contact.display_name = userInfoText(*row, kNameKey);
    contact.phone_number = number;
    // As the additions carry them.
    contact.notice_type = 1;
    contact.remind_type = 2;
    IInvite::ContactsInGroupRequestStruct request;
    request.group_name = txField ? txField->text() : groupName;
    request.contacts.push_back(contact);
    // Set before the call, so that an answer posted while the call is still running would be
    // accepted as well.
    m_removalPending = true;
    InviteAdapter::sharedInviteAdapter()->deleteContactsFromGroup(request);
}

// Finishes a removal. Without one pending the notification is ignored; on an error or a non-zero
// result code the stored member stays in the table and in the list.
void GroupManageViewController::deleteMemberFromGroup(const platform::Notification& notification)
{
    if (!m_removalPending)
        return;
    m_removalPending = false;
    const platform::Dictionary& info = notification.userInfo;
    if (inviteAnswerHasError(info)) {
        removeWaitingView();
        return;
    }
    if (userInfoResultCode(info) != 0) {
        removeWaitingView();
        showInviteToast(kRemoveFailedText);
        return;
    }
    // The table row goes first, because the listing that follows is read from the table.
    InviteDataHandle::deleteMemberByGroupIDNumber(groupID, number);
    selectMembersTableWithGroupID(groupID);
    removeWaitingView();
    showInviteToast(kRemovedText);
}

// Member rows and the notice method.

IndexedContactList::CellLayout GroupManageViewController::cellLayout() const
{
    // The cell has two text columns, name and number; the optional third part is left empty.
    return { { 26, 8, 70, 28 }, { 98, 8, 110, 28 }, std::nullopt };
}

void GroupManageViewController::addCellColumns(ui::TableViewCell& cell)
{
    // The handler gets the button and not a row, since a cell can show different people over time;
    // remindButtonAction finds the row at the moment of the tap.
    addRemindButton(cell, kRemindButtonTag, 248, this, [this](ui::Button* button) { remindButtonAction(button); });
}

void GroupManageViewController::fillCellColumns(ui::TableViewCell& cell, const RowRecord& row)
{
    // remindSelectArray is handed along because the picture depends on whether the row counts as
    // switched to the in-app notice.
    fillRemindButton(cell, kRemindButtonTag, row, remindSelectArray);
}

void GroupManageViewController::hideCellColumns(ui::TableViewCell& cell) { hideRemindButton(cell, kRemindButtonTag); }

// Flips one member between the in-app notice (method 1) and the other method (2). The contact
// table, remindSelectArray and the button's picture change together; a number without a stored
// contact changes none of them.
void GroupManageViewController::remindButtonAction(ui::Button* sender)
{
    const RowRecord* row = rowHolding(sender);
    if (!row)
        return;
    // A copy, so that the comparisons and the stored record do not depend on the list's own row
    // staying in place.
    const RowRecord record = *row;
    const std::string phone = userInfoText(record, kPhoneNumberKey);
    forgetStoredContacts();
    if (const platform::Dictionary* stored = storedContact(phone)) {
        // The field reads the other way round from what one might expect: non-zero means the
        // person does not use the product, so no in-app notice is possible.
        if (memberInteger(userInfoText(*stored, "is_assistant")) != 0) {
            showInviteToast(kNotUserText);
        } else if (std::find(remindSelectArray.begin(), remindSelectArray.end(), record) != remindSelectArray.end()) {
            // Removes every equal row, since the array may hold one twice; a single leftover would
            // still show the member as switched.
            remindSelectArray.erase(std::remove(remindSelectArray.begin(), remindSelectArray.end(), record),
                                    remindSelectArray.end());
            InviteDataHandle::updateContactsWithPhone_numberNotification_method(phone, 2);
            sender->setBackgroundImage(remindMethodPicture(2), ui::Normal);
        } else {
            remindSelectArray.push_back(record);
            InviteDataHandle::updateContactsWithPhone_numberNotification_method(phone, 1);
            sender->setBackgroundImage(remindMethodPicture(1), ui::Normal);
        }
        forgetStoredContacts();
    }
    // The picker's contacts segment shows the methods too.
    if (ui::NavigationController* navigation = navigationController()) {
        const auto& stack = navigation->viewControllers();
        // The stack is searched from the top down and the search ends at the first picker, the one
        // nearest to this screen.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (auto* picker = dynamic_cast<SegmentedViewController*>(it->get())) {
                if (picker->contactsViewController)
                    picker->contactsViewController->reloadTableView();
                break;
            }
        }
    }
}

// Adding, leaving, the overlay.

void GroupManageViewController::rightButton()
{
    // The new screen is given the text field's name, which during editing may not have been saved
    // yet.
    if (isEditingName()) {
        showInviteToast(kEditingText);
        return;
    }
    auto screen = NewContactsViewController::initWithGroupIDGroupName(groupID, txField ? txField->text() : groupName);
    presentViewController(std::make_shared<ui::NavigationController>(std::move(screen)), true);
}

void GroupManageViewController::backAction()
{
    // This just tells the groups list to redraw itself; leaving the screen is done by the base's
    // action on the same button.
    platform::NotificationCenter::defaultCenter().post(GroupViewController::kBackButtonRefreshNotification);
}

void GroupManageViewController::loadingViewAction()
{
    invite::showWaitingCover(loadingview, *view());
}

void GroupManageViewController::removeWaitingView()
{
    invite::removeWaitingCover(loadingview);
}
