/*
 * Sends a list of events to the server as one JSON text in a form field and later turns the
 * "event" object of the answer into a response record. The request half stores the callback that
 * the answer half reports through, so excuteCommand has to run before onResponse. In onResponse
 * one lambda fills the local record and the other hands it to the callback.
 */
#include "logic/proceeding/EventsBackupCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/StyledJson.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

namespace {

// The styled text of one object per event, in list order; an empty list
// stays the JSON null ("null\n"), which the server takes as no events.
std::string backupBundle(const std::list<IProceeding::EvnetBackupRequestStruct>& events)
{
    // Left as null on purpose: the first append turns it into an array, while an empty list
    // appends nothing. Declaring it as an array would send "[]" for an empty list instead of null.
    Json::Value bundle;
    for (const auto& e : events) {
        Json::Value item(Json::objectValue);
        item["event_uuid"] = e.event_uuid;
        item["title"] = e.title;
        item["position"] = e.position;
        item["type"] = e.type;
        item["repeat"] = e.repeat;
        item["remind"] = e.remind;
        item["start_time"] = e.start_time;
        item["end_time"] = e.end_time;
        item["desc_text"] = e.desc_text;
        item["extra_info"] = e.extra_info;
        bundle.append(item);
    }
    return logic::toStyledString(bundle);
}

} // namespace

void EventsBackupCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* given = static_cast<const IProceeding::EvnetBackupListRequestStruct*>(requestArg);
    // Stands in for a missing request. Both sides of the conditional below are const lvalues of
    // one type, so the caller's list is read in place and not copied.
    const IProceeding::EvnetBackupListRequestStruct none;
    const std::string form
        = proceeding::deviceQuery().add("back_bunddle", backupBundle((given ? *given : none).events)).str();
    proceeding::postEventForm(*this, kPath, form);
}

void EventsBackupCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Both lambdas capture this by reference. If the first one does not run, the callback gets the
    // zeros and the empty text set here.
    IProceedingCallback::EventBackupResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "event" };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& event) {
            response.return_code = JSON_GET_INT(event, "return_code");
            // The server writes this key with a trailing blank.
            response.succ_num = JSON_GET_INT(event, "succ_num ");
            response.desc = JSON_GET_STRING(event, "desc");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->eventBackupCallback(code, message, response);
        });
}
