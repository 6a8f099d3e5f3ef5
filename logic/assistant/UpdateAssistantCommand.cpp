/*
 * Posts a status change and reports the outcome together with the assistant and status that were
 * asked for. Those two are copied from the request into members because the answer is not read for
 * them and the caller's request need not live that long.
 */
#include "logic/assistant/UpdateAssistantCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void UpdateAssistantCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    const IAssistant::UpdateAssistantRequestStruct none;
    const auto* given = static_cast<const IAssistant::UpdateAssistantRequestStruct*>(requestArg);
    const IAssistant::UpdateAssistantRequestStruct& request = given ? *given : none;
    // Set before httpRequest, which can run onResponse before it returns.
    ua_id = request.ua_id;
    status = request.status;

    platform::text::QueryBuilder form { { "imei", getDeviceUID() } };
    form.add("ua_id", std::int64_t { request.ua_id });
    form.add("status", request.status);
    const std::string& body = form.str();
    const std::string url = getAddress() + kPath;
    logic::logWholeBody("\r\ncharBody:%s", body.data(), body.size());
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void UpdateAssistantCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::UpdateAssistantResponseStruct response;
    // Filled before the answer is read, so failures carry them too: after a timeout for ua_id 7
    // the callback gets code -3 and a record with ua_id 7.
    response.ua_id = ua_id;
    response.status = status;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Object, .logUnreadable = true };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            // This result code lies inside zumet and is separate from code, which must be 0 for
            // this step to run.
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->updateAssistantCallback(code, message, response);
        });
}
