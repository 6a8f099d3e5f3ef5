#pragma once
// The stateless implementation of IInvite: each operation lists and starts
// one command through the module manager. The module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/invite/IInvite.h"

class InviteModule final : public IInvite {
public:
    void sendAgain(IInviteCallback* callback, const SendAgainRequestStruct& request) override;
    void contactsSync(IInviteCallback* callback, const ContactsSyncRequestStruct& request) override;
    void groupUpdate(IInviteCallback* callback, const GroupUpdateRequestStruct& request) override;
    void groupDelete(IInviteCallback* callback, const GroupRequestStruct& request) override;
    void groupList(IInviteCallback* callback) override;
    void groupListALL(IInviteCallback* callback) override;
    void getContactsByGroup(IInviteCallback* callback, const GroupRequestStruct& request) override;
    void addContactsToGroup(IInviteCallback* callback, const ContactsInGroupRequestStruct& request) override;
    void deleteContactsFromGroup(IInviteCallback* callback, const ContactsInGroupRequestStruct& request) override;
    void lazyGroupContactsSync(IInviteCallback* callback, const ContactsInGroupRequestStruct& request) override;
    void getZumetContancts(IInviteCallback* callback, const GetContanctsRequestStruct& request) override;
    void getContancts(IInviteCallback* callback, const GetContanctsRequestStruct& request) override;
    void getServiceList(IInviteCallback* callback) override;
    void addressBook(IInviteCallback* callback, const AddressBookRequestStruct& request) override;
    void addressBookRestor(IInviteCallback* callback, const AddressBookRestoreRequestStruct& request) override;
};
