/*
 * Sends the old and the new password with the stored token as a POST body and reports the outcome
 * through updateUserPswCallback. excuteCommand saves the callback that onResponse uses later. Both
 * halves wipe a secret after use: the outgoing body once the request is handed over, the returned
 * token once the callback has run.
 */
#include "logic/account/UpdateUserPswCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <openssl/crypto.h>

void UpdateUserPswCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    IAccount::UpdateUserPswRequestStruct empty {};
    // Both arms are lvalues, so this binds without copying the passwords; `empty` must live as
    // long as the reference.
    const auto& record = request ? *static_cast<const IAccount::UpdateUserPswRequestStruct*>(request) : empty;
    const std::string url = getAddress() + "account/update_userpsw.json?";
    std::string body = platform::text::QueryBuilder { { "token", getToken() },
                                                      { "oldpsw", logic::fixedText(record.oldpsw) },
                                                      { "newpsw", logic::fixedText(record.newpsw) } }
                           .str();
    logRequestUrl(url);
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
    // The wipe has to come after httpRequest, which reads these bytes. A plain memset on a string
    // about to be destroyed could be dropped by the compiler; OPENSSL_cleanse is not.
    OPENSSL_cleanse(body.data(), body.size());
}

void UpdateUserPswCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::UpdateUserPwdResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }),
        [&](const Json::Value& payload) {
            JSON_GET_RESULT_CODE(payload, response.result_code);
            response.desc = JSON_GET_STRING(payload, "desc");
            response.remain_time = JSON_GET_STRING(payload, "remain_time");
            response.token = JSON_GET_STRING(payload, "token");
            // The answer's "userid" is not the user id here.
            response.userid = JSON_GET_STRING(payload, "uid");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->updateUserPswCallback(code, message, response, this);
            // The token is overwritten as soon as the callback returns, so a callback that needs
            // it must copy it during the call.
            if (!response.token.empty())
                OPENSSL_cleanse(response.token.data(), response.token.size());
        });
}
