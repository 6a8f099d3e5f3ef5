/*
 * Submits a new public resource with its title, description, up to five numbers and a mail
 * address. excuteCommand stores the callback and posts the caller's fixed-size fields as a form.
 * onHttpResponse reads the outcome from the top level of the payload and reports it together with
 * this command, by which the receiver can match the answer to its request.
 */
#include "logic/notify/CommitPublicResCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/core/FixedText.h"
#include "logic/notify/INotify.h"
#include "logic/notify/INotifyCallback.h"
#include "platform/text/QueryBuilder.h"

void CommitPublicResCommand::excuteCommand(void* callback, const void* request, void*)
{
    m_callback = static_cast<INotifyCallback*>(callback);
    INotify::CommitPublicResRequestStruct empty;
    const auto& record = request ? *static_cast<const INotify::CommitPublicResRequestStruct*>(request) : empty;

    const std::string url = getAddress() + "org/public_res_commit.json?";
    // The texts come from fixed fields that include the closing NUL, so a number holds at most 19
    // bytes and a title 255. All five numbers are listed even when some are empty. The body is a
    // named local so that the pointer given to httpRequest stays valid throughout that call.
    const std::string body = "&"
                             + platform::text::QueryBuilder {
                                   { "token", getToken() },
                                   { "title", logic::fixedText(record.title) },
                                   { "desc", logic::fixedText(record.desc) },
                                   { "number0", logic::fixedText(record.number0) },
                                   { "number1", logic::fixedText(record.number1) },
                                   { "number2", logic::fixedText(record.number2) },
                                   { "number3", logic::fixedText(record.number3) },
                                   { "number4", logic::fixedText(record.number4) },
                                   { "mail", logic::fixedText(record.mail) },
                               }.str();
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void CommitPublicResCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    INotifyCallback::CommitPublicResResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            // The record keeps the code as text, so 2 becomes "2". The assignment depends on the
            // macro's result: without that check, an answer lacking a code would be reported as
            // "0", the local's starting value.
            if (std::int32_t resultCode = 0; JSON_GET_RESULT_CODE(zumet, resultCode))
                response.resultCode = std::to_string(resultCode);
            response.userId = JSON_GET_STRING(zumet, "userid");
            response.description = JSON_GET_STRING(zumet, "desc");
        },
        [&](int code, const std::string& message) {
            if (m_callback)
                m_callback->commitPublicResCallback(code, message, response, this);
        });
}
