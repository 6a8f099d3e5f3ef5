/*
 * Looks up the events behind a umid and builds nested records from the answer. onResponse walks
 * the "event" array of the payload, readDetail turns each element into one event, and readPartner
 * turns each of that event's partners into a record. The lists are filled with push_back, which
 * keeps the order of the answer.
 */
#include "logic/proceeding/GetDetailByUmidCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

namespace {

using Detail = IProceedingCallback::DetailEventResponseStruct;
using Partner = IProceedingCallback::PartnerResponseStruct;

// Name and status follow different rules: the name is read as a text, while the status passes
// through a 64-bit integer and back, so 2 and "2" both give "2".
Partner readPartner(const Json::Value& element)
{
    Partner partner;
    partner.display_name = JSON_GET_STRING(element, "display_name");
    // An integer status, given as a number or a numeric text, kept as its
    // decimal text ("0" when missing).
    partner.status = std::to_string(JSON_GET_INT64(element, "status"));
    return partner;
}

// `type` stays empty: the detail answer does not carry it.
Detail readDetail(const Json::Value& element)
{
    Detail event;
    event.event_id = JSON_GET_STRING(element, "event_id");
    event.imei = JSON_GET_STRING(element, "imei");
    event.title = JSON_GET_STRING(element, "title");
    event.position = JSON_GET_STRING(element, "position");
    event.repeat = JSON_GET_STRING(element, "repeat");
    event.remind = JSON_GET_STRING(element, "remind");
    event.start_time = JSON_GET_STRING(element, "start_time");
    event.end_time = JSON_GET_STRING(element, "end_time");
    event.desc_text = JSON_GET_STRING(element, "desc_text");
    event.last_modify_time = JSON_GET_STRING(element, "last_modify_time");
    // Read as a text only, unlike a partner's status: the number 2 leaves this field empty, the
    // text "2" is kept.
    event.status = JSON_GET_STRING(element, "status");
    // The list is nested twice, as in {"partners":{"partner":[...]}}, so the outer object is
    // fetched first and its array walked.
    logic::forEachArrayElement(logic::memberOf(element, "partners"), "partner",
                               [&](const Json::Value& partner) { event.partners.push_back(readPartner(partner)); });
    return event;
}

} // namespace

void GetDetailByUmidCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* request = static_cast<const IProceeding::GetDetailByUmidRequestStruct*>(requestArg);
    // The two branches differ in type, so the conditional makes a temporary std::string, which
    // lives until the end of this statement. A null request passes an empty umid.
    proceeding::sendEventGet(*this, kPath, proceeding::deviceQuery().add("umid", request ? request->umid : ""));
}

void GetDetailByUmidCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Filled by the first lambda and reported by the second. An empty "event" array leaves the
    // list empty, so a receiver must not take code 0 to mean that at least one event was found.
    IProceedingCallback::GetDetailByUmidResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "events" };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& events) {
            logic::forEachArrayElement(events, "event",
                                       [&](const Json::Value& element) { response.events.push_back(readDetail(element)); });
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->getDetailByUmidCallback(code, message, response);
        });
}
