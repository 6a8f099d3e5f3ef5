/*
 * Puts a gift request into the query of a GET and reads the service's verdict into a record. The
 * receiver is stored when the request goes out and called when the answer comes in. It gets the
 * command's address along with the record, because the echoed gift id is missing when the answer
 * cannot be read.
 */
#include "logic/assistant/GiftUseCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void GiftUseCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // Gives `request` something to refer to when the pointer is null; the three request values are
    // then sent empty.
    const IAssistant::GiftRequestStruct none;
    const auto* given = static_cast<const IAssistant::GiftRequestStruct*>(requestArg);
    const IAssistant::GiftRequestStruct& request = given ? *given : none;

    // The request's `num` is not sent, so a count set by the caller has no effect on a use.
    const std::string url = getAddress() + kPath
        + platform::text::QueryBuilder { { "imei", getDeviceUID() },
                                         { "gift", request.gift },
                                         { "ua_id", request.ua_id },
                                         { "gift_uuid", request.uuid } }
              .str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void GiftUseCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Starts with a result code of -1 and empty texts, which is what the receiver sees if the
    // payload lambda does not run.
    IAssistantCallback::GiftResponseStruct response;
    const logic::AnswerReading reading {
        .payload = logic::PayloadRule::Member, .logUnreadable = true, .member = "gift"
    };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& gift) {
            JSON_GET_RESULT_CODE(gift, response.result_code);
            response.desc = JSON_GET_STRING(gift, "desc");
            response.gift_uuid = JSON_GET_STRING(gift, "gift_uuid");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->giftUseCallback(code, message, response, this);
        });
}
