/*
 * Asks which version of the caller data the server holds, and when it was last updated, so that
 * the callback can compare them with its own copy.
 */
#include "logic/contacts/ContactsGetStatusCommand.h"

#include "logic/contacts/ContactsAnswer.h"
#include "logic/contacts/DirectoryQuery.h"

void ContactsGetStatusCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetStatusCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::contacts::answer(this, callback, body, length, &IContactsCallback::ContactsGetContactsStatusCallback,
                            [](const Json::Value& zumet, auto& response) {
                                logic::contacts::readPlainOutcome(zumet, response);
                                // Unlike the outcome, these two fields lie inside "result". The
                                // version is kept as a string here, whereas the package answer
                                // gives file_version as an integer.
                                const Json::Value& result = logic::memberOf(zumet, "result");
                                response.last_update_time = JSON_GET_STRING(result, "last_update_time");
                                response.latest_data_version = JSON_GET_STRING(result, "latest_data_version");
                            });
}
