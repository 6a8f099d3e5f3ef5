#include "logic/account/UpdateUserStatusCommand.h"

#include "logic/account/AccountCommandSupport.h"
#include "logic/account/IAccount.h"
#include "logic/command/LogMask.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void UpdateUserStatusCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    IAccount::UpdateUserStatusRequestStruct empty {};
    const auto& record = request ? *static_cast<const IAccount::UpdateUserStatusRequestStruct*>(request) : empty;
    const std::string url = getAddress() + "account/update_userstatus.json?";
    const std::string body = platform::text::QueryBuilder { { "token", getToken() },
                                                            { "status", account::fieldText(record.status) },
                                                            { "stime", account::fieldText(record.stime) },
                                                            { "etime", account::fieldText(record.etime) },
                                                            { "desc", account::fieldText(record.desc) } }
                                 .str();
    RAVO_LOG_DEBUG("\r\nstrBody:%s", logic::maskSecrets(body).c_str());
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
    RAVO_LOG_DETRC("LEAVE");
}

void UpdateUserStatusCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::VerifyTokenResponseStruct response;
    Json::Value root;
    if (!parseResponse(body, length, root)) {
        if (callback)
            callback->updateUserStatusCallback(-1, kDataErrorMessage, response, this);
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
        callback->updateUserStatusCallback(code, message, response, this);
    account::finishCommand(this);
}
