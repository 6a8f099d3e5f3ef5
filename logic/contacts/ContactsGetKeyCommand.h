#pragma once
// Asks for the two keys of the enterprise's caller data: a GET of
// "contacts/get_key.json" with the token. The answer holds the keys, so it is
// never logged. Calls contactsGetKeyCallback exactly once, then has the
// module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IContactsCallback;

class ContactsGetKeyCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/get_key.json";

    ContactsGetKeyCommand() = default;
    ~ContactsGetKeyCommand() override = default;

    // The request is not read.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
