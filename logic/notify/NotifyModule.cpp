/*
 * Turns each notification operation into one run of its own command class. The caller's callback
 * and the address of its request record reach the command as void pointers, so the class named in
 * each template argument must be the one that casts them back to these same types.
 */
#include "logic/notify/NotifyModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/notify/CommitPublicResCommand.h"
#include "logic/notify/GetBroadcastCommand.h"
#include "logic/notify/PublicContactsCommand.h"

// AbstractLogic lists each command with the module manager before starting
// it, so nothing is added here.

ICommand* NotifyModule::getBroadcast(INotifyCallback* callback, const GetBroadcastRequestStruct& request)
{
    return AbstractLogic<GetBroadcastCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* NotifyModule::getPublicContractList(INotifyCallback* callback, const GetPublicContractsRequestStruct& request)
{
    return AbstractLogic<PublicContactsCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* NotifyModule::commitPublicRes(INotifyCallback* callback, const CommitPublicResRequestStruct& request)
{
    return AbstractLogic<CommitPublicResCommand>::executeLogic(callback, &request, nullptr);
}
