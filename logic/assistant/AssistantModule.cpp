#include "logic/assistant/AssistantModule.h"

#include "logic/assistant/AudiosendCommand.h"
#include "logic/assistant/ImSureReadCommand.h"
#include "logic/assistant/MessageReadCommand.h"
#include "logic/assistant/MessageTelsendCommand.h"
#include "logic/assistant/TextsendCommand.h"
#include "logic/command/AbstractLogic.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* AssistantModule::textsend(IAssistantCallback* callback, const TextsendRequestStruct& request)
{
    return AbstractLogic<TextsendCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::audiosend(IAssistantCallback* callback, const AudiosendRequestStruct& request)
{
    return AbstractLogic<AudiosendCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request)
{
    return AbstractLogic<ImSureReadCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::telsend(IAssistantCallback* callback)
{
    return AbstractLogic<MessageTelsendCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AssistantModule::messageRead(IAssistantCallback* callback, const MessageReadRequestStruct& request)
{
    return AbstractLogic<MessageReadCommand>::executeLogic(callback, &request, nullptr);
}
