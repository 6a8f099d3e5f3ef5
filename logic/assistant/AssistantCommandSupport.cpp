/*
 * Gives answer handlers their shared steps: log the answer with secrets masked, split it into
 * code, message and payload, and finally have the command deleted.
 */
#include "logic/assistant/AssistantCommandSupport.h"

#include "logic/command/LogMask.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/StyledJson.h"

#include <string_view>

namespace assistant {

void logAnswer(const Json::Value& root)
{
    RAVO_LOG_DEBUG("%s", logic::maskSecrets(logic::toStyledString(root)).c_str());
}

void logUnreadableBody(const char* body, std::size_t length)
{
    // A null body gives an empty view whatever the length says; a null pointer with length 12
    // would otherwise be read as 12 characters.
    const std::string_view text(body ? body : "", body ? length : 0);
    RAVO_LOG_ERROR("%s", logic::maskSecrets(text).c_str());
}

const Json::Value* readPayload(const Json::Value& root, int& code, std::string& message)
{
    getErrorInfo(root, code, message);
    if (code != 0 || !JSON_IsMember(root, "zumet") || !root["zumet"].isObject())
        return nullptr;
    // Points into root, so it is valid only while root lives unchanged. The null return above can
    // come with code 0, so callers must test the pointer too.
    return &root["zumet"];
}

void finishCommand(ICommand* command)
{
    ManagerModule::sharedManagerModule()->deleteCommand(command);
}

} // namespace assistant
