/*
 * Asks for the gift list with a GET and turns the answer into a record per gift, frames included.
 * excuteCommand stores the receiver for onResponse, where one lambda collects the gifts in a local
 * list and the other delivers it. An unreadable answer is delivered too, with an empty list.
 */
#include "logic/assistant/GiftRestoreCommand.h"

#include "logic/assistant/FrameList.h"
#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <list>

void GiftRestoreCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // kPath already ends in "?", so the query text follows it directly. Everything the server
    // needs is in the URL, hence no body below.
    const std::string url = getAddress() + kPath + platform::text::QueryBuilder { { "imei", getDeviceUID() } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void GiftRestoreCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    std::list<IAssistantCallback::GiftRestoreResponseStruct> gifts;
    const logic::AnswerReading reading {
        .payload = logic::PayloadRule::Member, .logUnreadable = true, .member = "gifts"
    };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) {
            logic::logStyled("%s", payload);
            logic::forEachElement(logic::memberOf(payload, "gift"), [&](const Json::Value& element) {
                logic::logStyled("%s", element);
                // A new record for each element: appendFrames adds to the list it is given, so a
                // record used again would carry the frames of the gift before.
                IAssistantCallback::GiftRestoreResponseStruct gift;
                gift.name = JSON_GET_STRING(element, "name");
                gift.alias = JSON_GET_STRING(element, "alias");
                // The count and the price stay texts, so a receiver that calculates with them has
                // to convert them first.
                gift.num = JSON_GET_STRING(element, "num");
                gift.price = JSON_GET_STRING(element, "price");
                gift.file_url = JSON_GET_STRING(element, "file_url");
                gift.memo = JSON_GET_STRING(element, "memo");
                // "gif_images" holds the frames under "gif_image".
                assistant::appendFrames(logic::memberOf(logic::memberOf(element, "gif_images"), "gif_image"),
                                        gift.gif_images);
                // Moving hands over the texts and the frame list without copying them; `gift` is
                // not read afterwards.
                gifts.push_back(std::move(gift));
            });
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->giftRestoreCallback(code, message, gifts);
        });
}
