#pragma once
// Reports a phone number as a nuisance: a form POST of
// "contacts/accusation.json" whose body starts with "?" and carries the
// number, the kind, the description and the token. The body is never
// logged. Calls ContactsAccusationCallback exactly once, then has the module
// manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

#include <string>

class IContactsCallback;

class ContactsAccusationCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/accusation.json";

    ContactsAccusationCommand() = default;
    ~ContactsAccusationCommand() override = default;

    // REQUIRES: `request` points to an IContacts::ContactsAccusationRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
    std::string form; // the body; kept until the exchange is over
};
