#include "logic/proceeding/EventDeleleteCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventDeleleteCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* request = static_cast<const IProceeding::EvnetDeleteRequestStruct*>(requestArg);
    proceeding::sendEventGet(*this, kPath, proceeding::deviceQuery().add("event_id", request ? request->event_id : ""));
}

void EventDeleleteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The whole answer goes to the log file before it is read.
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    IProceedingCallback::EventDeleteResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "event" };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& event) {
            response.event_id = JSON_GET_STRING(event, "event_id");
            // The server writes this key with a trailing blank.
            response.return_code = JSON_GET_INT(event, "return_code ");
            response.mess = JSON_GET_STRING(event, "mess");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->eventDeleteCallback(code, message, response);
        });
}
