#include "logic/assistant/AssistantModule.h"

#include "logic/assistant/ImSureReadCommand.h"
#include "logic/command/AbstractLogic.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* AssistantModule::imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request)
{
    return AbstractLogic<ImSureReadCommand>::executeLogic(callback, &request, nullptr);
}
