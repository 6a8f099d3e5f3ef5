/*
 * Asks the server for the addresses, public key and organisation name that belong to a domain.
 * excuteCommand stores the callback and sends a GET whose one parameter is the domain; onResponse
 * later parses the answer into a response struct and hands it to routeCallback. The stored
 * callback is what links the two calls, so excuteCommand has to run first.
 */
#include "logic/account/RouteCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void RouteCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    // The argument must have become a void* from an IAccountCallback*; a pointer to a derived
    // class could carry a different address.
    callback = static_cast<IAccountCallback*>(callbackArg);
    std::string_view domain;
    if (request)
        domain = logic::fixedText(static_cast<const IAccount::RouteRequestStruct*>(request)->domain);
    const std::string url =
        getAddress() + "app/route.json?" + platform::text::QueryBuilder { { "domain", domain } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void RouteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::RouteResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .logUnreadable = true };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) {
            JSON_GET_RESULT_CODE(payload, response.result_code);
            response.desc = JSON_GET_STRING(payload, "desc");
            const Json::Value& result = logic::memberOf(payload, "result");
            // A "result" that is not an object leaves these four fields as constructed, while
            // result_code and desc are already filled.
            if (result.isObject()) {
                response.address = JSON_GET_STRING(result, "address");
                response.alive_address = JSON_GET_STRING(result, "alive_address");
                response.public_key = JSON_GET_STRING(result, "public_key");
                response.org_name = JSON_GET_STRING(result, "org_name");
            }
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->routeCallback(code, message, response, this);
        });
}
