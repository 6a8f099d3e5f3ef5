/*
 * Fetches the shared contact list with one GET and turns the JSON answer into a response record.
 * excuteCommand keeps the callback and sends the request; onHttpResponse later parses the body,
 * fills the record and hands it over. The callback pointer is the one field this class adds to
 * carry something from the first step to the second.
 */
#include "logic/notify/PublicContactsCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/core/FixedText.h"
#include "logic/notify/INotify.h"
#include "logic/notify/INotifyCallback.h"
#include "platform/text/QueryBuilder.h"

namespace {

using PublicContactsResponse = INotifyCallback::GetPublicContactsResponseStruct;

// Builds one contact from one array element. Each phone key has a field of its own, so a contact
// holds at most five numbers: phone_number and phone_number1 to phone_number4.
PublicContactsResponse::cContact readContact(const Json::Value& element)
{
    PublicContactsResponse::cContact contact;
    contact.title = JSON_GET_STRING(element, "title");
    contact.desc = JSON_GET_STRING(element, "desc");
    contact.phoneNumber = JSON_GET_STRING(element, "phone_number");
    contact.phoneNumber1 = JSON_GET_STRING(element, "phone_number1");
    contact.phoneNumber2 = JSON_GET_STRING(element, "phone_number2");
    contact.phoneNumber3 = JSON_GET_STRING(element, "phone_number3");
    contact.phoneNumber4 = JSON_GET_STRING(element, "phone_number4");
    contact.mail = JSON_GET_STRING(element, "mail");
    return contact;
}

} // namespace

void PublicContactsCommand::excuteCommand(void* callback, const void* request, void*)
{
    m_callback = static_cast<INotifyCallback*>(callback);
    // Stands in for a null request, so the GET still goes out. It is declared before `record`
    // because that reference binds either to the caller's record or to this one, without a copy.
    INotify::GetPublicContractsRequestStruct empty;
    const auto& record = request ? *static_cast<const INotify::GetPublicContractsRequestStruct*>(request) : empty;

    const std::string url = getAddress() + "org/orgpubliccontractlist.json?"
                            + platform::text::QueryBuilder {
                                  { "token", getToken() },
                                  { "timestamp", logic::fixedText(record.timestamp) },
                                  { "version", "2" },
                              }.str();
    logRequestUrl(url);
    httpRequest(url, GET, formHeaders(), nullptr, 0, nullptr);
}

void PublicContactsCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Shared by the two lambdas below: the first fills it, the second passes it on. A field the
    // first does not set is reported at its default.
    PublicContactsResponse response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            // The code is kept as text, and only when the macro reports that it read one: 0 is
            // stored as "0", while an unread code leaves the field as it was.
            if (std::int32_t resultCode = 0; JSON_GET_RESULT_CODE(zumet, resultCode))
                response.resultCode = std::to_string(resultCode);
            response.userId = JSON_GET_STRING(zumet, "userid");
            response.description = JSON_GET_STRING(zumet, "desc");
            // The answer's key differs from the "timestamp" the request sends; looking up that
            // name here would read another member.
            response.timestamp = JSON_GET_STRING(zumet, "timeaspn");
            const Json::Value& contacts = logic::memberOf(logic::memberOf(zumet, "result"), "contacts");
            logic::forEachArrayElement(contacts, "contact", [&](const Json::Value& element) {
                response.contacts.push_back(readContact(element));
            });
        },
        [&](int code, const std::string& message) {
            if (m_callback)
                m_callback->getPublicContactsCallback(code, message, response, this);
        });
}
