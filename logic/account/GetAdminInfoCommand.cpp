#include "logic/account/GetAdminInfoCommand.h"

#include "logic/account/AccountCommandSupport.h"
#include "logic/account/IAccount.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void GetAdminInfoCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    std::string_view email;
    if (request)
        email = account::fieldText(static_cast<const IAccount::GetAdminInfoRequestStruct*>(request)->email);
    const std::string url = getAddress() + "account/getadmininfo.json?";
    // The server expects the body to begin with the separator.
    const std::string body = "&" + platform::text::QueryBuilder { { "email", email } }.str();
    logRequestUrl(url);
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
}

void GetAdminInfoCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::forgetResponseStruct response;
    Json::Value root;
    if (!parseResponse(body, length, root)) {
        if (callback)
            callback->forgetPwdCallback(-1, kDataErrorMessage, response, this);
        return account::finishCommand(this);
    }
    account::logAnswer(root);

    int code = 0;
    std::string message;
    if (const Json::Value* payload = account::readPayload(root, code, message)) {
        // Read as text: a number gives the empty text.
        response.result_code = JSON_GET_STRING(*payload, "result_code");
        if (JSON_IsMember(*payload, "result"))
            response.desc = JSON_GET_STRING((*payload)["result"], "desc");
    }
    if (callback)
        callback->forgetPwdCallback(code, message, response, this);
    account::finishCommand(this);
}
