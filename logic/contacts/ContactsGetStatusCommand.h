#pragma once
// Asks for the server's version of the caller data: a GET of
// "contacts/get_my_contacts_status.json" with the token. Calls
// ContactsGetContactsStatusCallback exactly once, then has the module manager
// delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IContactsCallback;

class ContactsGetStatusCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/get_my_contacts_status.json";

    ContactsGetStatusCommand() = default;
    ~ContactsGetStatusCommand() override = default;

    // The request is not read.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
