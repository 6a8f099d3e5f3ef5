/*
 * Turns a raw body into a code, a message and possibly a payload, and holds the masked logging
 * that goes with it. Logged content passes through maskSecrets and goes to the log file only; the
 * ERROR line for an unreadable body gives just its size.
 */
#include "logic/command/CommandAnswer.h"

#include "logic/command/LogMask.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/LogSupport.h"
#include "logic/core/StyledJson.h"

namespace logic {

void logStyled(const char* format, const Json::Value& value)
{
    RAVO_LOG_DEBUG_FILE_ONLY(format, maskSecrets(toStyledString(value)).c_str());
}

void logUnreadableBody(const char* body, std::size_t length)
{
    RAVO_LOG_ERROR("unreadable answer of %zu bytes", body ? length : 0);
    logWholeBody("unreadable answer: %s", body, length);
}

void logWholeBody(const char* format, const char* body, std::size_t length)
{
    // A null body counts as empty whatever length says, because a view over null with a length
    // must not be read.
    const std::string_view text(body ? body : "", body ? length : 0);
    RAVO_LOG_DEBUG_FILE_ONLY(format, maskSecrets(text).c_str());
}

CommandAnswer CommandAnswer::read(const char* body, std::size_t length, const AnswerReading& how)
{
    CommandAnswer answer;
    // Copied because how.member is only a view, while payload() looks the name up later.
    answer.m_member = std::string(how.member);
    if (!HttpClient::parseResponse(body, length, answer.root)) {
        if (how.logUnreadable)
            logUnreadableBody(body, length);
        return answer;
    }
    answer.m_readable = true;
    if (how.logParsed)
        logStyled("%s", answer.root);
    getErrorInfo(answer.root, answer.code, answer.msg);
    if (answer.code != 0 || !JSON_IsMember(answer.root, answer.m_member))
        return answer;
    const Json::Value& payload = memberOf(answer.root, answer.m_member);
    // For {"code":0,"zumet":null} only Member accepts; for "zumet":[] Member and NotNull do, and
    // Object does not.
    switch (how.payload) {
    case PayloadRule::Member:
        answer.m_hasPayload = true;
        break;
    case PayloadRule::NotNull:
        answer.m_hasPayload = !payload.isNull();
        break;
    case PayloadRule::Object:
        answer.m_hasPayload = payload.isObject();
        break;
    }
    return answer;
}

void finishCommand(ICommand* command)
{
    ManagerModule::sharedManagerModule()->deleteCommand(command);
}

} // namespace logic
