/*
 * Sends an emoticon code and the device id in the URL of a POST and reads back a single emoticon
 * record. excuteCommand stores the receiver and onResponse uses it, so an object serves one
 * request at a time. The record is filled in two steps, first the service's own result and then
 * the emoticon, if the answer has one.
 */
#include "logic/assistant/GetPhizCommand.h"

#include "logic/assistant/FrameList.h"
#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <string>

void GetPhizCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // Read during this call only, while the URL is built. A null pointer sends an empty code.
    const auto* code = static_cast<const std::string*>(requestArg);
    // The code's brackets travel percent-escaped.
    const std::string url = getAddress() + kPath + "?"
        + platform::text::QueryBuilder { { "phiz_code", code ? *code : std::string() }, { "imei", getDeviceUID() } }
              .str();
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), nullptr, 0, nullptr);
}

void GetPhizCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::GetPhizResponseStruct response;
    const logic::AnswerReading reading {
        .payload = logic::PayloadRule::Member, .logUnreadable = true, .member = "phizs"
    };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& phizs) {
            JSON_GET_RESULT_CODE(phizs, response.result_code);
            response.desc = JSON_GET_STRING(phizs, "desc");
            // This leaves the lambda, not onResponse: the receiver still gets the result code and
            // description, with the emoticon's texts and frames empty.
            if (!JSON_IsMember(phizs, "phiz"))
                return;
            const Json::Value& phiz = logic::memberOf(phizs, "phiz");
            logic::logStyled("%s", phiz);
            response.phiz_code = JSON_GET_STRING(phiz, "phiz_code");
            response.phiz_desc = JSON_GET_STRING(phiz, "phiz_desc");
            response.phiz_url = JSON_GET_STRING(phiz, "phiz_url");
            // Here the frames lie directly in "gif_images".
            assistant::appendFrames(logic::memberOf(phiz, "gif_images"), response.gif_images);
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->getPhizCallback(code, message, response);
        });
}
