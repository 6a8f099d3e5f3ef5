/*
 * Maps each operation of the service to one command class and starts it through AbstractLogic,
 * passing the callback and the address of the request as untyped pointers.
 */
#include "logic/more/MoreModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/more/FeedbackCommand.h"
#include "logic/more/HelpCommand.h"
#include "logic/more/OrgPublicPhoneNumberCommand.h"
#include "logic/more/OrgPublicResCategoryCommand.h"
#include "logic/more/VersionCommand.h"

// AbstractLogic lists each command with the module manager before starting
// it, so nothing is added here.

ICommand* MoreModule::getVersion(IMoreCallback* callback)
{
    // The null request is fine because VersionCommand ignores that parameter.
    return AbstractLogic<VersionCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* MoreModule::feedback(IMoreCallback* callback, const FeedbackRequestStruct& request)
{
    return AbstractLogic<FeedbackCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* MoreModule::getHelp(IMoreCallback* callback)
{
    return AbstractLogic<HelpCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* MoreModule::orgPublicResCategory(IMoreCallback* callback, const std::string& timestamp)
{
    // The string's address loses its type here, and OrgPublicResCategoryCommand casts it back to
    // const std::string*. Change both sides together, since the compiler can't catch a mismatch
    // through void*.
    return AbstractLogic<OrgPublicResCategoryCommand>::executeLogic(callback, &timestamp, nullptr);
}

ICommand* MoreModule::orgPublicPhoneNumber(IMoreCallback* callback, const OrgPublicPhoneNumberRequestStruct& request)
{
    return AbstractLogic<OrgPublicPhoneNumberCommand>::executeLogic(callback, &request, nullptr);
}
