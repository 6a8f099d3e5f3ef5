#pragma once
// The reading every service command does with its answer: parse the body as
// a JSON object, log it (secrets masked), take "code" and "msg", and offer
// the payload (the root's "zumet", or the member a command names) only when
// the code is 0. Transport failures arrive here
// as the HTTP base's small JSON answer and read the same way. Also the
// tolerant JSON walks the commands need. Stateless; main thread.

#include "logic/command/HttpClient.h"
#include "logic/core/JsonReaders.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <json/value.h>

class ICommand;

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

// Calls `visit` with each element of the member `name` when that member is an
// array; nothing otherwise.
template <class Visit>
void forEachArrayElement(const Json::Value& object, std::string_view name, Visit&& visit)
{
    const Json::Value& list = memberOf(object, name);
    if (list.isArray())
        forEachElement(list, visit);
}

// Logs `value` in the styled form at DEBUG, secrets masked, to the log file
// only; `format` takes one "%s".
void logStyled(const char* format, const Json::Value& value);

// Logs that a body could not be read at ERROR, and the body itself as
// logWholeBody does.
void logUnreadableBody(const char* body, std::size_t length);

// Logs a whole received body (up to `length` bytes) at DEBUG, secrets
// masked, to the log file only: bodies carry names and phone numbers, which
// do not belong on standard output. `format` takes one "%s".
void logWholeBody(const char* format, const char* body, std::size_t length);

// Which payload member counts as a payload. The services differ here, and it
// shows: a null or non-object member read as a payload gives zeros and empty
// texts in place of the record's own defaults.
enum class PayloadRule {
    Member, // any value under the name, null included
    NotNull, // any value but null
    Object, // an object only
};

struct AnswerReading {
    PayloadRule payload { PayloadRule::NotNull };
    bool logUnreadable { false }; // log a body that is no JSON object
    bool logParsed { true }; // log the parsed answer
    // The root member that holds the payload; most services use "zumet",
    // some name it after what they carry ("event", "events", "gift").
    std::string_view member { kDefaultPayloadMember };

    static constexpr std::string_view kDefaultPayloadMember = "zumet";
};

class CommandAnswer {
public:
    int code { -1 };
    std::string msg { HttpClient::kDataErrorMessage };
    Json::Value root;

    // An answer that is no JSON object keeps code -1 and the data-error text.
    static CommandAnswer read(const char* body, std::size_t length, const AnswerReading& how = {});

    bool readable() const { return m_readable; }
    bool hasPayload() const { return m_hasPayload; }
    // The payload member, or null when there is none.
    const Json::Value& payload() const
    {
        return m_hasPayload ? memberOf(root, m_member) : Json::Value::nullSingleton();
    }

private:
    bool m_readable { false };
    bool m_hasPayload { false };
    std::string m_member { AnswerReading::kDefaultPayloadMember };
};

// Asks the module manager to delete the command; it is gone afterwards.
void finishCommand(ICommand* command);

// The end of every answer handler: `fill(payload)` when the answer has one,
// then `report(code, msg)` exactly once, then the command is deleted.
template <class Fill, class Report>
void answerWith(ICommand* command, const CommandAnswer& answer, Fill&& fill, Report&& report)
{
    if (answer.hasPayload())
        fill(answer.payload());
    report(answer.code, answer.msg);
    finishCommand(command);
}

// answerWith in its usual form: `read(payload)` fills `response`, and the
// report calls `deliver` on `callback`, when there is one, with the code,
// the message, `response` and then `extra`.
template <class Callback, class Deliver, class Response, class Read, class... Extra>
void answerTo(ICommand* command, const CommandAnswer& answer, Callback* callback, Deliver deliver,
              const Response& response, Read&& read, const Extra&... extra)
{
    answerWith(command, answer, read, [&](int code, const std::string& message) {
        if (callback)
            (callback->*deliver)(code, message, response, extra...);
    });
}

} // namespace logic
