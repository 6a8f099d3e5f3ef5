#include "logic/contacts/ContactsGetContactsCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/DirectoryQuery.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"

void ContactsGetContactsCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetContactsCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsGetContactResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            response.result_code = JSON_GET_INT(zumet, "result_code");
            response.desc = JSON_GET_STRING(zumet, "desc");
            response.file_size = JSON_GET_STRING(zumet, "file_size");
            response.file_url = JSON_GET_STRING(zumet, "file_url");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->ContactsGetContactsCallback(code, message, response);
        });
}
