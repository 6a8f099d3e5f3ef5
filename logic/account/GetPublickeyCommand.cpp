/*
 * Fetches the public key with a GET and passes its type, format and text on to
 * getPublicKeyCallback as three strings. Nothing is decoded on the way, so the receiver has to
 * parse the key.
 */
#include "logic/account/GetPublickeyCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"

void GetPublickeyCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    // The address is used as it comes from the settings; no token or query is added.
    const std::string url = getPublicKeyAddress();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void GetPublickeyCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::GetPublicKeyResponseStruct response;
    const logic::AnswerReading reading {
        .payload = logic::PayloadRule::Member, .logUnreadable = true, .logParsed = false
    };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) {
            // No result code is read from this payload, so the receiver has only code to judge by.
            response.type = JSON_GET_STRING(payload, "type");
            response.format = JSON_GET_STRING(payload, "format");
            response.key_str = JSON_GET_STRING(payload, "key_str");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->getPublicKeyCallback(code, message, response, this);
        });
}
