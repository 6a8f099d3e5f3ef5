#include "logic/account/UpdateUserPswCommand.h"

#include "logic/account/AccountCommandSupport.h"
#include "logic/account/IAccount.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <openssl/crypto.h>

void UpdateUserPswCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    IAccount::UpdateUserPswRequestStruct empty {};
    const auto& record = request ? *static_cast<const IAccount::UpdateUserPswRequestStruct*>(request) : empty;
    const std::string url = getAddress() + "account/update_userpsw.json?";
    std::string body = platform::text::QueryBuilder { { "token", getToken() },
                                                      { "oldpsw", account::fieldText(record.oldpsw) },
                                                      { "newpsw", account::fieldText(record.newpsw) } }
                           .str();
    logRequestUrl(url);
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
    OPENSSL_cleanse(body.data(), body.size());
}

void UpdateUserPswCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::UpdateUserPwdResponseStruct response;
    Json::Value root;
    if (!parseResponse(body, length, root)) {
        if (callback)
            callback->updateUserPswCallback(-1, kDataErrorMessage, response, this);
        return account::finishCommand(this);
    }
    account::logAnswer(root);

    int code = 0;
    std::string message;
    if (const Json::Value* payload = account::readPayload(root, code, message)) {
        response.result_code = JSON_GET_INT(*payload, "result_code");
        response.desc = JSON_GET_STRING(*payload, "desc");
        response.remain_time = JSON_GET_STRING(*payload, "remain_time");
        response.token = JSON_GET_STRING(*payload, "token");
        // The answer's "userid" is not the user id here.
        response.userid = JSON_GET_STRING(*payload, "uid");
    }
    if (callback)
        callback->updateUserPswCallback(code, message, response, this);
    if (!response.token.empty())
        OPENSSL_cleanse(response.token.data(), response.token.size());
    account::finishCommand(this);
}
