/*
 * Asks for the caller-data package together with its version and time. excuteCommand keeps the
 * callback and sends the token query; onResponse has the shared answer helper run the field reader
 * and report to the callback.
 */
#include "logic/contacts/ContactsGetMyContactsUppackageCommand.h"

#include "logic/contacts/ContactsAnswer.h"
#include "logic/contacts/DirectoryQuery.h"

// ContactsModule passes the address of a string as the request; the parameter stays unnamed
// because nothing here reads it.
void ContactsGetMyContactsUppackageCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetMyContactsUppackageCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::contacts::answer(this, callback, body, length, &IContactsCallback::contactsGetMyContactsUppackageCallback,
                            [](const Json::Value& zumet, auto& response) {
                                logic::contacts::readOutcome(zumet, response);
                                // The outcome is read from the payload itself, the file fields
                                // from its "result" object. file_version is an integer, while
                                // file_size is kept as a string.
                                const Json::Value& result = logic::memberOf(zumet, "result");
                                response.file_size = JSON_GET_STRING(result, "file_size");
                                response.file_url = JSON_GET_STRING(result, "file_url");
                                response.file_version = JSON_GET_INT(result, "file_version");
                                response.up_time = JSON_GET_STRING(result, "up_time");
                            });
}
