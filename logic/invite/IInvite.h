#pragma once
// The contact-group and invitation service: one operation per server
// request. Each operation starts one command that reads the whole request
// record before the operation returns (the caller may drop it then) and
// answers exactly once through the IInviteCallback given first, on a later
// pass of the main run loop. Main thread only.
//
// Records are plain values: texts are UTF-8 and start empty, lists start
// empty, integers are set by the caller. Texts are raw: the commands encode
// them once. Groups are named, never numbered, in every request.

#include "logic/assistant/ContactsStruct.h"

#include <list>
#include <string>

class IInviteCallback;

class IInvite {
public:
    struct SendAgainRequestStruct {
        std::string event_id;
        int notice_type { 0 };
    };

    struct ContactsSyncRequestStruct {
        std::list<ContactsStruct> contacts; // only names and numbers travel
    };

    // Creating: the new name and an empty old name; renaming: the new name
    // and the current one.
    struct GroupUpdateRequestStruct {
        std::string group_name;
        std::string old_group_name;
    };

    struct GroupRequestStruct {
        std::string group_name;
    };

    struct ContactsInGroupRequestStruct {
        std::string group_name;
        std::list<ContactsStruct> contacts;
    };

    struct GetContanctsRequestStruct {
        int since_id { 0 };
        int count { 0 };
    };

    // Names and numbers go into the contacts text as they stand here: the
    // backup screen encodes each once as part of the backup's own format,
    // and the restore screen decodes them once.
    struct AddressBookRequestStruct {
        std::string book_uuid;
        std::string sync_id; // the segment number as decimal text
        std::list<ContactsStruct> contacts; // names and numbers only travel
    };

    struct AddressBookRestoreRequestStruct {
        int sync_id { 0 };
    };

    // Slot 0: announce an event again ("events/send_again.json").
    virtual void sendAgain(IInviteCallback* callback, const SendAgainRequestStruct& request) = 0;
    // Slot 1: upload the phone's contacts.
    virtual void contactsSync(IInviteCallback* callback, const ContactsSyncRequestStruct& request) = 0;
    // Slot 2: create or rename a group.
    virtual void groupUpdate(IInviteCallback* callback, const GroupUpdateRequestStruct& request) = 0;
    // Slot 3: delete a group.
    virtual void groupDelete(IInviteCallback* callback, const GroupRequestStruct& request) = 0;
    // Slot 4: the group names.
    virtual void groupList(IInviteCallback* callback) = 0;
    // Slot 5: every group with its members.
    virtual void groupListALL(IInviteCallback* callback) = 0;
    // Slot 6: the members of one group.
    virtual void getContactsByGroup(IInviteCallback* callback, const GroupRequestStruct& request) = 0;
    // Slot 7: add members to a group.
    virtual void addContactsToGroup(IInviteCallback* callback, const ContactsInGroupRequestStruct& request) = 0;
    // Slot 8: remove members from a group.
    virtual void deleteContactsFromGroup(IInviteCallback* callback, const ContactsInGroupRequestStruct& request) = 0;
    // Slot 9: the lazy member sync of a group.
    virtual void lazyGroupContactsSync(IInviteCallback* callback, const ContactsInGroupRequestStruct& request) = 0;
    // Slot 10: one page of the uploaded contacts who use the product.
    virtual void getZumetContancts(IInviteCallback* callback, const GetContanctsRequestStruct& request) = 0;
    // Slot 11: one page of the stored contacts, by position.
    virtual void getContancts(IInviteCallback* callback, const GetContanctsRequestStruct& request) = 0;
    // Slot 12: the user's service packages with what is left of them.
    virtual void getServiceList(IInviteCallback* callback) = 0;
    // Slot 13: back up one segment of the address book.
    virtual void addressBook(IInviteCallback* callback, const AddressBookRequestStruct& request) = 0;
    // Slot 14: fetch one segment of the latest address-book backup.
    virtual void addressBookRestor(IInviteCallback* callback, const AddressBookRestoreRequestStruct& request) = 0;

    virtual ~IInvite() = default;
};

// Receives every answer of the invite service, inside the command's answer
// handler on the main thread; a receiver copies what it keeps. `code`: the
// server's "code" (0 on success or when absent), -1 with "数据错误,请重试"
// for an unreadable answer, or a transport code (-2 not 200, -3 timeout,
// -4 no exchange, -6 gzip). The result is filled only when the code is 0
// and the answer has its payload; otherwise it is the new one (but for the
// segment number of a backup or restore, which every report carries).
class IInviteCallback {
public:
    struct SendAgainResponseStruct {
        int return_code { 0 };
        std::string mess;
    };

    struct ContactsSyncResponseStruct {
        int result_code { -1 };
        int sync_count { 0 };
    };

    // group_name is never filled by an answer.
    struct GroupOperateResponseStruct {
        int result_code { -1 };
        int group_id { 0 };
        std::string group_name;
    };

    struct GroupResponseStruct {
        std::string group_id; // a text only: a numeric id reads as empty
        std::string group_name;
    };

    struct GroupAllResponseStruct {
        int group_id { 0 };
        std::string group_name;
        std::list<ContactsStruct> contacts;
    };

    struct AddContactsToGroupResponseStruct {
        int result_code { -1 };
        std::string desc;
        int add_count { 0 };
    };

    struct DeleteContactsFromGroupResponseStruct {
        int result_code { -1 };
        std::string desc;
        int del_count { 0 };
    };

    struct LazyGroupContactsSyncResponseStruct {
        int result_code { -1 };
        std::string desc;
        std::string sync_count; // the count in decimal
    };

    // sync_id: the segment number of the request the answer belongs to, set
    // whatever the outcome.
    struct AddressBookResponseStruct {
        int result_code { -1 };
        std::string desc;
        std::string date; // of the backup, as the server writes it
        int sync_id { 0 };
    };

    // A restore segment or a look-up page. count is the server's total, not
    // the length of contacts; sync_id is the restored segment's number (the
    // look-up leaves it 0).
    struct getContanctsResponseStruct {
        int result_code { -1 };
        std::string desc;
        int count { 0 };
        std::list<ContactsStruct> contacts;
        int sync_id { 0 };
    };

    // One service package; every field is the server's text as sent (a
    // number sent in place of a text reads as empty).
    struct ServiceStruct {
        std::string package_id;
        std::string package_name;
        std::string service_id;
        std::string service_name;
        std::string service_alias;
        std::string surplus_count;
        std::string start_use_time;
        std::string end_use_time;
        std::string use_type;
    };

    struct getServiceListResponseStruct {
        int result_code { -1 };
        std::string desc;
        std::list<ServiceStruct> services; // in answer order
    };

    virtual void sendAgainCallback(const int& code, const std::string& msg, const SendAgainResponseStruct& result) = 0;
    virtual void contactsSyncCallback(const int& code, const std::string& msg,
                                      const ContactsSyncResponseStruct& result) = 0;
    virtual void groupUpdateCallback(const int& code, const std::string& msg,
                                     const GroupOperateResponseStruct& result) = 0;
    virtual void groupDeleteCallback(const int& code, const std::string& msg,
                                     const GroupOperateResponseStruct& result) = 0;
    virtual void groupListCallback(const int& code, const std::string& msg,
                                   const std::list<GroupResponseStruct>& result) = 0;
    virtual void groupListAllCallback(const int& code, const std::string& msg,
                                      const std::list<GroupAllResponseStruct>& result) = 0;
    virtual void getContactsByGroupCallback(const int& code, const std::string& msg,
                                            const std::list<ContactsStruct>& result) = 0;
    virtual void addContactsToGroupCallback(const int& code, const std::string& msg,
                                            const AddContactsToGroupResponseStruct& result) = 0;
    virtual void deleteContactsFromGroupCallback(const int& code, const std::string& msg,
                                                 const DeleteContactsFromGroupResponseStruct& result) = 0;
    virtual void lazyGroupContactsSyncCallback(const int& code, const std::string& msg,
                                               const LazyGroupContactsSyncResponseStruct& result) = 0;
    virtual void getZumetContanctsCallback(const int& code, const std::string& msg,
                                           const getContanctsResponseStruct& result) = 0;
    virtual void getContanctsCallback(const int& code, const std::string& msg,
                                      const std::list<ContactsStruct>& result) = 0;
    virtual void getServiceListCallback(const int& code, const std::string& msg,
                                        const getServiceListResponseStruct& result) = 0;
    virtual void addressBookCallback(const int& code, const std::string& msg,
                                     const AddressBookResponseStruct& result) = 0;
    virtual void addressBookRestoreCallback(const int& code, const std::string& msg,
                                            const getContanctsResponseStruct& result) = 0;

    virtual ~IInviteCallback() = default;
};
