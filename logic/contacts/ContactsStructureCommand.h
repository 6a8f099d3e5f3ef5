#pragma once
// One department of the directory in the plain form: a POST of
// "contacts/structure.json" with the department id and the token in the
// query and no body, in English areas also "version=2" and "language=en".
// Calls contactsStructureCallback exactly once with the department's content
// and parent chain, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IContactsCallback;

class ContactsStructureCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/structure.json";

    ContactsStructureCommand() = default;
    ~ContactsStructureCommand() override = default;

    // REQUIRES: `request` points to an IContacts::ContactsStructureRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
