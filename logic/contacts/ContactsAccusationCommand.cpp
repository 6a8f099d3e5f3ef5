/*
 * Builds a nuisance report into a form body, posts it, and passes the code and text of the answer
 * to the callback stored at the start.
 */
#include "logic/contacts/ContactsAccusationCommand.h"

#include "logic/contacts/ContactsAnswer.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

void ContactsAccusationCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    const auto* request = static_cast<const IContacts::ContactsAccusationRequestStruct*>(requestArg);
    // Stands in for a null request, so the form is still sent, with the values a new record starts
    // with.
    const IContacts::ContactsAccusationRequestStruct none;
    const auto& report = request ? *request : none;
    // The server expects the leading "?" in the body itself.
    form = "?"
        + platform::text::QueryBuilder { { "accusation_number", report.accusation_number },
                                         { "accusation_type", report.accusation_type },
                                         { "accusation_desc", report.accusation_desc },
                                         { "token", getToken() } }
              .str();
    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    // Hands over a pointer into the member, not a copy made here, so form must not change until
    // the answer has come.
    httpRequest(url, POST, formHeaders(), form.data(), form.size(), nullptr);
}

void ContactsAccusationCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::contacts::answer(this, callback, body, length, &IContactsCallback::ContactsAccusationCallback,
                            [](const Json::Value& zumet, auto& response) {
                                logic::contacts::readOutcome(zumet, response);
                            });
}
