/*
 * Asks for one page of events with a GET and rebuilds that page from the "events" object of the
 * answer. The request values become query parameters; the answer is logged, parsed and read into a
 * local record, which the callback then receives. The callback pointer set by excuteCommand is the
 * only member onResponse relies on.
 */
#include "logic/proceeding/EventsRestoreCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/EventReader.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventsRestoreCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* given = static_cast<const IProceeding::EvnetRestoreRequestStruct*>(requestArg);
    // A null request becomes a default record: since_id is then left out, count is 0 and both
    // times are empty.
    const IProceeding::EvnetRestoreRequestStruct request = given ? *given : IProceeding::EvnetRestoreRequestStruct {};
    platform::text::QueryBuilder query = proceeding::deviceQuery();
    // The first page is asked for with since_id 0 or -1: no since_id at all.
    if (request.since_id > 0)
        query.add("since_id", request.since_id);
    query.add("count", request.count);
    query.add("from_time", request.from_time);
    query.add("to_time", request.to_time);
    proceeding::sendEventGet(*this, kPath, query);
}

void EventsRestoreCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("\r\nevents restore pbyHttpBody:%s", body, length);
    // result_code starts at -1 here, so a callback that gets the unfilled record does not see a
    // result of 0.
    IProceedingCallback::EventRestoreResponseStruct response;
    // The body is already in the log file; the styled copy would reach standard output.
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .logParsed = false, .member = "events" };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& events) {
            JSON_GET_RESULT_CODE(events, response.result_code);
            response.desc = JSON_GET_STRING(events, "desc");
            response.count = JSON_GET_INT(events, "count");
            // The payload is the outer "events" object and the records sit under its "event"
            // member. The count above is read on its own: a page of 20 events from a range of 120
            // gives count 120 and 20 records.
            proceeding::readEventRecords(logic::memberOf(events, "event"), response.event);
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->eventRestoreCallback(code, message, response);
        });
}
