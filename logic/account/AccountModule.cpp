/*
 * Starts one command for each account operation and hands its pointer back as the key of the
 * request. The template argument chooses the command; the callback and the address of the request
 * record travel to it as untyped pointers, which the command casts back in excuteCommand. The
 * answer does not come through here: the command's onResponse later calls the callback directly.
 * The module keeps no state between calls, so several requests can be under way, told apart by the
 * returned pointer.
 */
#include "logic/account/AccountModule.h"

#include "logic/account/GetAdminInfoCommand.h"
#include "logic/account/GetPublickeyCommand.h"
#include "logic/account/PersonDetailCommand.h"
#include "logic/account/PolicyCommand.h"
#include "logic/account/RouteCommand.h"
#include "logic/account/UpdateUserPswCommand.h"
#include "logic/account/UpdateUserStatusCommand.h"
#include "logic/account/UpptCommand.h"
#include "logic/account/VerifyCredentialsCommand.h"
#include "logic/account/VerifyTokenCommand.h"
#include "logic/command/AbstractLogic.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* AccountModule::verifyCredentials(IAccountCallback* callback, const VerifyCredentialsRequestStruct& request)
{
    // The record loses its type on this path, so the compiler cannot notice a command paired with
    // the wrong record; change both together.
    return AbstractLogic<VerifyCredentialsCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AccountModule::getPersonDetail(IAccountCallback* callback)
{
    return AbstractLogic<PersonDetailCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AccountModule::getPolicy(IAccountCallback* callback)
{
    return AbstractLogic<PolicyCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AccountModule::verifyToken(IAccountCallback* callback)
{
    return AbstractLogic<VerifyTokenCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AccountModule::updateUserPsw(IAccountCallback* callback, const UpdateUserPswRequestStruct& request)
{
    return AbstractLogic<UpdateUserPswCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AccountModule::updateUserStatus(IAccountCallback* callback, const UpdateUserStatusRequestStruct& request)
{
    return AbstractLogic<UpdateUserStatusCommand>::executeLogic(callback, &request, nullptr);
}

// The password reminder runs as GetAdminInfoCommand, which posts the record's email field.
ICommand* AccountModule::forgetPwd(IAccountCallback* callback, const GetAdminInfoRequestStruct& request)
{
    return AbstractLogic<GetAdminInfoCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AccountModule::upPUSH_Token(IAccountCallback* callback, const UpPtRequestStruct& request)
{
    return AbstractLogic<UpptCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AccountModule::route(IAccountCallback* callback, const RouteRequestStruct& request)
{
    return AbstractLogic<RouteCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AccountModule::getPublicKey(IAccountCallback* callback)
{
    return AbstractLogic<GetPublickeyCommand>::executeLogic(callback, nullptr, nullptr);
}
