#pragma once
// The ten invite commands of the contact groups, the contact upload and the
// resend. Each sends one request from `excuteCommand` (the request record
// is read there only), answers once through its IInviteCallback operation
// and then has the module manager delete it. Main thread only.

#include "logic/invite/InviteCommand.h"

// Asks the server to announce an event again: a form POST of the device id,
// the event id and the notice type. Reads its answer under "event".
class SendAgainCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "events/send_again.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Uploads the phone's contacts (names and numbers only): a form POST of the
// device id and the contacts text.
class ContactsSyncCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/sync.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Creates (empty old name) or renames a group: a form POST of the device
// id, the new name and the old name, which is sent even when empty.
class GroupUpdateCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/group_update.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Deletes a group: a form POST of the device id and the group name.
class GroupDeleteCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/group_del.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// The group names: a GET with the device id, sent with the form header.
class GroupListCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/group_list.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Every group with its members: a GET with the device id and no header.
class GroupListAllCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/group_list_all.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// The members of one group: a GET with the device id and the group name,
// no header. Prints its address (no token in it) to standard output.
class GetContactsByGroupCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/get_contacts_by_group.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Adds members to a group: a form POST of the device id, the group name and,
// unless there are none, the members.
class AddContactsToGroupCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/add_contacts_to_group.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Removes members from a group: a form POST of the device id, the group
// name and the members ("null\n" for none).
class DeleteContactsFromGroupCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/del_contacts_from_group.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// The lazy member sync of a group: a form POST of the device id, the group
// name and the members ("null\n" for none).
class LazyGroupContactsSyncCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/lazy_group_contacts_sync.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};
