/*
 * Does the work that adding and updating an event share. Sending runs from postEventForm through
 * eventForm, which makes the body, to the sender that takes finished text. Answering runs from
 * answerEventWrite through readEvent, which fills the record, to the callback method the command
 * chose.
 */
#include "logic/proceeding/EventWrite.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/HttpClient.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/proceeding/EventRequest.h"
#include "platform/text/QueryBuilder.h"

namespace proceeding {

// Puts the device id first, then the fields in this fixed order, empty ones included: a title of
// "Lunch" and no position begin "imei=<device id>&title=Lunch&position=&type=". The request key
// "event_uuid" has no trailing blank, although the answer's key has one.
std::string eventForm(const IProceeding::EventWriteFields& f)
{
    return platform::text::QueryBuilder {
        { "imei", getDeviceUID() },
        { "title", f.title },
        { "position", f.position },
        { "type", f.type },
        { "repeat", f.repeat },
        { "remind", f.remind },
        { "start_time", f.start_time },
        { "end_time", f.end_time },
        { "desc_text", f.desc_text },
        { "create_uid", f.create_uid },
        { "eid_group", f.eid_group },
        { "event_uuid", f.event_uuid },
        { "require_push", f.require_push },
        { "notice_type", f.notice_type },
        { "remind_type", f.remind_type },
        { "repeat_count", f.repeat_count },
        { "shortcut_id", f.shortcut_id },
    }.str();
}

void postEventForm(HttpClient& client, const char* path, const IProceeding::EventWriteFields* fields)
{
    // eventForm returns a string, so this calls the overload for finished text and not itself. For
    // null fields a default record is encoded; that temporary lives until the whole call is over.
    postEventForm(client, path, eventForm(fields ? *fields : IProceeding::EventWriteFields {}));
}

void readEvent(const Json::Value& event, IProceedingCallback::EventsResponseStruct& out)
{
    out.event_id = JSON_GET_STRING(event, "event_id");
    // The server writes this key with a trailing blank; the plain spelling is
    // not its.
    out.event_uuid = JSON_GET_STRING(event, "event_uuid ");
    out.imei = JSON_GET_STRING(event, "imei");
    out.title = JSON_GET_STRING(event, "title");
    out.position = JSON_GET_STRING(event, "position");
    out.type = JSON_GET_STRING(event, "type");
    out.repeat = JSON_GET_STRING(event, "repeat");
    out.remind = JSON_GET_STRING(event, "remind");
    out.start_time = JSON_GET_STRING(event, "start_time");
    out.end_time = JSON_GET_STRING(event, "end_time");
    out.desc_text = JSON_GET_STRING(event, "desc_text");
    out.last_read_time = JSON_GET_STRING(event, "last_read_time");
    out.last_modify_time = JSON_GET_STRING(event, "last_modify_time");
    out.is_read = JSON_GET_INT(event, "is_read");
}

// `report` is a pointer to a callback method, so one body serves both commands: the add command
// passes eventAddCallback, the update command eventUpdateCallback. `command` goes to answerWith as
// the command being answered.
void answerEventWrite(ICommand* command, IProceedingCallback* callback, EventReport report, const char* body,
                      std::size_t length)
{
    IProceedingCallback::EventsResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "event" };
    logic::answerWith(
        command, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& event) { readEvent(event, response); },
        [&](int code, const std::string& message) {
            // Without a callback the answer is still read, and just the report is left out.
            if (callback)
                (callback->*report)(code, message, response);
        });
}

} // namespace proceeding
