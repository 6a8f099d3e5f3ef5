/*
 * Sends a bug report as a form POST with the user's token and reports the outcome once through the
 * callback. excuteCommand stores the callback and builds the form from the request record;
 * onHttpResponse reads the answer, fills the response and passes it on.
 */
#include "logic/more/FeedbackCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/LogMask.h"
#include "logic/core/Settings.h"
#include "logic/core/FixedText.h"
#include "logic/more/IMore.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

#include <cstdio>

void FeedbackCommand::excuteCommand(void* callback, const void* request, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    IMore::FeedbackRequestStruct empty;
    // Both branches are lvalues, so record refers to the caller's record or to the local empty one
    // without a copy. It is valid only inside this method.
    const auto& record = request ? *static_cast<const IMore::FeedbackRequestStruct*>(request) : empty;

    const std::string url = getAddress() + "app/reportbug.json";
    const std::string body = platform::text::QueryBuilder {
        { "token", getToken() },
        { "bug_type", logic::fixedText(record.bug_type) },
        { "bug_content", logic::fixedText(record.bug_content) },
        { "bug_report_date", logic::fixedText(record.bug_report_date) },
    }.str();
    logic::logWholeBody("charBody:%s", body.data(), body.size());
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
}

void FeedbackCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("pbyHttpBody:%s", body, length);
    // Declared ahead of both lambdas, which share it by reference: the first fills it from the
    // payload, the second reports it. If the first does not run, the callback receives it as
    // constructed here.
    IMoreCallback::FeedbackResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& payload) {
            JSON_GET_RESULT_CODE(payload, response.result_code);
            response.desc = JSON_GET_STRING(payload, "desc");
        },
        [&](int code, const std::string& message) {
            if (m_callback)
                m_callback->feedbackCallback(code, message, response);
        });
}
