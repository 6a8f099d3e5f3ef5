/*
 * Posts the user's status, its stime and etime and a description together with the token, then
 * reports the server's result. excuteCommand keeps the callback for onResponse, which gives
 * answerTo the parsed answer, a reader for the payload and updateUserStatusCallback as the target.
 * A null request is still sent, built from a value-initialized record.
 */
#include "logic/account/UpdateUserStatusCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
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
                                                            { "status", logic::fixedText(record.status) },
                                                            { "stime", logic::fixedText(record.stime) },
                                                            { "etime", logic::fixedText(record.etime) },
                                                            { "desc", logic::fixedText(record.desc) } }
                                 .str();
    logic::logWholeBody("\r\nstrBody:%s", body.data(), body.size());
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
    RAVO_LOG_DETRC("LEAVE");
}

void UpdateUserStatusCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The answer shares its struct with the token check, so a change made there for verify_token
    // also reaches updateUserStatusCallback.
    IAccountCallback::VerifyTokenResponseStruct response;
    // The reader captures response by reference and answerTo receives the same object, so what the
    // lambda fills is what the callback sees. The local dies with this function, so answerTo has
    // to be done with it before it returns.
    logic::answerTo(this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }), callback,
                    &IAccountCallback::updateUserStatusCallback, response,
                    [&](const Json::Value& payload) {
                        JSON_GET_RESULT_CODE(payload, response.result_code);
                        response.desc = JSON_GET_STRING(payload, "desc");
                    },
                    this);
}
