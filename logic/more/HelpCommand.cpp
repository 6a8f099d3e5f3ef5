/*
 * Fetches the address of the help page with one GET and passes it to the callback that
 * excuteCommand stored, which onHttpResponse reads back once the answer arrives.
 */
#include "logic/more/HelpCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/LogMask.h"
#include "logic/core/Settings.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

#include <cstdio>

void HelpCommand::excuteCommand(void* callback, const void*, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    const std::string url = getAddress() + "app/help.json?"
                            + platform::text::QueryBuilder { { "app_type", "ios" }, { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void HelpCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("pbyHttpBody:%s", body, length);
    // Declared outside both lambdas because they share it by reference: the first fills it from
    // the payload, the second passes it on. Without a result code in the answer, result_code keeps
    // its starting -2.
    IMoreCallback::HelpResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
            response.href = JSON_GET_STRING(logic::memberOf(zumet, "result"), "href");
        },
        [&](int code, const std::string& message) {
            // A command started with a null callback still sends its request; the answer is then
            // dropped here.
            if (m_callback)
                m_callback->helpCallback(code, message, response);
        });
}
