/*
 * Asks for message records with a GET whose parameters are optional, and flattens the answer into
 * a list of items. The receiver is stored by excuteCommand and called from onResponse. The
 * service's result stands once in the answer but has no place of its own in the response record,
 * so it is copied into each item.
 */
#include "logic/assistant/MessageReadCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void MessageReadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    // Empty texts for a null request, which makes the loop below add no parameter at all.
    const IAssistant::MessageReadRequestStruct none;
    const auto* given = static_cast<const IAssistant::MessageReadRequestStruct*>(requestArg);
    const IAssistant::MessageReadRequestStruct& request = given ? *given : none;

    // Every parameter, the first included, follows the path's "?" with its own "&".
    std::string url = getAddress() + kPath;
    // std::pair turns the literals into const char*, so the three pairs share one type, as a
    // braced list in a range-for needs. They hold pointers into `request`, which spares copies.
    // With since_id "7", count empty and read_deal "1", the loop appends
    // "&since_id=7&read_deal=1".
    for (const auto& [name, value] : { std::pair { "since_id", &request.since_id },
                                       std::pair { "count", &request.count },
                                       std::pair { "read_deal", &request.read_deal } }) {
        if (!value->empty())
            url += "&" + platform::text::QueryBuilder { { name, *value } }.str();
    }
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void MessageReadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAssistantCallback::MessageReadResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Object, .logUnreadable = true };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            // Both are read as texts here: a number gives an empty text.
            const std::string resultCode = JSON_GET_STRING(zumet, "result_code");
            // Read once, before the loop. As the two texts travel inside the items, an answer
            // without messages delivers neither of them.
            const std::string desc = JSON_GET_STRING(zumet, "desc");
            // The records lie two levels down, under "result" and then "message", while the result
            // code and description lie beside "result".
            const Json::Value& messages = logic::memberOf(logic::memberOf(zumet, "result"), "message");
            logic::forEachElement(messages, [&](const Json::Value& element) {
                logic::logStyled("%s", element);
                IAssistantCallback::MessageReadItemStruct item;
                item.name = JSON_GET_STRING(element, "name");
                item.alias = JSON_GET_STRING(element, "alias");
                item.num = JSON_GET_STRING(element, "num");
                item.price = JSON_GET_STRING(element, "price");
                item.file_url = JSON_GET_STRING(element, "file_url");
                item.memo = JSON_GET_STRING(element, "memo");
                // Has to follow the line that reads "memo", as it copies the finished field.
                item.remark = item.memo;
                item.result_code = resultCode;
                item.desc = desc;
                response.items.push_back(std::move(item));
            });
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->messageReadCallback(code, message, response);
        });
}
