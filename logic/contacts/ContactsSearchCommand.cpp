/*
 * Sends one page of a directory search and turns the answer into a response for the callback.
 * excuteCommand puts all inputs in the query string; onHttpResponse reads the body, choosing one
 * field name by the enterprise kind.
 */
#include "logic/contacts/ContactsSearchCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/ContactRecords.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <cstdint>

void ContactsSearchCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    const auto* request = static_cast<const IContacts::ContactsSearchRequestStruct*>(requestArg);
    // The key arrives as typed and is encoded here, once.
    platform::text::QueryBuilder query { { "token", getToken() },
                                         { "search_key", request ? request->search_key : "" } };
    // The page goes out as given, with no range check. Page 2 in an English area sends page=2,
    // version=2 and language=en beside the token and key; elsewhere the last two are left out.
    query.add("page", static_cast<std::int64_t>(request ? request->page : 0));
    if (isEnglishArea())
        query.add("version", "2").add("language", "en");
    httpRequest(getAddress() + kPath + "?" + query.str(), GET, formHeaders(), nullptr, 0, nullptr);
}

void ContactsSearchCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsSearchResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            // The test keeps an answer without "result" from being logged; the payload is read in
            // either case.
            if (JSON_IsMember(zumet, "result"))
                logic::logStyled("%s", logic::memberOf(zumet, "result"));
            // The server names the work state by the kind of enterprise the
            // user is signed in to now.
            const char* workStateKey = isDomainEnterprise() ? "work_state" : "wrok_state";
            // The reader gets the whole payload and the chosen key. The enterprise kind is looked
            // up when the answer comes, not stored with the request as ContactsPersonDetailCommand
            // does.
            logic::contacts::readSearchPayload(zumet, workStateKey, response);
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->contactsSearchCallback(code, message, response);
        });
}
