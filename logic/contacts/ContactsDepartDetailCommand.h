#pragma once
// One department of the directory through the request envelope: a POST of
// "contacts/structure.json" whose form (department id, token, in English
// areas also version and language) travels encrypted, with the answer kept
// in the response cache for an hour. Calls contactsStructureCallback exactly
// once, then has the module manager delete it. A cached answer arrives
// inside excuteCommand, so the command may be gone when that returns. Main
// thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"


class IContactsCallback;

class ContactsDepartDetailCommand : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/structure.json";

    ContactsDepartDetailCommand() = default;
    ~ContactsDepartDetailCommand() override = default;

    // REQUIRES: `request` points to an IContacts::ContactsDepartDetailRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
