#pragma once
// The stateless implementation of IContacts: each operation makes one command
// through the module manager and returns it as a key. The module manager
// creates it on first use and keeps it for the life of the process. Main
// thread only.

#include "logic/contacts/IContacts.h"

class ContactsModule final : public IContacts {
public:
    ICommand* contactsStructure(IContactsCallback* callback, const ContactsStructureRequestStruct& request) override;
    ICommand* contactsMyDepartment(IContactsCallback* callback) override;
    ICommand* contactsSearch(IContactsCallback* callback, const ContactsSearchRequestStruct& request) override;
    ICommand* contactsPersonDetail(IContactsCallback* callback,
                                   const ContactsPersonDetailRequestStruct& request) override;
    ICommand* contactsGetKey(IContactsCallback* callback) override;
    ICommand* contactsGetMyContactsUppackage(IContactsCallback* callback, const std::string& unused) override;
    ICommand* contactsGetAccessiableResourcesy(IContactsCallback* callback) override;
    ICommand* contactsDepartDetail(IContactsCallback* callback,
                                   const ContactsDepartDetailRequestStruct& request) override;
    ICommand* contactsAccusation(IContactsCallback* callback, const ContactsAccusationRequestStruct& request) override;
    ICommand* contactsGetStatus(IContactsCallback* callback) override;
    ICommand* contactsGetMyContacts(IContactsCallback* callback) override;
    ICommand* contactsDownloadMyContacts(IContactsCallback* callback,
                                         const ContactsDownloadRequestStruct& request) override;
};
