/*
 * Posts the device id as a form and turns the answer into a list of assistant records.
 * excuteCommand keeps the receiver in the object, because the answer arrives later, in onResponse,
 * which is not given it again. onResponse then hands answerWith two lambdas: the first fills a
 * local list from the payload, the second passes that list on with the code and the message.
 */
#include "logic/assistant/GetAssistantCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <list>

void GetAssistantCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    const std::string url = getAddress() + kPath;
    // Held in a named string so that the bytes behind data() and size() last until httpRequest has
    // been called.
    const std::string body = platform::text::QueryBuilder { { "imei", getDeviceUID() } }.str();
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), body.data(), body.size(), nullptr);
}

void GetAssistantCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Profiles are personal: the whole answer goes to the log file only.
    logic::logWholeBody("pbyHttpBody:%s", body, length);
    // Both lambdas below capture this list by reference, so they must have run before onResponse
    // returns. When no payload is read, it is delivered empty.
    std::list<IAssistantCallback::AssistantResponseStruct> assistants;
    // The line above already carries the whole answer.
    const logic::AnswerReading reading {
        .payload = logic::PayloadRule::Member, .logUnreadable = false, .logParsed = false, .member = "assistants"
    };
    // Keep this the last statement: once the callback has run, the command is given up for
    // deletion and its members must not be used.
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) {
            // The reading above has already stepped into "assistants", so just the inner
            // "assistant" is looked up here.
            logic::forEachElement(logic::memberOf(payload, "assistant"), [&](const Json::Value& element) {
                IAssistantCallback::AssistantResponseStruct a;
                a.ua_id = JSON_GET_STRING(element, "ua_id");
                a.name = JSON_GET_STRING(element, "name");
                a.status = JSON_GET_STRING(element, "status");
                a.chinese_name = JSON_GET_STRING(element, "chinese_name");
                a.head_img = JSON_GET_STRING(element, "head_img");
                a.introduce = JSON_GET_STRING(element, "introduce");
                a.skills = JSON_GET_STRING(element, "skills");
                a.personality = JSON_GET_STRING(element, "personality");
                a.speciality = JSON_GET_STRING(element, "speciality");
                a.tall = JSON_GET_STRING(element, "tall");
                a.weight = JSON_GET_STRING(element, "weight");
                a.blood = JSON_GET_STRING(element, "blood");
                a.constellation = JSON_GET_STRING(element, "constellation");
                a.hobby = JSON_GET_STRING(element, "hobby");
                a.favorites = JSON_GET_STRING(element, "favorites");
                a.bwh = JSON_GET_STRING(element, "bwh");
                a.photo_img = JSON_GET_STRING(element, "photo_img");
                assistants.push_back(std::move(a));
            });
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->getAssistantCallback(code, message, assistants);
        });
}
