#include "logic/invite/InviteModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/invite/InviteCommands.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

void InviteModule::sendAgain(IInviteCallback* callback, const SendAgainRequestStruct& request)
{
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
