#pragma once
// One page of a search of the whole directory for what the user typed (a
// name, a number, a user name): a GET of "contacts/search_all.json" with the
// token, the key and the page in the query (in English areas also "version"
// 2 and the language), no envelope, no cache. The URL carries the token, so
// neither it nor the token is logged. Calls contactsSearchCallback exactly
// once, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IContactsCallback;

class ContactsSearchCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/search_all.json";

    ContactsSearchCommand() = default;
    ~ContactsSearchCommand() override = default;

    // REQUIRES: `request` points to an IContacts::ContactsSearchRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
