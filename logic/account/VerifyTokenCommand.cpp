#include "logic/account/VerifyTokenCommand.h"

#include "logic/account/AccountCommandSupport.h"
#include "logic/account/IAccount.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void VerifyTokenCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    const std::string url =
        getAddress() + "account/verify_token.json?" + platform::text::QueryBuilder { { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, POST, HttpHeaders {}, nullptr, 0, nullptr);
}

void VerifyTokenCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::VerifyTokenResponseStruct response;
    Json::Value root;
    if (!parseResponse(body, length, root)) {
        if (callback)
            callback->verifyTokenCallback(-1, kDataErrorMessage, response, this);
        return account::finishCommand(this);
    }
    account::logAnswer(root);

    int code = 0;
    std::string message;
    if (const Json::Value* payload = account::readPayload(root, code, message)) {
        response.result_code = JSON_GET_INT(*payload, "result_code");
        response.desc = JSON_GET_STRING(*payload, "desc");
    }
    if (callback)
        callback->verifyTokenCallback(code, message, response, this);
    account::finishCommand(this);
}
