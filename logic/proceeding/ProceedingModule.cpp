/*
 * Maps each operation of the event service to the command class that carries it out. The template
 * argument picks the class, the callback and the address of the request go in, and the new command
 * comes back as the caller's key. Commands receive their request as a void pointer and cast it
 * back, so the compiler does not check that record and command belong together; each pairing below
 * has to be kept right by hand.
 */
#include "logic/proceeding/ProceedingModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/proceeding/AppDownloadAppCommand.h"
#include "logic/proceeding/EventAddCommand.h"
#include "logic/proceeding/EventConfirmAcceptCommand.h"
#include "logic/proceeding/EventDeleleteCommand.h"
#include "logic/proceeding/EventReadCommand.h"
#include "logic/proceeding/EventUpdateCommand.h"
#include "logic/proceeding/EventsBackupCommand.h"
#include "logic/proceeding/EventsRestoreCommand.h"
#include "logic/proceeding/EventsSureReadCommand.h"
#include "logic/proceeding/GetDetailByUmidCommand.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* ProceedingModule::eventAdd(IProceedingCallback* callback, const EvnetAddRequestStruct& request)
{
    // The address of a reference is not null, so the fallbacks that commands keep for a missing
    // request are not reached from here. The last argument is the command's extra pointer, which
    // no operation in this class uses.
    return AbstractLogic<EventAddCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::evnetUpdate(IProceedingCallback* callback, const EvnetUpdateRequestStruct& request)
{
    // The update record adds nothing to the fields of an add, so the command class alone makes
    // this a change.
    return AbstractLogic<EventUpdateCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::evnetDelete(IProceedingCallback* callback, const EvnetDeleteRequestStruct& request)
{
    // The record names the event by the server's event_id, whereas an update names it by
    // event_uuid.
    return AbstractLogic<EventDeleleteCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::getDetailByUmid(IProceedingCallback* callback,
                                            const GetDetailByUmidRequestStruct& request)
{
    // One umid can bring back several events, so the answer is a list.
    return AbstractLogic<GetDetailByUmidCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::eventRead(IProceedingCallback* callback, const EvnetReadRequestStruct& request)
{
    return AbstractLogic<EventReadCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::eventBackup(IProceedingCallback* callback, const EvnetBackupListRequestStruct& request)
{
    // The list is turned into text during this call, so later changes to it do not reach the
    // server.
    return AbstractLogic<EventsBackupCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::eventRestore(IProceedingCallback* callback, const EvnetRestoreRequestStruct& request)
{
    // One call brings one page; for the next, the caller calls again with another since_id.
    return AbstractLogic<EventsRestoreCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::evnetSureRead(IProceedingCallback* callback, const EvnetSureReadRequestStruct& request)
{
    return AbstractLogic<EventsSureReadCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::evnetConfirmAccept(IProceedingCallback* callback,
                                               const EvnetConfirmAcceptRequestStruct& request)
{
    // The matching callback operation is confirmAcceptCallback, without the prefix used here.
    return AbstractLogic<EventConfirmAcceptCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::appDownloadApp(IProceedingCallback* callback, const AppDownloadAppRequestStruct& request)
{
    return AbstractLogic<AppDownloadAppCommand>::executeLogic(callback, &request, nullptr);
}
