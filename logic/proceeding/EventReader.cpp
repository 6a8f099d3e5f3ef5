/*
 * Converts event JSON into response records. readEventRecords walks the events and calls
 * readEventRecord for each, which copies the plain fields and then uses readMember for the sponsor
 * and for each further person. Nothing is kept between calls; results go into the returned record
 * or the caller's list.
 */
#include "logic/proceeding/EventReader.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"

namespace proceeding {
namespace {

using Member = IProceedingCallback::EventMemberResponseStruct;

// Serves the sponsor and the members alike, as both carry the same two keys. A value that is no
// object gives a member with two empty texts.
Member readMember(const Json::Value& person)
{
    Member member;
    member.number = JSON_GET_STRING(person, "number");
    member.display_name = JSON_GET_STRING(person, "display_name");
    return member;
}

} // namespace

IProceedingCallback::EventReadResponseStruct readEventRecord(const Json::Value& e)
{
    IProceedingCallback::EventReadResponseStruct event;
    event.event_id = JSON_GET_STRING(e, "event_id");
    // Here the key has no trailing blank, unlike in the add and update answers, so the two lookups
    // must not be made the same.
    event.event_uuid = JSON_GET_STRING(e, "event_uuid");
    event.imei = JSON_GET_STRING(e, "imei");
    event.title = JSON_GET_STRING(e, "title");
    event.position = JSON_GET_STRING(e, "position");
    event.type = JSON_GET_STRING(e, "type");
    event.repeat = JSON_GET_STRING(e, "repeat");
    event.remind = JSON_GET_STRING(e, "remind");
    // The server's spelling; "repeat_count" is not its key.
    event.repeate_count = JSON_GET_INT(e, "repeate_count");
    event.start_time = JSON_GET_STRING(e, "start_time");
    event.end_time = JSON_GET_STRING(e, "end_time");
    event.desc_text = JSON_GET_STRING(e, "desc_text");
    event.last_read_time = JSON_GET_STRING(e, "last_read_time");
    event.last_modify_time = JSON_GET_STRING(e, "last_modify_time");
    event.c_event_id = JSON_GET_STRING(e, "c_event_id");
    event.client_mess_id = JSON_GET_STRING(e, "client_mess_id");
    event.is_read = JSON_GET_INT(e, "is_read");
    event.status = JSON_GET_STRING(e, "status");

    const Json::Value& persons = logic::memberOf(e, "multi_persons");
    // No check is needed for an absent "multi_persons" or "sponsor": the sponsor then reads as an
    // empty member.
    event.multi_persons.sponsor = readMember(logic::memberOf(persons, "sponsor"));
    // A reference into `event`, so the persons appended below land in the record that is returned.
    auto& members = event.multi_persons.members;
    logic::forEachElement(logic::memberOf(logic::memberOf(persons, "members"), "member"),
                          [&](const Json::Value& person) { members.push_back(readMember(person)); });
    return event;
}

void readEventRecords(const Json::Value& events, std::list<IProceedingCallback::EventReadResponseStruct>& out)
{
    // Appends without clearing, so records already in `out` stay in front.
    logic::forEachElement(events, [&](const Json::Value& event) { out.push_back(readEventRecord(event)); });
}

} // namespace proceeding
