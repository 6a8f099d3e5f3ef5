/*
 * Maps each invite operation to the command type that carries it out and starts that command with
 * the caller's callback and record. The module keeps nothing between calls: the results arrive
 * later through the callback, so the callback object has to live until then, while the record is
 * needed only during the call. The commands receive both as untyped pointers, so the record type
 * passed here must be the one the chosen command casts to; the compiler does not check the match.
 */
#include "logic/invite/InviteModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/invite/InviteBackupCommands.h"
#include "logic/invite/InviteCommands.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

void InviteModule::sendAgain(IInviteCallback* callback, const SendAgainRequestStruct& request)
{
    // callback already has the type IInviteCallback*, the exact type that takeCallback casts back
    // to. Passing a pointer to a derived class through void* instead could give a wrong address.
    AbstractLogic<SendAgainCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::contactsSync(IInviteCallback* callback, const ContactsSyncRequestStruct& request)
{
    AbstractLogic<ContactsSyncCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::groupUpdate(IInviteCallback* callback, const GroupUpdateRequestStruct& request)
{
    AbstractLogic<GroupUpdateCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::groupDelete(IInviteCallback* callback, const GroupRequestStruct& request)
{
    AbstractLogic<GroupDeleteCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::groupList(IInviteCallback* callback)
{
    // No record exists for this operation, and the command ignores its request parameter.
    AbstractLogic<GroupListCommand>::executeLogic(callback, nullptr, nullptr);
}

void InviteModule::groupListALL(IInviteCallback* callback)
{
    AbstractLogic<GroupListAllCommand>::executeLogic(callback, nullptr, nullptr);
}

void InviteModule::getContactsByGroup(IInviteCallback* callback, const GroupRequestStruct& request)
{
    AbstractLogic<GetContactsByGroupCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::addContactsToGroup(IInviteCallback* callback, const ContactsInGroupRequestStruct& request)
{
    // The add, the removal and the lazy sync take the same record type, so naming the wrong
    // command here would still compile and would change the group differently.
    AbstractLogic<AddContactsToGroupCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::deleteContactsFromGroup(IInviteCallback* callback, const ContactsInGroupRequestStruct& request)
{
    AbstractLogic<DeleteContactsFromGroupCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::lazyGroupContactsSync(IInviteCallback* callback, const ContactsInGroupRequestStruct& request)
{
    AbstractLogic<LazyGroupContactsSyncCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::getZumetContancts(IInviteCallback* callback, const GetContanctsRequestStruct& request)
{
    // Shares its record type with getContancts below, but this command asks only for contacts who
    // use the product, while the other pages through the stored contacts.
    AbstractLogic<GetZumetContanctsCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::getContancts(IInviteCallback* callback, const GetContanctsRequestStruct& request)
{
    AbstractLogic<ContactsRestoreCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::getServiceList(IInviteCallback* callback)
{
    AbstractLogic<ServiceListCommand>::executeLogic(callback, nullptr, nullptr);
}

void InviteModule::addressBook(IInviteCallback* callback, const AddressBookRequestStruct& request)
{
    // One call backs up one segment, so a backup in several segments takes several calls, each
    // with its own command and its own report.
    AbstractLogic<AddressBookCommand>::executeLogic(callback, &request, nullptr);
}

void InviteModule::addressBookRestor(IInviteCallback* callback, const AddressBookRestoreRequestStruct& request)
{
    AbstractLogic<AddressBookRestoreCommand>::executeLogic(callback, &request, nullptr);
}
