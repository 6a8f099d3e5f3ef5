/*
 * Reports a pushed message as read with a GET and passes the service's result to the receiver.
 * Unlike the gift and emoticon requests, it identifies itself by the token and not by the device
 * id. The receiver is stored by excuteCommand and called from onResponse, which fills a small
 * record first.
 */
#include "logic/assistant/ImSureReadCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void ImSureReadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // May be null, and is tested where the query is built: the message id is then sent empty.
    const auto* request = static_cast<const IAssistant::ImSureReadRequestStruct*>(requestArg);
    // The id comes from a pushed message: it is encoded like any other value,
    // so an "&" or "=" in it cannot add parameters of its own.
    const std::string url = getAddress() + kPath
        + platform::text::QueryBuilder { { "token", getToken() }, { "msg_id", request ? request->msg_id : "" } }
              .str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void ImSureReadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::ImSureReadResponseStruct response;
    // No member is named here, since the result code and the description are read straight from
    // the payload object.
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Object, .logUnreadable = true };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) {
            JSON_GET_RESULT_CODE(payload, response.result_code);
            response.desc = JSON_GET_STRING(payload, "desc");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->imSureReadCallback(code, message, response);
        });
}
