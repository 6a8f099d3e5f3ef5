#pragma once
// The reading every plain service command does with its answer: parse the
// body as a JSON object, log it (secrets masked), take "code" and "msg", and
// offer the payload "zumet" only when the code is 0. Transport failures
// arrive here as the HTTP base's small JSON answer and read the same way.
// Also the tolerant JSON walks the commands need. Stateless; main thread.

#include "logic/command/HttpClient.h"
#include "logic/command/LogMask.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/StyledJson.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <json/value.h>

namespace logic {

// The member `name` of an object; null for anything else (never throws).
inline const Json::Value& memberOf(const Json::Value& value, std::string_view name)
{
    if (!value.isObject())
        return Json::Value::nullSingleton();
    const Json::Value* found = value.find(name.data(), name.data() + name.size());
    return found ? *found : Json::Value::nullSingleton();
}

// Calls `visit` with each element of an array in order, or each member value
// of an object in name order; nothing for any other value.
template <class Visit>
void forEachElement(const Json::Value& value, Visit&& visit)
{
    if (!value.isArray() && !value.isObject())
        return;
    for (const Json::Value& element : value)
        visit(element);
}

inline void logStyled(const char* format, const Json::Value& value)
{
    RAVO_LOG_DEBUG(format, maskSecrets(toStyledString(value)).c_str());
}

struct CommandAnswer {
    int code { -1 };
    std::string msg { HttpClient::kDataErrorMessage };
    Json::Value root;

    // The payload, or null when the code is not 0 or there is none.
    const Json::Value& payload() const
    {
        return code == 0 && JSON_IsMember(root, "zumet") ? memberOf(root, "zumet") : Json::Value::nullSingleton();
    }
    bool hasPayload() const { return !payload().isNull(); }

    // An answer that is no JSON object keeps code -1 and the data-error text.
    static CommandAnswer read(const char* body, std::size_t length)
    {
        CommandAnswer answer;
        if (!HttpClient::parseResponse(body, length, answer.root))
            return answer;
        logStyled("%s", answer.root);
        getErrorInfo(answer.root, answer.code, answer.msg);
        return answer;
    }
};

} // namespace logic
