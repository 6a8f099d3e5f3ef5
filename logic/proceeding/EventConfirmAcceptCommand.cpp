/*
 * Sends one reply to an invitation and reports the server's return code and message. excuteCommand
 * stores the callback and issues the GET; onResponse logs the body, reads its "event" object and
 * passes the result to that callback.
 */
#include "logic/proceeding/EventConfirmAcceptCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventConfirmAcceptCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* given = static_cast<const IProceeding::EvnetConfirmAcceptRequestStruct*>(requestArg);
    // With a null request the GET still goes out, carrying the default event_id and accept.
    const IProceeding::EvnetConfirmAcceptRequestStruct request
        = given ? *given : IProceeding::EvnetConfirmAcceptRequestStruct {};
    // kPath already ends in "?", so the query follows it directly:
    // "events/confirm_accept?imei=<device id>&event_id=<id>&accept=<answer>".
    proceeding::sendEventGet(
        *this, kPath, proceeding::deviceQuery().add("event_id", request.event_id).add("accept", request.accept));
}

void EventConfirmAcceptCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    IProceedingCallback::EventConfirmAcceptResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "event" };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& event) {
            // The server writes this key with a trailing blank.
            response.return_code = JSON_GET_INT(event, "return_code ");
            response.mess = JSON_GET_STRING(event, "mess");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->confirmAcceptCallback(code, message, response);
        });
}
