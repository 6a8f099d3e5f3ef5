/*
 * Turns each IAssistant operation into a command of its own class and returns that command to the
 * caller. The operations differ only in the command type given to AbstractLogic and in the record
 * they pass, and no state is kept here between calls. Answers do not come back through these
 * methods but through the IAssistantCallback handed in.
 */
#include "logic/assistant/AssistantModule.h"

#include "logic/assistant/AssistantIntroduceCommand.h"
#include "logic/assistant/AudiosendCommand.h"
#include "logic/assistant/GetAssistantCommand.h"
#include "logic/assistant/GetPhizCommand.h"
#include "logic/assistant/GiftBuyCommand.h"
#include "logic/assistant/GiftRestoreCommand.h"
#include "logic/assistant/GiftUseCommand.h"
#include "logic/assistant/ImSureReadCommand.h"
#include "logic/assistant/MessageReadCommand.h"
#include "logic/assistant/MessageTelsendCommand.h"
#include "logic/assistant/TextsendCommand.h"
#include "logic/assistant/UpdateAssistantCommand.h"
#include "logic/command/AbstractLogic.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* AssistantModule::textsend(IAssistantCallback* callback, const TextsendRequestStruct& request)
{
    // The callback and the record reach excuteCommand as void pointers and are cast back there, so
    // the compiler cannot catch a mismatch: the record type passed here must be the one
    // TextsendCommand casts to.
    return AbstractLogic<TextsendCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::audiosend(IAssistantCallback* callback, const AudiosendRequestStruct& request)
{
    // AudiosendCommand copies request.data into its multipart body during this call, so the caller
    // may release the audio buffer once it returns.
    return AbstractLogic<AudiosendCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request)
{
    return AbstractLogic<ImSureReadCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::getAssistant(IAssistantCallback* callback)
{
    return AbstractLogic<GetAssistantCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AssistantModule::updateAssistant(IAssistantCallback* callback, const UpdateAssistantRequestStruct& request)
{
    return AbstractLogic<UpdateAssistantCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::assistantIntroduce(IAssistantCallback* callback,
                                              const AssistantIntroduceRequestStruct& request)
{
    return AbstractLogic<AssistantIntroduceCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::giftBuy(IAssistantCallback* callback, const GiftRequestStruct& request)
{
    // giftBuy and giftUse take the same record type, so only the command class separates them;
    // swapping the two would still compile.
    return AbstractLogic<GiftBuyCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::giftUse(IAssistantCallback* callback, const GiftRequestStruct& request)
{
    return AbstractLogic<GiftUseCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* AssistantModule::giftRestore(IAssistantCallback* callback)
{
    return AbstractLogic<GiftRestoreCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AssistantModule::getPhiz(IAssistantCallback* callback, const std::string& phizCode)
{
    // The address of the string itself is passed, so GetPhizCommand has to read its request as a
    // std::string and not as a struct.
    return AbstractLogic<GetPhizCommand>::executeLogic(callback, &phizCode, nullptr);
}

ICommand* AssistantModule::telsend(IAssistantCallback* callback)
{
    // There is no record for this operation: the command gets a null request and must not read
    // from it.
    return AbstractLogic<MessageTelsendCommand>::executeLogic(callback, nullptr, nullptr);
}

ICommand* AssistantModule::messageRead(IAssistantCallback* callback, const MessageReadRequestStruct& request)
{
    return AbstractLogic<MessageReadCommand>::executeLogic(callback, &request, nullptr);
}
