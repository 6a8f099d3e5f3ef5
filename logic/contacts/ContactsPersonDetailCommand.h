#pragma once
// One colleague's card: a GET of "contacts/person_detail.json?" with the
// form (search info, token, for a domain enterprise "version" 2, in English
// areas the language) in the envelope after the "?", the answer kept in the
// response cache for an hour. Whether the user signed in as a domain
// enterprise is taken when the request is made and decides which answer
// shape is read, even if the setting changes before the answer comes. Calls
// contactsPersonDetailCallback exactly once, then has the module manager
// delete it; a cached answer arrives inside excuteCommand. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"


class IContactsCallback;

class ContactsPersonDetailCommand : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/person_detail.json?";

    ContactsPersonDetailCommand() = default;
    ~ContactsPersonDetailCommand() override = default;

    // REQUIRES: `request` points to an IContacts::ContactsPersonDetailRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
    bool domain { false }; // the shape asked for
};
