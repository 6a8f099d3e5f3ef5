/*
 * Signs a user in with an encrypted form and reads back the token and the user id. excuteCommand
 * builds the form, encrypts it into an envelope and posts that; onResponse decrypts the body,
 * parses the plain text and passes the result to verifyCredentialsCallback. A body that cannot be
 * decrypted takes a separate path with code -1 and a fixed message. The form text, the decrypted
 * text and the returned token are each overwritten with cleanse after their last use.
 */
#include "logic/account/VerifyCredentialsCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <openssl/crypto.h>

#include <optional>

namespace {

constexpr const char* kUndecryptableMessage = "数据错误,请求失败";

void cleanse(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
}

} // namespace

void VerifyCredentialsCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    HttpHeaders headers = formHeaders();
    const std::string url = getAddress() + "account/verify_credentials.json";

    IAccount::VerifyCredentialsRequestStruct empty {};
    const auto& record = request ? *static_cast<const IAccount::VerifyCredentialsRequestStruct*>(request) : empty;
    platform::text::QueryBuilder form;
    form.add("user_name", logic::fixedText(record.user_name))
        .add("user_password", logic::fixedText(record.user_password))
        .add("imei", getDeviceUID())
        .add("domain", logic::fixedText(record.domain))
        .add("app_type", "ios")
        .add("itoken", logic::fixedText(record.itoken));
    // The form holds the password: only the envelope leaves this function.
    std::string formText = form.str();

    logRequestUrl(url);
    std::string envelope = EncryptRequest(formText, headers);
    cleanse(formText);
    httpRequest(url, POST, headers, envelope.data(), envelope.size(), nullptr);
}

void VerifyCredentialsCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::VerifyCredentialsResponseStruct response;
    // Stays in place when no payload is read: after a failed decryption the callback gets code -1
    // and a response whose result_code is -2.
    response.result_code = -2;

    std::optional<std::string> plain;
    if (length != 0 && body)
        DecryptResponse(std::string_view(body, length), plain);
    // This tests the optional, not the text: a null or zero-length body ends here, while a
    // decryption that yields an empty string goes on to the parser.
    if (!plain) {
        RAVO_LOG_ERROR("verify credentials: the answer could not be decrypted");
        if (callback)
            callback->verifyCredentialsCallback(-1, kUndecryptableMessage, response, this);
        return logic::finishCommand(this);
    }

    const logic::CommandAnswer answer =
        logic::CommandAnswer::read(plain->data(), plain->size(), { .payload = logic::PayloadRule::Member });
    // The answer is still read below, so it must hold its own parsed values and not views into
    // this buffer.
    cleanse(*plain);
    // What came over the wire, not the decrypted text.
    if (!answer.readable())
        logic::logUnreadableBody(body, length);
    logic::answerWith(
        this, answer,
        [&](const Json::Value& payload) {
            JSON_GET_RESULT_CODE(payload, response.result_code);
            response.uid = JSON_GET_STRING(payload, "uid");
            RAVO_LOG_DEBUG("create_user:%s", response.uid.c_str());
            response.desc = JSON_GET_STRING(payload, "desc");
            if (JSON_IsMember(payload, "result")) {
                const Json::Value& result = payload["result"];
                response.service = JSON_GET_STRING(result, "service");
                response.token = JSON_GET_STRING(result, "token");
                // Replaces the top-level uid read above: with "7" there and "42" here the callback
                // gets "42", while the debug line has already logged "7".
                response.uid = JSON_GET_STRING(result, "uid");
                response.remain_time = JSON_GET_STRING(result, "remain_time");
            }
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->verifyCredentialsCallback(code, message, response, this);
            cleanse(response.token);
        });
}
