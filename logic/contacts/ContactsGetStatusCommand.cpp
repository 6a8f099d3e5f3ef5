#include "logic/contacts/ContactsGetStatusCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/DirectoryQuery.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"

void ContactsGetStatusCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IContactsCallback*>(callbackArg);
    logic::contacts::sendTokenQuery(*this, kPath);
}

void ContactsGetStatusCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IContactsCallback::ContactsGetContactStatusResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            response.result_code = JSON_GET_INT(zumet, "result_code");
            response.desc = JSON_GET_STRING(zumet, "desc");
            const Json::Value& result = logic::memberOf(zumet, "result");
            response.last_update_time = JSON_GET_STRING(result, "last_update_time");
            response.latest_data_version = JSON_GET_STRING(result, "latest_data_version");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->ContactsGetContactsStatusCallback(code, message, response);
        });
}
