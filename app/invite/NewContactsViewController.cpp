/*
 * Offers the stored contacts that are not yet in one group and adds the chosen ones to it. Loading
 * the view collects the members' numbers, filters the contacts against them and gives the rest to
 * the inherited list, whose selectArray holds the choice. Done puts up the cover, sends the choice
 * and keeps the sent rows with the request's id. The answer comes back as a notification and is
 * acted on only when it carries that id. The rows are stored locally once the server has accepted
 * them; then the members screen is told and this one closes.
 */
#include "app/invite/NewContactsViewController.h"

#include "app/invite/GroupManageViewController.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/InviteWaiting.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cstdlib>

std::shared_ptr<NewContactsViewController> NewContactsViewController::initWithGroupIDGroupName(int groupId,
                                                                                               const std::string& name)
{
    return std::make_shared<NewContactsViewController>(groupId, name);
}

NewContactsViewController::NewContactsViewController(int groupId, std::string name)
    : groupID(groupId), groupName(std::move(name))
{
}

NewContactsViewController::~NewContactsViewController()
{
    // The observer and the button's action both call into this screen through a bare pointer, so
    // they have to be removed before it is destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    detachListTable(tableView);
    if (navigationRightButton)
        navigationRightButton->removeTarget(this);
}

void NewContactsViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle("联系人");
    platform::NotificationCenter::defaultCenter().addObserver(
        this, InviteAdapter::kAddMembersNotification, [this](const platform::Notification& n) { addMembersToGroup(n); });

    setUpInviteBar(*this, [this] { leftButtonAcion(); }, [this] { rightButtonAcion(); });

    const ui::Size screen = ui::Screen::main().bounds().size;
    tableView = makeListTable(ui::Rect { 0, 44, screen.width, screen.height - 64 }, ui::Color::white());
    view()->addSubview(tableView);
    addSearchViewOnTableView(0);
    selectArray.clear();

    // Numbers are compared as plain text: a contact with "123" is left out when a member has
    // "123", but not when the member is stored as "1 23".
    std::vector<std::string> memberNumbers;
    for (const platform::Dictionary& member : InviteDataHandle::getGroupPersonsWithGroup_id(groupID))
        memberNumbers.push_back(userInfoText(member, "number"));
    contentArray.clear();
    Rows rows;
    for (platform::Dictionary& contact : InviteDataHandle::selectAllContacts()) {
        const std::string phone = userInfoText(contact, "phone_number");
        if (std::find(memberNumbers.begin(), memberNumbers.end(), phone) != memberNumbers.end())
            continue;
        rows.push_back(personRow(userInfoText(contact, "user_name"), phone));
        // The contact is moved last, after its texts have been read for the row. Both lists get
        // the same contacts in the same order.
        contentArray.push_back(std::move(contact));
    }
    setNameArray(std::move(rows));
    groupAndSort(nameArray());
}

IndexedContactList::CellLayout NewContactsViewController::cellLayout() const
{
    const double width = ui::Screen::main().bounds().size.width;
    // The last frame is placed from the right edge: on a screen 320 wide it runs from 260 to 290.
    return { { 24, 8, 70, 28 }, { 94, 8, 110, 28 }, ui::Rect { width - 60, 0, 30, 44 } };
}

void NewContactsViewController::leftButtonAcion()
{
    dismissViewControllerAnimated(true);
}

void NewContactsViewController::rightButtonAcion()
{
    if (!inviteNetworkIsOK())
        return;
    if (selectArray.empty()) {
        Utility::showToast({ kChooseText, Utility::Toast::Edge::Top, 60, 1.5 });
        return;
    }
    loadingViewAction();
    IInvite::ContactsInGroupRequestStruct request;
    request.group_name = groupName;
    for (const RowRecord& row : selectArray) {
        ContactsStruct contact;
        contact.display_name = userInfoText(row, kNameKey);
        contact.phone_number = userInfoText(row, kPhoneNumberKey);
        contact.notice_type = 1;
        contact.remind_type = 2;
        request.contacts.push_back(std::move(contact));
    }
    // A copy, so what gets stored later is what was sent even if selectArray changes meanwhile.
    // Holding a value also marks that an answer is awaited.
    m_sent = selectArray;
    m_sentRequest = InviteAdapter::sharedInviteAdapter()->addContactsToGroup(request);
}

void NewContactsViewController::addMembersToGroup(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    // The new-group screen adds members too, maybe to a group of this name.
    if (!m_sent || InviteAdapter::answeredRequest(info) != m_sentRequest)
        return;
    // Moving the rows out leaves the optional engaged; the reset is what ends the wait, so a
    // repeated answer is dropped by the check above.
    const Rows sent = std::move(*m_sent);
    m_sent.reset();
    // After a network error the screen and the choice stay, so Done can be pressed again.
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"))) {
        removeWaitingView();
        return;
    }
    // Success needs result code 0 and a count other than zero. A count that is empty or not a
    // number reads as 0 and so is a failure.
    if (userInfoResultCode(info) != 0
        || std::atoi(userInfoText(info, "membersCount").c_str()) == 0) {
        removeWaitingView();
        showInviteToast(kAddFailedText);
        return;
    }
    for (const RowRecord& row : sent)
        InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(groupID, userInfoText(row, kPhoneNumberKey),
                                                                         userInfoText(row, kNameKey));
    // Posted after the inserts, so a reload it sets off finds the new members; "gid" tells
    // listeners which group changed.
    platform::Dictionary reload;
    setUserInfoText(reload, "gid", std::to_string(groupID));
    platform::NotificationCenter::defaultCenter().post(GroupManageViewController::kReloadTableViewNotification,
                                                      std::move(reload));
    removeWaitingView();
    dismissViewControllerAnimated(true);
}

void NewContactsViewController::loadingViewAction()
{
    invite::showWaitingCover(loadingview, *view());
}

void NewContactsViewController::removeWaitingView()
{
    invite::removeWaitingCover(loadingview);
}
