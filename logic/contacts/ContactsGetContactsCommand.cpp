/*
 * Asks for the package's size and address, and passes them to the callback through the answer
 * helper shared by the contacts commands.
 */
#include "logic/contacts/ContactsGetContactsCommand.h"

#include "logic/contacts/ContactsAnswer.h"
#include "logic/contacts/DirectoryQuery.h"

void ContactsGetContactsCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    // The cast back from void* holds only if the pointer was an IContactsCallback* when it was
    // passed in, as ContactsModule does.
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetContactsCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::contacts::answer(this, callback, body, length, &IContactsCallback::ContactsGetContactsCallback,
                            [](const Json::Value& zumet, auto& response) {
                                logic::contacts::readPlainOutcome(zumet, response);
                                // Both fields are strings at the top level of the payload, not
                                // inside a "result" object.
                                response.file_size = JSON_GET_STRING(zumet, "file_size");
                                response.file_url = JSON_GET_STRING(zumet, "file_url");
                            });
}
