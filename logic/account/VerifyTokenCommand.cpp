/*
 * Asks the server whether the stored token is accepted. excuteCommand puts the token in the query
 * string and keeps the callback; onResponse reads result_code and desc and has answerTo deliver
 * them to verifyTokenCallback.
 */
#include "logic/account/VerifyTokenCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

// The request argument is ignored: the token comes from getToken() at the time of the call.
void VerifyTokenCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    const std::string url =
        getAddress() + "account/verify_token.json?" + platform::text::QueryBuilder { { "token", getToken() } }.str();
    logRequestUrl(url);
    // A POST without a body, since the one parameter is already in the URL.
    httpRequest(url, POST, HttpHeaders {}, nullptr, 0, nullptr);
}

void VerifyTokenCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::VerifyTokenResponseStruct response;
    logic::answerTo(this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }), callback,
                    &IAccountCallback::verifyTokenCallback, response,
                    [&](const Json::Value& payload) {
                        JSON_GET_RESULT_CODE(payload, response.result_code);
                        response.desc = JSON_GET_STRING(payload, "desc");
                    },
                    this);
}
