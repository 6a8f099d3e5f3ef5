/*
 * Starts the phone relay and later hands its answer to the callback. The callback is stored before
 * the request goes out, since a canned answer can come back inside httpRequest and delete this
 * command; nothing may touch members after that call.
 */
#include "logic/assistant/MessageTelsendCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/assistant/MessageSend.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void MessageTelsendCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // kPath already ends in "?", so the query text is appended as it is.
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
        [&](const Json::Value& zumet) { assistant::readStoredMessage(zumet, response); },
        [&](int code, const std::string& message) {
            if (callback)
                callback->telsendCallback(code, message, response);
        });
}
