/*
 * Posts the order fields as a form and passes the signature from the answer to the callback. The
 * callback is stored first because httpRequest can deliver a canned answer, and so delete the
 * command, before it returns.
 */
#include "logic/assistant/SignOrderCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void SignOrderCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<ISignOrderCallback*>(callbackArg);
    // Used for a null request, which then posts an empty gift, num 0 and an empty order_spec.
    const ISignOrderCallback::SignOrderRequestStruct none;
    const auto* given = static_cast<const ISignOrderCallback::SignOrderRequestStruct*>(requestArg);
    const ISignOrderCallback::SignOrderRequestStruct& request = given ? *given : none;

    platform::text::QueryBuilder form { { "imei", getDeviceUID() }, { "token", getToken() }, { "gift", request.gift } };
    form.add("num", std::int64_t { request.num });
    form.add("order_spec", request.order_spec);
    const std::string& body = form.str();
    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    logic::logWholeBody("\r\nbody:%s", body.data(), body.size());
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void SignOrderCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    std::string sign;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) { sign = JSON_GET_STRING(logic::memberOf(zumet, "result"), "sign"); },
        [&](int code, const std::string& message) {
            // A non-zero code leaves sign empty already, as the reading step runs only for code 0;
            // the test repeats that rule at the callback.
            if (callback)
                callback->signOrderCallback(code, message, code == 0 ? sign : std::string(), this);
        });
}
