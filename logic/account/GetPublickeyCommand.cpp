#include "logic/account/GetPublickeyCommand.h"

#include "logic/account/AccountCommandSupport.h"
#include "logic/account/IAccount.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"

void GetPublickeyCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    const std::string url = getPublicKeyAddress();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void GetPublickeyCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::GetPublicKeyResponseStruct response;
    Json::Value root;
    if (!parseResponse(body, length, root)) {
        account::logUnreadableBody(body, length);
        if (callback)
            callback->getPublicKeyCallback(-1, kDataErrorMessage, response, this);
        return account::finishCommand(this);
    }

    int code = 0;
    std::string message;
    if (const Json::Value* payload = account::readPayload(root, code, message)) {
        response.type = JSON_GET_STRING(*payload, "type");
        response.format = JSON_GET_STRING(*payload, "format");
        response.key_str = JSON_GET_STRING(*payload, "key_str");
    }
    if (callback)
        callback->getPublicKeyCallback(code, message, response, this);
    account::finishCommand(this);
}
