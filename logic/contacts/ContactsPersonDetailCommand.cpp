/*
 * Requests one person's card and reads the answer in the shape that was asked for. excuteCommand
 * records the enterprise kind in domain, and onResponse turns it into a PersonShape. Successful
 * answers go to the response cache.
 */
#include "logic/contacts/ContactsPersonDetailCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/ContactRecords.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/Settings.h"

void ContactsPersonDetailCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    const auto* request = static_cast<const IContacts::ContactsPersonDetailRequestStruct*>(requestArg);
    HttpHeaders headers = formHeaders();
    // The client appends the envelope after the "?".
    const std::string url = getAddress() + kPath;
    logic::contacts::sealAndCacheForAnHour(*this);
    // The main number is not sent: the server finds the person by the
    // search info alone.
    Parameters parameters { { "search_info", request ? request->search_info : "" }, { "token", getToken() } };
    // Must be set before the request goes out: a cached answer runs onResponse inside
    // httpRequestEx, and that reads domain.
    domain = isDomainEnterprise();
    if (domain)
        parameters["version"] = "2";
    // The language does not depend on the version: an older-shape request in an English area
    // carries "language" but no "version".
    if (isEnglishArea())
        parameters["language"] = "en";
    logRequestUrl(url);
    // Nothing may touch the command after this call, since a cached answer can already have led to
    // its deletion.
    httpRequestEx(url, GET, headers, parameters, nullptr);
}

void ContactsPersonDetailCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsPersonDetailResponseStruct response;
    const auto shape = domain ? logic::contacts::PersonShape::Domain : logic::contacts::PersonShape::Older;
    logic::answerWith(
        this, logic::contacts::readEnvelopedAnswer(body, length),
        [&](const Json::Value& zumet) {
            // The payload has to be read first, because it fills the result_code tested below. Any
            // code other than 0 leaves the answer out of the cache.
            logic::contacts::readPersonDetailPayload(zumet, shape, response);
            // addMsgCache skips answers that came from the cache and long ones.
            if (response.result_code == 0)
                addMsgCache();
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->contactsPersonDetailCallback(code, message, response);
        });
}
