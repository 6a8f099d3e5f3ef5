/*
 * Checks a typed group name, creates the group on the server and then adds the picked people to
 * it. The screen collects the name and the picks and hands copies of both to a Creation, which
 * runs the two requests one after the other. The Creation is kept alive by the strong pointer in
 * its registered observer, while the screen and the Creation know each other only weakly, so
 * either may end first. Each answer is matched by request id. The local store is written only
 * after the server has accepted the step concerned.
 */
#include "app/invite/NewGroupViewController.h"

#include "app/shell/SkinManager.h"
#include "app/invite/GroupViewController.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/InviteWaiting.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"

#include <cstdlib>

namespace {

constexpr const char* kNewGroupNameCellIdentifier = "NewGroupNameCell";

std::string nameWithoutSpaces(std::string text)
{
    // The text came in by value, so erasing in place leaves the caller's string as it was.
    std::erase(text, ' ');
    return text;
}

// A text that is empty or does not begin with a number gives 0.
int answerInteger(const platform::Dictionary& info, const char* key)
{
    return std::atoi(userInfoText(info, key).c_str());
}

} // namespace

// One creation and the additions that follow it. It takes only the answers
// to its own requests (another screen may ask for a group of the same name
// at the same time) and keeps itself alive through its observers, so it
// finishes whether or not the screen is still there.
class NewGroupViewController::Creation : public std::enable_shared_from_this<Creation> {
public:
    // The screen is held weakly, so a slow answer does not keep it alive. The name and the picks
    // are the Creation's own, as the screen may be gone when they are needed.
    Creation(std::weak_ptr<NewGroupViewController> screen, std::string name, Rows picks)
        : m_screen(std::move(screen)), m_name(std::move(name)), m_picks(std::move(picks))
    {
    }

    // Needs an object already owned by a shared_ptr, or shared_from_this has nothing to share. The
    // pointer captured in the observer keeps the object alive after rightButtonAcion returns and
    // its local pointer ends.
    void start()
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, InviteAdapter::kAddGroupNotification,
            [self = shared_from_this()](const platform::Notification& n) { self->created(n); });
        IInvite::GroupUpdateRequestStruct request;
        request.group_name = m_name;
        m_request = InviteAdapter::sharedInviteAdapter()->groupUpdate(request);
    }

    // Only sets a flag, which created reads when the answer comes. Once the additions have been
    // sent the flag is no longer looked at, and they run to their end.
    void cancel() { m_cancelled = true; }
    // The create request is out: its answer has not come yet.
    bool creating() const { return m_creating; }

private:
    bool isOurs(const platform::Dictionary& info) const
    {
        // Zero means that no request has been sent yet, so it never matches, not even an answer
        // whose id reads as 0.
        return m_request != 0 && InviteAdapter::answeredRequest(info) == m_request;
    }

    // The create answer came, whatever it says: done works again.
    void creationEnded()
    {
        m_creating = false;
        if (auto screen = m_screen.lock())
            screen->creationEnded();
    }

    void removeOverlay()
    {
        // Here as in dismiss, a screen that is gone makes the lock come back empty and the step is
        // skipped.
        if (auto screen = m_screen.lock())
            screen->removeWaitingView();
    }

    void dismiss()
    {
        if (auto screen = m_screen.lock())
            screen->dismissViewControllerAnimated(true);
    }

    // Drops the observers and with them the last reference but the caller's.
    void finish() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    // Stops listening once our answer is in. The reference it returns keeps
    // this alive for the rest of the handler; none when the answer is
    // another's or reports a failure.
    std::shared_ptr<Creation> takeAnswer(const platform::Dictionary& info)
    {
        if (!isOurs(info))
            return nullptr;
        // Taken before finish, which may release the last other strong pointer, the one in the
        // observer; without it the object could be destroyed while this method runs.
        auto keep = shared_from_this();
        finish();
        if (inviteAnswerHasError(info)) {
            removeOverlay();
            // The local pointer ends with this return and may take the object with it, so a caller
            // that gets null must return without touching a member.
            return nullptr;
        }
        return keep;
    }

    void created(const platform::Notification& notification)
    {
        const platform::Dictionary& info = notification.userInfo;
        // Checked here as well as in takeAnswer, whose null does not tell another's answer from
        // our failed one. Only our own answer, good or bad, may enable the Done button again.
        if (!isOurs(info))
            return;
        creationEnded();
        const auto keep = takeAnswer(info);
        if (!keep)
            return;
        m_groupId = answerInteger(info, "groupID");
        if (auto screen = m_screen.lock())
            screen->GroupID = m_groupId;
        if (userInfoResultCode(info, "resultCode") != 0) {
            removeOverlay();
            if (!m_cancelled)
                showInviteToast(kCreateFailedText);
            return;
        }
        // The server has the group whether or not the screen is still open.
        InviteDataHandle::insertWithNameName(m_groupId, m_name);
        // The insert comes first, so a read of the stored groups made from here on already
        // includes the new one.
        GroupViewController::shareGroupViewController()->selectGroupTable();
        removeOverlay();
        // After a cancel the screen has been dismissed by leftButtonAcion already, so it is not
        // dismissed a second time.
        if (!m_cancelled)
            dismiss();
        // Nothing more to ask for: the observer is gone, and the object ends when the handler
        // releases its last pointer.
        if (m_cancelled || m_picks.empty())
            return;
        // takeAnswer dropped this object's observer, so the second step registers its own, with a
        // new strong pointer. Until then only the local one keeps the object alive.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, InviteAdapter::kAddMembersNotification,
            [self = shared_from_this()](const platform::Notification& n) { self->membersAdded(n); });
        IInvite::ContactsInGroupRequestStruct request;
        request.group_name = m_name;
        for (const RowRecord& pick : m_picks) {
            ContactsStruct contact;
            contact.display_name = userInfoText(pick, kNameKey);
            contact.phone_number = userInfoText(pick, kPhoneNumberKey);
            contact.notice_type = 1;
            contact.remind_type = 2;
            request.contacts.push_back(std::move(contact));
        }
        // Replaces the creation's id, so from now on isOurs accepts the answer to the additions.
        m_request = InviteAdapter::sharedInviteAdapter()->addContactsToGroup(request);
    }

    void membersAdded(const platform::Notification& notification)
    {
        const platform::Dictionary& info = notification.userInfo;
        const auto keep = takeAnswer(info);
        if (!keep)
            return;
        // The group itself is already made and stored, so a refusal here is reported without
        // undoing anything. The toast does not depend on the screen and is shown even when that is
        // gone.
        if (userInfoResultCode(info) != 0) {
            removeOverlay();
            dismiss();
            showInviteToast(kAddFailedText);
            return;
        }
        for (const RowRecord& pick : m_picks)
            InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(
                m_groupId, userInfoText(pick, kPhoneNumberKey), userInfoText(pick, kNameKey));
        removeOverlay();
        dismiss();
    }

    std::weak_ptr<NewGroupViewController> m_screen;
    const std::string m_name;
    const Rows m_picks;
    int m_groupId { 0 };
    bool m_cancelled { false };
    bool m_creating { true };
    // The request whose answer is awaited: the creation, then the additions.
    InviteAdapter::RequestId m_request { 0 };
};

NewGroupViewController::NewGroupViewController() = default;

NewGroupViewController::~NewGroupViewController()
{
    detachListTable(tableView);
    if (navigationRightButton)
        navigationRightButton->removeTarget(this);
}

void NewGroupViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle("新建群组");
    setUpInviteBar(*this, [this] { leftButtonAcion(); }, [this] { rightButtonAcion(); });

    const ui::Size screen = ui::Screen::main().bounds().size;
    tableView = makeListTable(ui::Rect { 0, 44, screen.width, screen.height - 64 }, ui::Color::white());
    view()->addSubview(tableView);
    addSearchViewOnTableView(44);
    selectArray.clear();

    textField = std::make_shared<ui::TextField>(ui::Rect {});
    textField->setTag(kNameFieldTag);
    textField->setBackground(SkinManager::getImageWithName("Invitation_Contact_search2.png"));

    contentArray = InviteDataHandle::selectAllContacts();
    setNameArray(personRows(contentArray, "user_name", "phone_number"));
    groupAndSort(nameArray());
}

std::shared_ptr<ui::TableViewCell> NewGroupViewController::fixedSectionCell(ui::TableView&, const ui::IndexPath&)
{
    // The one cell is kept and handed out each time, so the typed name is still in its field when
    // the row scrolls away and comes back.
    if (!m_nameCell) {
        m_nameCell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kNewGroupNameCellIdentifier);
        m_nameCell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        m_nameCell->contentView().addSubview(groupNameBar(textField, 200));
    }
    return m_nameCell;
}

IndexedContactList::CellLayout NewGroupViewController::cellLayout() const
{
    const double width = ui::Screen::main().bounds().size.width;
    return { { 26, 8, 70, 28 }, { 98, 8, 110, 28 }, ui::Rect { width - 60, 0, 30, 44 } };
}

void NewGroupViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // An offset of zero or more puts the keyboard away; pulling the list down past its top gives a
    // negative offset and leaves it up. The inherited handler runs in both cases.
    if (scrollView.contentOffset().y >= 0 && textField && textField->isFirstResponder())
        textField->resignFirstResponder();
    IndexedContactList::scrollViewDidScroll(scrollView);
}

void NewGroupViewController::leftButtonAcion()
{
    // Gives nothing when no creation was started or the last one has ended; then this is a plain
    // close.
    if (auto creation = m_creation.lock())
        creation->cancel();
    dismissViewControllerAnimated(true);
}

void NewGroupViewController::rightButtonAcion()
{
    // One creation at a time: a second one would store the group twice.
    if (auto creation = m_creation.lock(); creation && creation->creating())
        return;
    if (!inviteNetworkIsOK())
        return;
    if (textField->isFirstResponder())
        textField->resignFirstResponder();
    const auto groups = InviteDataHandle::getGroups();
    const std::string text = textField->text();
    const std::string bare = nameWithoutSpaces(Utility::stringByTrimmingIllegalCharacter(text));
    // The first test catches a text that is empty or all spaces, the second one that has nothing
    // left once the illegal characters are trimmed.
    if (nameWithoutSpaces(text).empty() || bare.empty()) {
        // Brings the top of the list back into view, where the name is typed.
        tableView->setContentOffset({ 0, 0 });
        showInviteToast(kEmptyNameText);
        return;
    }
    if (bare.front() == '&') {
        showInviteToast(kAmpersandText);
        return;
    }
    for (const platform::Dictionary& group : groups) {
        // Spaces are ignored on both sides, so typing "A B" is refused when a group "AB" is
        // stored.
        if (bare == nameWithoutSpaces(userInfoText(group, "name"))) {
            showInviteToast(kExistsText);
            return;
        }
    }
    loadingViewAction();
    auto self = std::static_pointer_cast<NewGroupViewController>(shared_from_this());
    // Gets the text as typed; the bare form serves the checks alone. The picks are copied from
    // selectArray as it is at this moment.
    auto creation = std::make_shared<Creation>(self, text, selectArray);
    m_creation = creation;
    // Disabled before the request goes out and enabled again by creationEnded, which the Creation
    // calls for a failed answer as well as for a good one.
    navigationRightButton->setEnabled(false);
    creation->start();
}

void NewGroupViewController::creationEnded()
{
    if (navigationRightButton)
        navigationRightButton->setEnabled(true);
}

void NewGroupViewController::loadingViewAction()
{
    invite::showWaitingCover(loadingview, *view());
}

void NewGroupViewController::removeWaitingView()
{
    invite::removeWaitingCover(loadingview);
}
