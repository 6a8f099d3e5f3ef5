/*
 * Requests one department and passes its content to the callback. excuteCommand builds the full
 * URL from the department id and token; onHttpResponse parses the body, logs the result and fills
 * the response with the structure reader.
 */
#include "logic/contacts/ContactsStructureCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/ContactRecords.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void ContactsStructureCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    const auto* request = static_cast<const IContacts::ContactsStructureRequestStruct*>(requestArg);
    platform::text::QueryBuilder query { { "contacts_id", request ? request->contacts_id : "" },
                                         { "token", getToken() } };
    // Version and language go together here: outside English areas neither is sent.
    if (isEnglishArea())
        query.add("version", "2").add("language", "en");
    const std::string url = getAddress() + kPath + "?" + query.str();
    logRequestUrl(url);
    // Although this is a POST, the body is null with length 0, because every parameter is already
    // in the URL.
    httpRequest(url, POST, formHeaders(), nullptr, 0, nullptr);
}

void ContactsStructureCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsStructureResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            const Json::Value& result = logic::memberOf(zumet, "result");
            if (JSON_IsMember(zumet, "result"))
                logic::logStyled("%s", result);
            // The reader takes the whole payload, not the "result" reference above, which serves
            // only the log. The Plain layout matches the form this command asks for.
            logic::contacts::readStructurePayload(zumet, logic::contacts::StructureLayout::Plain, response);
        },
        [&](int code, const std::string& message) {
            // Without a callback the filled response is simply dropped.
            if (callback)
                callback->contactsStructureCallback(code, message, response);
        });
}
