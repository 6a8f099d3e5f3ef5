#pragma once
// The address-book backup and restore, the contacts restore, the colleague
// look-up and the service list. Each sends one request from `excuteCommand`
// (the request record is read there only), answers once through its
// IInviteCallback operation and then has the module manager delete it.
// Main thread only.

#include "logic/invite/InviteCommand.h"

// Backs up one segment: a form POST of the token, the run's book_uuid, the
// segment number text and the segment's contacts (names and numbers). The
// body holds the token, so nothing of the request is logged. Every report
// carries the segment number back.
class AddressBookCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/addressbook.json";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    int sync_id { 0 };
};

// Fetches one segment of the latest backup: a POST of the token and the
// segment number, with no header of its own; only the address is logged.
class AddressBookRestoreCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/addressbook_restore.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    int sync_id { 0 };
};

// One page of stored contacts by position: a GET of the device id, since_id
// and count, no token. Its payload sits at the root's "contacts".
class ContactsRestoreCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/restore.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// One page of the uploaded contacts who use the product: a GET of the device
// id, since_id (the id of the last contact received) and count.
class GetZumetContanctsCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "contacts/get_zumet_contancts.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// The user's service packages: a GET of the device id. Its payload sits at
// the root's "services"; the answer is not logged.
class ServiceListCommand final : public InviteCommand {
public:
    static constexpr const char* kPath = "service/list.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};
