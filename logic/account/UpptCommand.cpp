/*
 * Uploads a pt value for this device and reports the server's answer through upPtCallback. The
 * form names the device by getDeviceUID() under "imei" and carries no token. excuteCommand saves
 * the callback that onResponse later passes to answerTo.
 */
#include "logic/account/UpptCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void UpptCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    std::string_view pt;
    // Without a request pt stays an empty view and the upload is still sent. The view may point
    // into the caller's record, so it is used up before this function returns.
    if (request)
        pt = logic::fixedText(static_cast<const IAccount::UpPtRequestStruct*>(request)->pt);
    const std::string url = getAddress() + "push/up_pt.json";
    const std::string body =
        platform::text::QueryBuilder { { "imei", getDeviceUID() }, { "pt", pt }, { "app", "cios" } }.str();
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void UpptCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::UpPtResponseStruct response;
    logic::answerTo(this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }), callback,
                    &IAccountCallback::upPtCallback, response,
                    [&](const Json::Value& payload) {
                        JSON_GET_RESULT_CODE(payload, response.result_code);
                        // The upload names its description "result_des".
                        response.desc = JSON_GET_STRING(payload, "result_des");
                    },
                    this);
}
