#include "logic/contacts/ContactsGetMyContactsUppackageCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void ContactsGetMyContactsUppackageCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    const std::string url
        = getAddress() + kPath + "?" + platform::text::QueryBuilder { { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, formHeaders(), nullptr, 0, nullptr);
}

void ContactsGetMyContactsUppackageCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsGetMyContactsUppackageResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            response.result_code = JSON_GET_INT(zumet, "result_code");
            response.desc = JSON_GET_STRING(zumet, "desc");
            const Json::Value& result = logic::memberOf(zumet, "result");
            response.file_size = JSON_GET_STRING(result, "file_size");
            response.file_url = JSON_GET_STRING(result, "file_url");
            response.file_version = JSON_GET_INT(result, "file_version");
            response.up_time = JSON_GET_STRING(result, "up_time");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->contactsGetMyContactsUppackageCallback(code, message, response);
        });
}
