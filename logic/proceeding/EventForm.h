#pragma once
// What the event add and update requests share: the form body, sent the same
// way by both, and the reading of the event their answers hold. Stateless;
// main thread.

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/proceeding/IProceeding.h"
#include "platform/text/QueryBuilder.h"

#include <string>

#include <json/value.h>

class HttpClient;

namespace proceeding {

// "imei=<device id>" and then the sixteen fields of an add or update record
// in their fixed order, every one sent even when empty, each value
// percent-encoded once.
template <class Record>
std::string eventForm(const Record& r)
{
    return platform::text::QueryBuilder {
        { "imei", getDeviceUID() },
        { "title", r.title },
        { "position", r.position },
        { "type", r.type },
        { "repeat", r.repeat },
        { "remind", r.remind },
        { "start_time", r.start_time },
        { "end_time", r.end_time },
        { "desc_text", r.desc_text },
        { "create_uid", r.create_uid },
        { "eid_group", r.eid_group },
        { "event_uuid", r.event_uuid },
        { "require_push", r.require_push },
        { "notice_type", r.notice_type },
        { "remind_type", r.remind_type },
        { "repeat_count", r.repeat_count },
        { "shortcut_id", r.shortcut_id },
    }.str();
}

// Logs the address and posts `form` to the API address + `path`.
void postEventForm(HttpClient& client, const char* path, const std::string& form);

// How an add or update answer is read: its payload is the root's "event".
inline constexpr logic::AnswerReading kEventAnswerReading { .payload = logic::PayloadRule::Member,
                                                           .member = "event" };

// Fills `out` from the answer's "event" object; a member of the wrong type,
// or an "event" that is no object, leaves the field empty (or 0).
void readEvent(const Json::Value& event, IProceedingCallback::EventsResponseStruct& out);

} // namespace proceeding
