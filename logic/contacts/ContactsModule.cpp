/*
 * Turns each directory operation into one command object and returns that command to the caller.
 * The operations share no state: the template argument picks the command, and the callback and
 * request travel to it as untyped pointers. The result comes later through the callback, or before
 * the operation returns when a command is answered from the cache.
 */
#include "logic/contacts/ContactsModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/contacts/ContactsAccusationCommand.h"
#include "logic/contacts/ContactsDepartDetailCommand.h"
#include "logic/contacts/ContactsDownloadCommand.h"
#include "logic/contacts/ContactsGetAccessiableResourcesCommand.h"
#include "logic/contacts/ContactsGetContactsCommand.h"
#include "logic/contacts/ContactsGetKeyCommand.h"
#include "logic/contacts/ContactsGetMyContactsUppackageCommand.h"
#include "logic/contacts/ContactsGetStatusCommand.h"
#include "logic/contacts/ContactsMyDepartmentCommand.h"
#include "logic/contacts/ContactsPersonDetailCommand.h"
#include "logic/contacts/ContactsSearchCommand.h"
#include "logic/contacts/ContactsStructureCommand.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* ContactsModule::contactsStructure(IContactsCallback* callback, const ContactsStructureRequestStruct& request)
{
    // The command casts the request back from void*, so the compiler does not check the pairing:
    // the struct passed here must be the one that ContactsStructureCommand expects.
    return AbstractLogic<ContactsStructureCommand>::executeLogic(callback, &request, nullptr);
}

// A cached answer arrives during this call, and the command may be deleted before it returns.
// Treat the result as a key to compare, not as an object to use.
ICommand* ContactsModule::contactsMyDepartment(IContactsCallback* callback)
{
    return AbstractLogic<ContactsMyDepartmentCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* ContactsModule::contactsSearch(IContactsCallback* callback, const ContactsSearchRequestStruct& request)
{
    return AbstractLogic<ContactsSearchCommand>::executeLogic(callback, &request, nullptr);
}

// As with contactsMyDepartment, a cached answer can reach the callback before the caller has the
// returned key.
ICommand* ContactsModule::contactsPersonDetail(IContactsCallback* callback,
                                               const ContactsPersonDetailRequestStruct& request)
{
    return AbstractLogic<ContactsPersonDetailCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ContactsModule::contactsGetKey(IContactsCallback* callback)
{
    return AbstractLogic<ContactsGetKeyCommand>::executeLogic(callback, nullptr, nullptr);
}

// The string's address is handed on, but the command never reads it, so its content has no effect
// on the request.
ICommand* ContactsModule::contactsGetMyContactsUppackage(IContactsCallback* callback, const std::string& unused)
{
    return AbstractLogic<ContactsGetMyContactsUppackageCommand>::executeLogic(callback, &unused, nullptr);
}

ICommand* ContactsModule::contactsGetAccessiableResourcesy(IContactsCallback* callback)
{
    return AbstractLogic<ContactsGetAccessiableResourcesCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* ContactsModule::contactsDepartDetail(IContactsCallback* callback,
                                               const ContactsDepartDetailRequestStruct& request)
{
    return AbstractLogic<ContactsDepartDetailCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ContactsModule::contactsAccusation(IContactsCallback* callback,
                                             const ContactsAccusationRequestStruct& request)
{
    return AbstractLogic<ContactsAccusationCommand>::executeLogic(callback, &request, nullptr);
}

// The answer arrives in ContactsGetContactsStatusCallback, whose name differs from that of the
// operation.
ICommand* ContactsModule::contactsGetStatus(IContactsCallback* callback)
{
    return AbstractLogic<ContactsGetStatusCommand>::executeLogic(callback, nullptr, nullptr);
}

// Delivers only the package's size and address, through ContactsGetContactsCallback; no file is
// fetched by this command.
ICommand* ContactsModule::contactsGetMyContacts(IContactsCallback* callback)
{
    return AbstractLogic<ContactsGetContactsCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* ContactsModule::contactsDownloadMyContacts(IContactsCallback* callback,
                                                     const ContactsDownloadRequestStruct& request)
{
    return AbstractLogic<ContactsDownloadCommand>::executeLogic(callback, &request, nullptr);
}
