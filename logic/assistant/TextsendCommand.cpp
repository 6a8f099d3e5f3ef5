/*
 * Turns a text message request into a form and leaves the answer to answerMessageSend. The request
 * is read only while excuteCommand runs and nothing of it is kept. The callback is stored before
 * httpRequest, which may answer at once and delete the command.
 */
#include "logic/assistant/TextsendCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/assistant/MessageSend.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void TextsendCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    const IAssistant::TextsendRequestStruct none;
    const auto* given = static_cast<const IAssistant::TextsendRequestStruct*>(requestArg);
    const IAssistant::TextsendRequestStruct& request = given ? *given : none;

    platform::text::QueryBuilder form {
        { "imei", getDeviceUID() },
        { "tmessage", request.tmessage },
        { "client_mess_id", request.client_mess_id },
    };
    form.add("remind_type", std::int64_t { request.remind_type });
    form.add("ua_id", std::int64_t { request.ua_id });
    form.add("token", getToken());
    const std::string contacts = assistant::contactsText(request.contacts);
    // With no recipients the field is left out, and the form ends with the token instead of an
    // empty contacts value.
    if (!contacts.empty())
        form.add("contacts", contacts);

    const std::string url = getAddress() + kPath;
    const std::string& body = form.str();
    logRequestUrl(url);
    // The body holds the message and the recipients: log file only, token masked.
    logic::logWholeBody("\r\nurl:%s", body.data(), body.size());
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void TextsendCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The command may be gone when this call returns, so it has to stay the last statement.
    assistant::answerMessageSend(this, callback, &IAssistantCallback::textsendCallback, body, length);
}
