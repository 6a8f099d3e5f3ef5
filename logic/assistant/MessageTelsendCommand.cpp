#include "logic/assistant/MessageTelsendCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void MessageTelsendCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    const std::string url = getAddress() + kPath + platform::text::QueryBuilder { { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), nullptr, 0, nullptr);
}

void MessageTelsendCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::TelsendeResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Object, .logUnreadable = true };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            response.result_code = JSON_GET_INT(zumet, "result_code");
            response.desc = JSON_GET_STRING(zumet, "desc");
            const Json::Value& message = logic::memberOf(logic::memberOf(zumet, "result"), "message");
            response.message_id = JSON_GET_STRING(message, "message_id");
            response.recorde_time = JSON_GET_STRING(message, "recorde_time");
            response.imei = JSON_GET_STRING(message, "imei");
            response.client_mess_id = JSON_GET_STRING(message, "client_mess_id");
            response.deal_time = JSON_GET_STRING(message, "deal_time");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->telsendCallback(code, message, response);
        });
}
