/*
 * Fetches the user's events and reports them as a list. excuteCommand keeps the callback and adds
 * the wanted range to the device query; onResponse has the shared event reader turn the payload
 * into records and passes them on.
 */
#include "logic/proceeding/EventReadCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/proceeding/EventReader.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventReadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* given = static_cast<const IProceeding::EvnetReadRequestStruct*>(requestArg);
    const IProceeding::EvnetReadRequestStruct request = given ? *given : IProceeding::EvnetReadRequestStruct {};
    platform::text::QueryBuilder query = proceeding::deviceQuery();
    // A negative since_id is sent as well; only 0 means "from the start".
    if (request.since_id != 0)
        query.add("since_id", request.since_id);
    // A count of 0 is left out of the query. With since_id 5 and count 0 it reads "imei=<device
    // id>&since_id=5&is_read=<value>".
    if (request.count != 0)
        query.add("count", request.count);
    query.add("is_read", request.is_read);
    proceeding::sendEventGet(*this, kPath, query, HttpHeaders { { "Connection", "Keep-Alive" } });
}

void EventReadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    // Filled by the first lambda and passed on by the second; when no event is read, the callback
    // gets an empty list.
    std::list<IProceedingCallback::EventReadResponseStruct> events;
    // The body is already in the log file; the styled copy would reach standard output.
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .logParsed = false, .member = "events" };
    // The events lie two levels down: `reading` selects the root's "events", and memberOf then
    // takes "event" inside it.
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) { proceeding::readEventRecords(logic::memberOf(payload, "event"), events); },
        [&](int code, const std::string& message) {
            if (callback)
                callback->eventReadCallback(code, message, events);
        });
}
