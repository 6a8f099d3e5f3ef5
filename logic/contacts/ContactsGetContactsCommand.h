#pragma once
// Asks for the size and address of the caller-data package: a GET of
// "contacts/get_my_contacts.json" with the token. Calls
// ContactsGetContactsCallback exactly once, then has the module manager
// delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IContactsCallback;

class ContactsGetContactsCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/get_my_contacts.json";

    ContactsGetContactsCommand() = default;
    ~ContactsGetContactsCommand() override = default;

    // The request is not read.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
