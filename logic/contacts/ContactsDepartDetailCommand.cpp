#include "logic/contacts/ContactsDepartDetailCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/ContactRecords.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/Settings.h"

void ContactsDepartDetailCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    const auto* request = static_cast<const IContacts::ContactsDepartDetailRequestStruct*>(requestArg);
    HttpHeaders headers = formHeaders();
    const std::string url = getAddress() + kPath;
    logic::contacts::sealAndCacheForAnHour(*this);
    Parameters parameters { { "contacts_id", request ? request->contacts_id : "" }, { "token", getToken() } };
    if (isEnglishArea()) {
        parameters["version"] = "2";
        parameters["language"] = "en";
    }
    logRequestUrl(url);
    // The cache key holds the raw values, the token among them; the cache
    // stores only a digest of it.
    httpRequestEx(url, POST, headers, parameters, nullptr);
}

void ContactsDepartDetailCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsStructureResponseStruct response;
    logic::answerWith(
        this, logic::contacts::readEnvelopedAnswer(body, length),
        [&](const Json::Value& zumet) {
            // Only a complete, successful answer is kept; addMsgCache itself
            // skips answers that came from the cache.
            if (logic::contacts::readStructurePayload(zumet, logic::contacts::StructureLayout::Enveloped, response)
                && response.result_code == 0)
                addMsgCache();
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->contactsStructureCallback(code, message, response);
        });
}
