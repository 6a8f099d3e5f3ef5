/*
 * Carries the screens' requests to the IInvite module and turns its answers into notifications
 * whose user info is a dictionary built from the answer's struct. A request goes out with the
 * adapter itself as callback, except for updating a group, reading its members and adding to them.
 * Those three pass through sendNamed, which gives each request a NamedAnswer of its own; when
 * answered, that object leaves m_namedAnswers and hands the adapter's post method the group name
 * and id it was made with. The pending answers are the only state that changes between requests.
 * No callback tests the error code, so a failed answer is posted with the same keys as a good one
 * and the receiver has to look at it.
 */
#include "app/invite/InviteAdapter.h"

#include "app/shell/AppDelegateHooks.h"
#include "app/shell/UserInfo.h"
#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"

#include <algorithm>

namespace {

using platform::Array;
using platform::Dictionary;


// Shared by the callbacks that post whole contacts, so a key changed here changes the members of
// groups, the members of one group and the "GET_ZUMET_NOTIFICATION" rows together. The restore
// builds its own smaller dictionary with other keys.
Dictionary contactDictionary(const ContactsStruct& contact)
{
    Dictionary d;
    setUserInfoText(d, "id", contact.uid);
    setUserInfoText(d, "name", contact.display_name);
    setUserInfoText(d, "number", contact.phone_number);
    setUserInfoNumber(d, "noticeType", contact.notice_type);
    setUserInfoNumber(d, "remindType", contact.remind_type);
    setUserInfoNumber(d, "isAssist", contact.is_assist);
    return d;
}

// Keeps the order of the list, one dictionary per contact; an empty list gives an empty array,
// which is what keeps the list keys present in the notifications.
Array contactArray(const std::list<ContactsStruct>& contacts)
{
    Array array;
    for (const ContactsStruct& contact : contacts)
        array.emplace_back(contactDictionary(contact));
    return array;
}

} // namespace

// Null until the first sharedInviteAdapter call and again after resetForTesting.
InviteAdapter* InviteAdapter::s_pInviteAdapter = nullptr;

InviteAdapter* InviteAdapter::sharedInviteAdapter()
{
    // The IInvite pointer is fetched once and kept for the adapter's life, so an adapter made
    // before the module manager was reset would go on using the old module.
    if (!s_pInviteAdapter)
        s_pInviteAdapter = new InviteAdapter(ManagerModule::sharedManagerModule()->getIInviteInstance());
    return s_pInviteAdapter;
}

void InviteAdapter::resetForTesting()
{
    // Deleting the adapter also destroys the NamedAnswer objects still in its list. The pointer is
    // cleared next so that the following sharedInviteAdapter call makes a new adapter with the
    // module's current IInvite.
    delete s_pInviteAdapter;
    s_pInviteAdapter = nullptr;
}

// Receives the answer to one group request and hands it to the adapter with
// the request's group name.
class InviteAdapter::NamedAnswer : public InviteAdapter {
public:
    // The base gets a null IInvite because this object only receives answers; the inherited
    // forwarders must not be called on it, as they would go through that null pointer.
    NamedAnswer(InviteAdapter* owner, std::string groupName, RequestId id)
        : InviteAdapter(nullptr), m_owner(owner), m_asked { std::move(groupName), id }
    {
    }

    RequestId id() const { return m_asked.id; }

    void groupUpdateCallback(const int& code, const std::string& msg,
                             const GroupOperateResponseStruct& result) override
    {
        // The owner and the request's details are copied to the stack first, so that nothing after
        // the release has to read a member of this object.
        InviteAdapter* owner = m_owner;
        const Asked asked = m_asked;
        // Takes this object out of the owner's list but keeps it alive in `self` until the
        // callback returns. Without the local the object would be destroyed while its own method
        // is still running. Releasing before posting also means that an observer which sends
        // another group request during the post finds this one already gone from the list.
        const auto self = owner->releaseNamedAnswer(this);
        owner->postGroupUpdate(code, msg, result, &asked);
    }

    void getContactsByGroupCallback(const int& code, const std::string& msg,
                                    const std::list<ContactsStruct>& result) override
    {
        InviteAdapter* owner = m_owner;
        const Asked asked = m_asked;
        // Held for the same reason as in groupUpdateCallback: the object must outlive the call it
        // is answering.
        const auto self = owner->releaseNamedAnswer(this);
        owner->postMembersByGroup(code, msg, result, &asked);
    }

    void addContactsToGroupCallback(const int& code, const std::string& msg,
                                    const AddContactsToGroupResponseStruct& result) override
    {
        InviteAdapter* owner = m_owner;
        const Asked asked = m_asked;
        // Dropping the result here would delete the object in the middle of its own callback.
        const auto self = owner->releaseNamedAnswer(this);
        owner->postAddedMembers(code, msg, result, &asked);
    }

private:
    // Not owned. The owner's list holds this object, so the owner is there as long as the answer
    // is pending.
    InviteAdapter* m_owner;
    Asked m_asked;
};

InviteAdapter::InviteAdapter(IInvite* invite) : m_pInvite(invite) { }

// Defined here and not in the header because destroying m_namedAnswers needs the complete
// NamedAnswer, which the header only declares.
InviteAdapter::~InviteAdapter() = default;

// Puts a new answer with a fresh id into the list and returns a plain pointer to it. The list
// keeps ownership, and the pointer is good only until the answer arrives.
InviteAdapter::NamedAnswer* InviteAdapter::namedAnswer(const std::string& groupName)
{
    m_namedAnswers.push_back(std::make_unique<NamedAnswer>(this, groupName, answeredrequests::next()));
    return m_namedAnswers.back().get();
}

InviteAdapter::RequestId InviteAdapter::sendNamed(const std::string& groupName,
                                                  const std::function<void(NamedAnswer*)>& send)
{
    NamedAnswer* answer = namedAnswer(groupName);
    // Read before sending: should the module answer within `send`, the answer object is released
    // and destroyed there, and asking it for its id afterwards would touch freed memory.
    const RequestId id = answer->id();
    send(answer);
    return id;
}

InviteAdapter::RequestId InviteAdapter::answeredRequest(const Dictionary& info)
{
    return answeredrequests::answered(info);
}

// Adds the request's group name and id to a notification. `asked` is null when the answer came to
// the adapter's own callback and not to a NamedAnswer; both keys are then left out, and
// answeredRequest gives 0 for that notification.
void InviteAdapter::setAsked(Dictionary& info, const Asked* asked)
{
    if (!asked)
        return;
    setUserInfoText(info, kRequestGroupNameKey, asked->groupName);
    answeredrequests::mark(info, asked->id);
}

// Moves ownership from m_namedAnswers to the caller, who must hold the result for as long as a
// method of that object is running.
std::unique_ptr<InviteAdapter::NamedAnswer> InviteAdapter::releaseNamedAnswer(NamedAnswer* answer)
{
    return answeredrequests::release(m_namedAnswers, answer);
}

// Forwarders.

void InviteAdapter::contactsSync(const IInvite::ContactsSyncRequestStruct& request)
{
    m_pInvite->contactsSync(this, request);
}

InviteAdapter::RequestId InviteAdapter::groupUpdate(const IInvite::GroupUpdateRequestStruct& request)
{
    // The lambda may capture by reference because sendNamed runs it before returning and does not
    // keep it.
    return sendNamed(request.group_name, [&](NamedAnswer* answer) { m_pInvite->groupUpdate(answer, request); });
}

// Goes out without a NamedAnswer, so its notification has no request id; a receiver can tell the
// group only by the id and name in the server's result.
void InviteAdapter::groupDelete(const IInvite::GroupRequestStruct& request)
{
    m_pInvite->groupDelete(this, request);
}

void InviteAdapter::groupListALL()
{
    m_pInvite->groupListALL(this);
}

InviteAdapter::RequestId InviteAdapter::getContactsByGroup(const IInvite::GroupRequestStruct& request)
{
    return sendNamed(request.group_name, [&](NamedAnswer* answer) { m_pInvite->getContactsByGroup(answer, request); });
}

InviteAdapter::RequestId InviteAdapter::addContactsToGroup(const IInvite::ContactsInGroupRequestStruct& request)
{
    return sendNamed(request.group_name, [&](NamedAnswer* answer) { m_pInvite->addContactsToGroup(answer, request); });
}

void InviteAdapter::deleteContactsFromGroup(const IInvite::ContactsInGroupRequestStruct& request)
{
    m_pInvite->deleteContactsFromGroup(this, request);
}

void InviteAdapter::getZumetContancts(const IInvite::GetContanctsRequestStruct& request)
{
    m_pInvite->getZumetContancts(this, request);
}

void InviteAdapter::getServiceList()
{
    m_pInvite->getServiceList(this);
}

void InviteAdapter::addressBook(const IInvite::AddressBookRequestStruct& request)
{
    m_pInvite->addressBook(this, request);
}

void InviteAdapter::addressBookSegment(const std::string& bookUuid, int syncId,
                                       const std::vector<BackupContact>& contacts, std::size_t count)
{
    IInvite::AddressBookRequestStruct request;
    request.book_uuid = bookUuid;
    // The segment number travels as text; the answer's sync_id is posted as "segmentIndex" by
    // addressBookCallback.
    request.sync_id = std::to_string(syncId);
    // Keeps the loop inside the vector: a count of 50 with 20 contacts sends 20, a count of 10
    // sends the first 10. A count of 0 still sends a request, with no contacts in it.
    count = std::min(count, contacts.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Only the name and the number are filled in; the other fields stay as ContactsStruct
        // makes them.
        ContactsStruct contact;
        contact.display_name = contacts[i].name;
        contact.phone_number = contacts[i].phone;
        request.contacts.push_back(std::move(contact));
    }
    addressBook(request);
}

void InviteAdapter::addressBookRestor(const IInvite::AddressBookRestoreRequestStruct& request)
{
    m_pInvite->addressBookRestor(this, request);
}

// Callbacks, in slot order.

void InviteAdapter::sendAgainCallback(const int&, const std::string&, const SendAgainResponseStruct&) { }

void InviteAdapter::contactsSyncCallback(const int& code, const std::string& msg,
                                         const ContactsSyncResponseStruct& result)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "resultCode", result.result_code);
    setUserInfoNumber(info, "syncCount", result.sync_count);
    postUserInfo(kSynchronizeContactsNotification, std::move(info));
}

// Reached when the module answers the adapter itself; groupUpdate sends a NamedAnswer, whose
// override goes straight to postGroupUpdate with the request's details.
void InviteAdapter::groupUpdateCallback(const int& code, const std::string& msg,
                                        const GroupOperateResponseStruct& result)
{
    postGroupUpdate(code, msg, result, nullptr);
}

void InviteAdapter::postGroupUpdate(const int& code, const std::string& msg, const GroupOperateResponseStruct& result,
                                    const Asked* asked)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "groupID", result.group_id);
    setUserInfoText(info, "groupName", result.group_name);
    setUserInfoNumber(info, "resultCode", result.result_code);
    // Has to come before the post, which takes the dictionary over.
    setAsked(info, asked);
    postUserInfo(kAddGroupNotification, std::move(info));
}

// The result has the same type as in postGroupUpdate, but the keys are spelled differently here
// ("group_id" against "groupID"). Observers read them by these spellings, so the two can't be
// merged without changing the receivers.
void InviteAdapter::groupDeleteCallback(const int& code, const std::string& msg,
                                        const GroupOperateResponseStruct& result)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "group_id", result.group_id);
    setUserInfoText(info, "group_name", result.group_name);
    setUserInfoNumber(info, "result_code", result.result_code);
    postUserInfo(kDeleteGroupNotification, std::move(info));
}

// The ids are texts in this struct, while groupListAllCallback gets them as numbers; hence the
// different setter for the same "groupID" key.
void InviteAdapter::groupListCallback(const int& code, const std::string& msg,
                                      const std::list<GroupResponseStruct>& result)
{
    Array groups;
    for (const GroupResponseStruct& group : result) {
        Dictionary d;
        setUserInfoText(d, "groupID", group.group_id);
        setUserInfoText(d, "groupName", group.group_name);
        groups.emplace_back(std::move(d));
    }
    Dictionary info = errorCodeUserInfo(code, msg);
    info["groupData"] = std::move(groups);
    postUserInfo(kGetGroupNotification, std::move(info));
}

void InviteAdapter::groupListAllCallback(const int& code, const std::string& msg,
                                         const std::list<GroupAllResponseStruct>& result)
{
    Array groups;
    for (const GroupAllResponseStruct& group : result) {
        // A group without contacts still gets its "membersArray", empty.
        Array members = contactArray(group.contacts);
        Dictionary d;
        setUserInfoNumber(d, "groupID", group.group_id);
        setUserInfoText(d, "groupName", group.group_name);
        d["membersArray"] = std::move(members);
        groups.emplace_back(std::move(d));
    }
    Dictionary info = errorCodeUserInfo(code, msg);
    info["groupData"] = std::move(groups);
    postUserInfo(kGetGroupsAndMembersNotification, std::move(info));
}

void InviteAdapter::getContactsByGroupCallback(const int& code, const std::string& msg,
                                               const std::list<ContactsStruct>& result)
{
    postMembersByGroup(code, msg, result, nullptr);
}

void InviteAdapter::postMembersByGroup(const int& code, const std::string& msg,
                                       const std::list<ContactsStruct>& result, const Asked* asked)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    info["zumetData"] = contactArray(result);
    setAsked(info, asked);
    postUserInfo(kGetMembersByGroupNotification, std::move(info));
}

void InviteAdapter::addContactsToGroupCallback(const int& code, const std::string& msg,
                                               const AddContactsToGroupResponseStruct& result)
{
    postAddedMembers(code, msg, result, nullptr);
}

void InviteAdapter::postAddedMembers(const int& code, const std::string& msg,
                                     const AddContactsToGroupResponseStruct& result, const Asked* asked)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", result.result_code);
    setUserInfoText(info, "code_description", result.desc);
    // The count the server reports in its answer, not the number of contacts in the request.
    setUserInfoNumber(info, "membersCount", result.add_count);
    setAsked(info, asked);
    postUserInfo(kAddMembersNotification, std::move(info));
}

void InviteAdapter::deleteContactsFromGroupCallback(const int& code, const std::string& msg,
                                                    const DeleteContactsFromGroupResponseStruct& result)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", result.result_code);
    setUserInfoText(info, "code_description", result.desc);
    setUserInfoNumber(info, "deleteCount", result.del_count);
    postUserInfo(kDeleteMemberNotification, std::move(info));
}

// The callback interface has this slot, but nothing is posted for it, so no screen can wait for
// its answer.
void InviteAdapter::lazyGroupContactsSyncCallback(const int&, const std::string&,
                                                  const LazyGroupContactsSyncResponseStruct&)
{
}

void InviteAdapter::getZumetContanctsCallback(const int& code, const std::string& msg,
                                              const getContanctsResponseStruct& result)
{
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "AssistantTotal", result.count); // the server's total, not the page's length
    // Only the contacts of this answer: with a total of 120 and 20 contacts delivered,
    // "AssistantTotal" carries 120 and this array has 20 entries.
    info["zumetData"] = contactArray(result.contacts);
    postUserInfo(kGetZumetNotification, std::move(info));
}

void InviteAdapter::getContanctsCallback(const int&, const std::string&, const std::list<ContactsStruct>&) { }

// The nine fields of a service are texts and are copied unchanged, the remaining count and the
// start and end times included; a receiver that wants to calculate with them has to parse them
// itself.
void InviteAdapter::getServiceListCallback(const int& code, const std::string& msg,
                                           const getServiceListResponseStruct& result)
{
    Array services;
    for (const ServiceStruct& service : result.services) {
        Dictionary d;
        setUserInfoText(d, "package_id", service.package_id);
        setUserInfoText(d, "package_name", service.package_name);
        setUserInfoText(d, "service_id", service.service_id);
        setUserInfoText(d, "service_name", service.service_name);
        setUserInfoText(d, "service_alias", service.service_alias);
        setUserInfoText(d, "surplus_count", service.surplus_count);
        setUserInfoText(d, "start_use_time", service.start_use_time);
        setUserInfoText(d, "end_use_time", service.end_use_time);
        setUserInfoText(d, "use_type", service.use_type);
        services.emplace_back(std::move(d));
    }
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", result.result_code);
    setUserInfoText(info, "descrip", result.desc);
    info["zumetData"] = std::move(services);
    postUserInfo(kGetServiceNotification, std::move(info));
}

void InviteAdapter::addressBookCallback(const int& code, const std::string& msg,
                                        const AddressBookResponseStruct& result)
{
    // Checked before anything is built. When it holds, this segment gets no notification, so a
    // screen sending segments one after another must not rely on an answer for each of them.
    if (AppDelegateHooks::alertIfSignInExpired(result.result_code))
        return;
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", result.result_code);
    setUserInfoText(info, "code_description", result.desc);
    setUserInfoNumber(info, "segmentIndex", result.sync_id);
    setUserInfoText(info, "date", result.date);
    postUserInfo(kBackupContactsNotification, std::move(info));
}

void InviteAdapter::addressBookRestoreCallback(const int& code, const std::string& msg,
                                               const getContanctsResponseStruct& result)
{
    // Each way out writes its own "LEAVE", so the log pairs up; a further early return needs one
    // too.
    RAVO_LOG_DETRC("ENTER");
    if (AppDelegateHooks::alertIfSignInExpired(result.result_code)) {
        RAVO_LOG_DETRC("LEAVE");
        return;
    }
    Array contacts;
    for (const ContactsStruct& contact : result.contacts) {
        // Built by hand and not with contactDictionary: a restored contact has just two texts, and
        // its number is under "phone_number" where the other lists use "number".
        Dictionary d;
        setUserInfoText(d, "name", contact.display_name);
        setUserInfoText(d, "phone_number", contact.phone_number);
        contacts.emplace_back(std::move(d));
    }
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", result.result_code);
    setUserInfoNumber(info, "segmentIndex", result.sync_id);
    setUserInfoText(info, "descrip", result.desc);
    // Taken from the answer's count field, which need not equal the number of contacts in
    // "zumetData".
    setUserInfoNumber(info, "total", result.count);
    info["zumetData"] = std::move(contacts);
    postUserInfo(kRestoreContactsNotification, std::move(info));
    RAVO_LOG_DETRC("LEAVE");
}
