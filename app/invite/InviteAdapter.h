#pragma once
// The screens' one entry to the invite service. Forwarders hand each request
// to the invite module with the adapter as the callback; every answer is
// posted on the default centre with "errorCode" (the code as decimal text)
// and "errorMessage", plus its own keys, as texts, arrays of dictionaries or
// both. List keys are always present, empty arrays included. Result code 2
// (sign-in expired) is acted on only for the backup and the restore: the
// application delegate's tipsRegistration, and nothing is posted. Holds no
// results between requests. Main thread only.
//
// Notifications (besides "errorCode" and "errorMessage"):
//   "SYNCHRONIZE_CONTACTS_NOTIFICATION"      resultCode, syncCount
//   "ADD_GROUP_NOTIFICATION"                 groupID, groupName, resultCode, requestGroupName,
//                                            requestID
//   "DELETE_GROUP_NOTIFICATION"              group_id, group_name, result_code
//   "GET_GROUP_NOTIFICATION"                 groupData [groupID, groupName]
//   "GET_GROUPS_AND_MEMBERS_NOTIFICATION"    groupData [groupID, groupName, membersArray [contact]]
//   "GET_MEMBERS_BY_GROUPID_NOTIFICATION"    zumetData [contact], requestGroupName, requestID
//   "ADD_MEMBERS_TO_GROUP_NOTIFICATION"      result_code, code_description, membersCount,
//                                            requestGroupName, requestID
//   "DELETE_MEMBER_FROM_GROUP_NOTIFICATION"  result_code, code_description, deleteCount
//   "GET_ZUMET_NOTIFICATION"                 AssistantTotal, zumetData [contact]
//   "GET_SERVICE_NOTIFICATION"               result_code, descrip, zumetData [service]
//   "BACKUP_CONTACTS_NOTIFICATION"           result_code, code_description, segmentIndex, date
//   "RESTORE_CONTACTS_NOTIFICATION"          result_code, segmentIndex, descrip, total,
//                                            zumetData [name, phone_number]
// A contact is id, name, number, noticeType, remindType, isAssist; a service
// the nine texts of its record under their own names. "requestGroupName" is
// the group name of the request answered and "requestID" the id its
// forwarder returned: several screens create, rename and read groups at
// once, two of them under one name, and the server's answer names none. A
// screen takes the answer whose id it was given.

#include "app/shell/AnsweredRequests.h"
#include "logic/invite/IInvite.h"
#include "platform/core/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class InviteAdapter : public IInviteCallback {
public:
    static constexpr const char* kSynchronizeContactsNotification = "SYNCHRONIZE_CONTACTS_NOTIFICATION";
    static constexpr const char* kAddGroupNotification = "ADD_GROUP_NOTIFICATION";
    static constexpr const char* kDeleteGroupNotification = "DELETE_GROUP_NOTIFICATION";
    static constexpr const char* kGetGroupNotification = "GET_GROUP_NOTIFICATION";
    static constexpr const char* kGetGroupsAndMembersNotification = "GET_GROUPS_AND_MEMBERS_NOTIFICATION";
    static constexpr const char* kGetMembersByGroupNotification = "GET_MEMBERS_BY_GROUPID_NOTIFICATION";
    static constexpr const char* kAddMembersNotification = "ADD_MEMBERS_TO_GROUP_NOTIFICATION";
    static constexpr const char* kDeleteMemberNotification = "DELETE_MEMBER_FROM_GROUP_NOTIFICATION";
    static constexpr const char* kGetZumetNotification = "GET_ZUMET_NOTIFICATION";
    static constexpr const char* kGetServiceNotification = "GET_SERVICE_NOTIFICATION";
    static constexpr const char* kBackupContactsNotification = "BACKUP_CONTACTS_NOTIFICATION";
    static constexpr const char* kRestoreContactsNotification = "RESTORE_CONTACTS_NOTIFICATION";
    static constexpr const char* kRequestGroupNameKey = "requestGroupName";
    static constexpr const char* kRequestIdKey = answeredrequests::kRequestIdKey;

    // Tells the answers to group requests apart; never 0.
    using RequestId = answeredrequests::RequestId;
    // The id under "requestID"; 0 when there is none.
    static RequestId answeredRequest(const platform::Dictionary& info);

    // Made on the first call with the module manager's IInvite; never freed.
    static InviteAdapter* sharedInviteAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();

    explicit InviteAdapter(IInvite* invite);
    ~InviteAdapter() override;

    void contactsSync(const IInvite::ContactsSyncRequestStruct& request);
    RequestId groupUpdate(const IInvite::GroupUpdateRequestStruct& request);
    void groupDelete(const IInvite::GroupRequestStruct& request);
    void groupListALL();
    RequestId getContactsByGroup(const IInvite::GroupRequestStruct& request);
    RequestId addContactsToGroup(const IInvite::ContactsInGroupRequestStruct& request);
    void deleteContactsFromGroup(const IInvite::ContactsInGroupRequestStruct& request);
    void getZumetContancts(const IInvite::GetContanctsRequestStruct& request);
    void getServiceList();
    void addressBook(const IInvite::AddressBookRequestStruct& request);
    // A contact as a backup carries it: name and number, each percent-encoded
    // once (the module encodes the whole list once more as a form value).
    struct BackupContact {
        std::string name;
        std::string phone;
    };
    // Sends the first `count` of `contacts` (all, when fewer) as segment
    // `syncId` of the backup `bookUuid`.
    void addressBookSegment(const std::string& bookUuid, int syncId, const std::vector<BackupContact>& contacts,
                            std::size_t count);
    void addressBookRestor(const IInvite::AddressBookRestoreRequestStruct& request);

    void sendAgainCallback(const int& code, const std::string& msg, const SendAgainResponseStruct& result) override;
    void contactsSyncCallback(const int& code, const std::string& msg,
                              const ContactsSyncResponseStruct& result) override;
    void groupUpdateCallback(const int& code, const std::string& msg,
                             const GroupOperateResponseStruct& result) override;
    void groupDeleteCallback(const int& code, const std::string& msg,
                             const GroupOperateResponseStruct& result) override;
    void groupListCallback(const int& code, const std::string& msg,
                           const std::list<GroupResponseStruct>& result) override;
    void groupListAllCallback(const int& code, const std::string& msg,
                              const std::list<GroupAllResponseStruct>& result) override;
    void getContactsByGroupCallback(const int& code, const std::string& msg,
                                    const std::list<ContactsStruct>& result) override;
    void addContactsToGroupCallback(const int& code, const std::string& msg,
                                    const AddContactsToGroupResponseStruct& result) override;
    void deleteContactsFromGroupCallback(const int& code, const std::string& msg,
                                         const DeleteContactsFromGroupResponseStruct& result) override;
    void lazyGroupContactsSyncCallback(const int& code, const std::string& msg,
                                       const LazyGroupContactsSyncResponseStruct& result) override;
    void getZumetContanctsCallback(const int& code, const std::string& msg,
                                   const getContanctsResponseStruct& result) override;
    void getContanctsCallback(const int& code, const std::string& msg,
                              const std::list<ContactsStruct>& result) override;
    void getServiceListCallback(const int& code, const std::string& msg,
                                const getServiceListResponseStruct& result) override;
    void addressBookCallback(const int& code, const std::string& msg, const AddressBookResponseStruct& result) override;
    void addressBookRestoreCallback(const int& code, const std::string& msg,
                                    const getContanctsResponseStruct& result) override;

private:
    class NamedAnswer;
    // The group request an answer belongs to.
    struct Asked {
        std::string groupName;
        RequestId id { 0 };
    };

    static void setAsked(platform::Dictionary& info, const Asked* asked);
    void postGroupUpdate(const int& code, const std::string& msg, const GroupOperateResponseStruct& result,
                         const Asked* asked);
    void postMembersByGroup(const int& code, const std::string& msg, const std::list<ContactsStruct>& result,
                            const Asked* asked);
    void postAddedMembers(const int& code, const std::string& msg, const AddContactsToGroupResponseStruct& result,
                          const Asked* asked);
    NamedAnswer* namedAnswer(const std::string& groupName);
    // Sends a group request through `send` with a fresh answer that carries
    // the group's name; answers the request's id.
    RequestId sendNamed(const std::string& groupName, const std::function<void(NamedAnswer*)>& send);
    std::unique_ptr<NamedAnswer> releaseNamedAnswer(NamedAnswer* answer);

    static InviteAdapter* s_pInviteAdapter;

    // One per group request under way; each goes with its answer.
    std::list<std::unique_ptr<NamedAnswer>> m_namedAnswers;

    IInvite* m_pInvite { nullptr }; // the module manager's; not owned
};
