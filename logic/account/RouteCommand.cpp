#include "logic/account/RouteCommand.h"

#include "logic/account/AccountCommandSupport.h"
#include "logic/account/IAccount.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void RouteCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    std::string_view domain;
    if (request)
        domain = account::fieldText(static_cast<const IAccount::RouteRequestStruct*>(request)->domain);
    const std::string url =
        getAddress() + "app/route.json?" + platform::text::QueryBuilder { { "domain", domain } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void RouteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::RouteResponseStruct response;
    Json::Value root;
    if (!parseResponse(body, length, root)) {
        account::logUnreadableBody(body, length);
        if (callback)
            callback->routeCallback(-1, kDataErrorMessage, response, this);
        return account::finishCommand(this);
    }
    account::logAnswer(root);

    int code = 0;
    std::string message;
    if (const Json::Value* payload = account::readPayload(root, code, message)) {
        response.result_code = JSON_GET_INT(*payload, "result_code");
        response.desc = JSON_GET_STRING(*payload, "desc");
        if (JSON_IsMember(*payload, "result") && (*payload)["result"].isObject()) {
            const Json::Value& result = (*payload)["result"];
            response.address = JSON_GET_STRING(result, "address");
            response.alive_address = JSON_GET_STRING(result, "alive_address");
            response.public_key = JSON_GET_STRING(result, "public_key");
            response.org_name = JSON_GET_STRING(result, "org_name");
        }
    }
    if (callback)
        callback->routeCallback(code, message, response, this);
    account::finishCommand(this);
}
