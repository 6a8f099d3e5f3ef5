#include "logic/contacts/ContactsMyDepartmentCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/ContactRecords.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/Settings.h"

void ContactsMyDepartmentCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    HttpHeaders headers = formHeaders();
    const std::string url = getAddress() + kPath;
    logic::contacts::sealAndCacheForAnHour(*this);
    // The language is part of the cache key, so an answer in one language is
    // never served for the other.
    Parameters parameters { { "token", getToken() }, { "version", "2" } };
    if (isEnglishArea())
        parameters["language"] = "en";
    logRequestUrl(url);
    httpRequestEx(url, POST, headers, parameters, nullptr);
}

void ContactsMyDepartmentCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsMyDepartmentResponseStruct response;
    logic::answerWith(
        this, logic::contacts::readEnvelopedAnswer(body, length),
        [&](const Json::Value& zumet) {
            // Only a complete, successful answer is kept; addMsgCache itself
            // skips answers that came from the cache.
            if (logic::contacts::readMyDepartmentPayload(zumet, response) && response.result_code == 0)
                addMsgCache();
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->contactsMyDepartmentCallback(code, message, response);
        });
}
