#include "logic/proceeding/EventsSureReadCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventsSureReadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* given = static_cast<const IProceeding::EvnetSureReadRequestStruct*>(requestArg);
    const IProceeding::EvnetSureReadRequestStruct request = given ? *given : IProceeding::EvnetSureReadRequestStruct {};
    platform::text::QueryBuilder query = proceeding::deviceQuery();
    // Any of the three ids names the event; only those given are sent.
    for (const auto& [name, value] : { std::pair { "event_id", &request.event_id },
                                       std::pair { "event_uuid", &request.event_uuid },
                                       std::pair { "c_event_id", &request.c_event_id } })
        if (!value->empty())
            query.add(name, *value);
    proceeding::sendEventGet(*this, kPath, query);
}

void EventsSureReadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    IProceedingCallback::EvnetSureReadResponseStruct response;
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
                callback->evnetSureReadCallback(code, message, response);
        });
}
