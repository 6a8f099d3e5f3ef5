/*
 * Turns a gift request into a form, posts it and reads the service's verdict into a record. The
 * receiver is stored when the request goes out and used when the answer comes in. The purchase
 * answer fills no id into that record, so the callback also gets the command's address, by which
 * the receiver finds the purchase it belongs to.
 */
#include "logic/assistant/GiftBuyCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void GiftBuyCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // Used when the request pointer is null: the form then carries empty texts and a count of 0.
    // It must be declared in this scope, as `request` may refer to it until the end.
    const IAssistant::GiftRequestStruct none;
    const auto* given = static_cast<const IAssistant::GiftRequestStruct*>(requestArg);
    const IAssistant::GiftRequestStruct& request = given ? *given : none;

    platform::text::QueryBuilder form { { "imei", getDeviceUID() }, { "gift", request.gift } };
    // The braces refuse a narrowing conversion, so a count type that might not fit 64 signed bits
    // would fail to compile.
    form.add("num", std::int64_t { request.num });
    form.add("buy_uuid", request.uuid);
    const std::string& body = form.str();
    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    logic::logWholeBody("\r\nurl:%s", body.data(), body.size());
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void GiftBuyCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::GiftResponseStruct response;
    const logic::AnswerReading reading {
        .payload = logic::PayloadRule::Member, .logUnreadable = true, .member = "gift"
    };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& gift) {
            // The purchase names its result differently from the use.
            JSON_GET_RESULT_CODE(gift, response.result_code, "return_code");
            response.desc = JSON_GET_STRING(gift, "mess");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->giftBuyCallback(code, message, response, this);
        });
}
