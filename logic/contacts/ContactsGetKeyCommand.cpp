/*
 * Fetches the two caller-data keys and delivers them in one response. excuteCommand stores the
 * callback and sends a query that needs only the token; onResponse copies the fields out of the
 * parsed answer and reports them.
 */
#include "logic/contacts/ContactsGetKeyCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/DirectoryQuery.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"

void ContactsGetKeyCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetKeyCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsGetKeyResponseStruct response;
    // The answer carries both keys: it stays out of the log.
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .logParsed = false };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            // This is the payload's own result code, passed on inside response; the callback also
            // gets a separate code argument, so a caller has two values to check.
            response.result_code = JSON_GET_INT(zumet, "result_code");
            response.phone_hash_key = JSON_GET_STRING(zumet, "phone_hash_key");
            response.info_key = JSON_GET_STRING(zumet, "info_key");
        },
        [&](int code, const std::string& message) {
            // A null callback means that the keys are read and then discarded with response.
            if (callback)
                callback->contactsGetKeyCallback(code, message, response);
        });
}
