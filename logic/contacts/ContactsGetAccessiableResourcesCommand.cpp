/*
 * Fetches two permission flags for the directory and hands them to the caller. excuteCommand keeps
 * the callback and sends the query; onResponse later fills a local response from the answer and
 * reports it with a code and message.
 */
#include "logic/contacts/ContactsGetAccessiableResourcesCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/DirectoryQuery.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"

void ContactsGetAccessiableResourcesCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetAccessiableResourcesCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsGetAccessiableResourcesResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    // Both lambdas hold the local response by reference, so they have to run before onResponse
    // returns.
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            const Json::Value& resources = logic::memberOf(zumet, "resources");
            // Each flag sits one object deeper than its name:
            // {"resources":{"search_org_contacts":{"accessiable":true}}} sets search_org_contacts
            // to true.
            response.download_org_contacts_db
                = JSON_GET_BOOL(logic::memberOf(resources, "download_org_contacts_db"), "accessiable");
            response.search_org_contacts
                = JSON_GET_BOOL(logic::memberOf(resources, "search_org_contacts"), "accessiable");
        },
        [&](int code, const std::string& message) {
            // With a null callback the answer is still read, then dropped.
            if (callback)
                callback->ContactsGetAccessiableResourcesCallback(code, message, response);
        });
}
