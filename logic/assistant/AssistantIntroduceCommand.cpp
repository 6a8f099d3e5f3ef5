/*
 * Posts a ua_id with the device id and delivers the introduction text of that assistant.
 * excuteCommand saves the callback and sends the form; onResponse has answerWith supply the
 * payload object, takes two strings from it and calls back.
 */
#include "logic/assistant/AssistantIntroduceCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void AssistantIntroduceCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    const IAssistant::AssistantIntroduceRequestStruct none;
    const auto* given = static_cast<const IAssistant::AssistantIntroduceRequestStruct*>(requestArg);
    // `none` is declared in this scope because the reference may stay bound to it until the
    // request is sent.
    const IAssistant::AssistantIntroduceRequestStruct& request = given ? *given : none;

    platform::text::QueryBuilder form { { "imei", getDeviceUID() } };
    form.add("ua_id", std::int64_t { request.ua_id });
    // Bound by reference, so form must stay alive and unchanged until httpRequest has taken the
    // bytes.
    const std::string& body = form.str();
    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    logic::logWholeBody("\r\nurl:%s", body.data(), body.size());
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void AssistantIntroduceCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::AssistantIntroduceResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Object, .logUnreadable = true };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            // Read as text, although the request sends ua_id as a 64-bit integer.
            response.ua_id = JSON_GET_STRING(zumet, "ua_id");
            response.introduce = JSON_GET_STRING(zumet, "introduce");
        },
        [&](int code, const std::string& message) {
            // Unlike the account callbacks, this one is not given the command.
            if (callback)
                callback->assistantIntroduceCallback(code, message, response);
        });
}
