/*
 * Posts an email address for the password reminder and hands the server's result to
 * forgetPwdCallback. excuteCommand keeps the callback and sends; onResponse later fills a local
 * record from the payload and delivers it, with this command as the key.
 */
#include "logic/account/GetAdminInfoCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void GetAdminInfoCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    // Without a record the email stays empty and the request is still sent.
    std::string_view email;
    if (request)
        email = logic::fixedText(static_cast<const IAccount::GetAdminInfoRequestStruct*>(request)->email);
    const std::string url = getAddress() + "account/getadmininfo.json?";
    // The server expects the body to begin with the separator.
    const std::string body = "&" + platform::text::QueryBuilder { { "email", email } }.str();
    logRequestUrl(url);
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
}

void GetAdminInfoCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Both lambdas share this record by reference: the first fills it, the second delivers it,
    // with empty texts if no payload was read.
    IAccountCallback::forgetResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }),
        [&](const Json::Value& payload) {
            // Read as text: a number gives the empty text.
            response.result_code = JSON_GET_STRING(payload, "result_code");
            if (JSON_IsMember(payload, "result"))
                response.desc = JSON_GET_STRING(payload["result"], "desc");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->forgetPwdCallback(code, message, response, this);
        });
}
