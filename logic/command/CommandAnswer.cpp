#include "logic/command/CommandAnswer.h"

#include "logic/command/LogMask.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/LogSupport.h"
#include "logic/core/StyledJson.h"

namespace logic {

void logStyled(const char* format, const Json::Value& value)
{
    RAVO_LOG_DEBUG(format, maskSecrets(toStyledString(value)).c_str());
}

void logUnreadableBody(const char* body, std::size_t length)
{
    const std::string_view text(body ? body : "", body ? length : 0);
    RAVO_LOG_ERROR("%s", maskSecrets(text).c_str());
}

CommandAnswer CommandAnswer::read(const char* body, std::size_t length, const AnswerReading& how)
{
    CommandAnswer answer;
    if (!HttpClient::parseResponse(body, length, answer.root)) {
        if (how.logUnreadable)
            logUnreadableBody(body, length);
        return answer;
    }
    answer.m_readable = true;
    if (how.logParsed)
        logStyled("%s", answer.root);
    getErrorInfo(answer.root, answer.code, answer.msg);
    if (answer.code != 0 || !JSON_IsMember(answer.root, "zumet"))
        return answer;
    const Json::Value& zumet = memberOf(answer.root, "zumet");
    switch (how.payload) {
    case PayloadRule::Member:
        answer.m_hasPayload = true;
        break;
    case PayloadRule::NotNull:
        answer.m_hasPayload = !zumet.isNull();
        break;
    case PayloadRule::Object:
        answer.m_hasPayload = zumet.isObject();
        break;
    }
    return answer;
}

void finishCommand(ICommand* command)
{
    ManagerModule::sharedManagerModule()->deleteCommand(command);
}

} // namespace logic
