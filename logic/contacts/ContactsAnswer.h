#pragma once
// How the caller-data commands end: the payload is "zumet" (a null one is
// read as empty); what `read` takes from it reaches the callback, if any,
// exactly once through `deliver`; then the module manager deletes the
// command. Main thread only.

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/JsonReaders.h"

#include <cstddef>
#include <string>

namespace logic::contacts {

template <class Response, class Read>
void answer(ICommand* command, IContactsCallback* callback, const char* body, std::size_t length,
            void (IContactsCallback::*deliver)(const int&, const std::string&, const Response&), Read&& read)
{
    Response response;
    logic::answerTo(command, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }),
                    callback, deliver, response, [&](const Json::Value& zumet) { read(zumet, response); });
}

// "result_code" and "desc", which every such answer carries. A missing or
// non-numeric code leaves the record's failure code in place.
template <class Response>
void readOutcome(const Json::Value& zumet, Response& response)
{
    JSON_GET_RESULT_CODE(zumet, response.result_code);
    response.desc = JSON_GET_STRING(zumet, "desc");
}

// The same for the caller-data download's status and address answers, whose
// records start at 0 and read a missing code as 0.
template <class Response>
void readPlainOutcome(const Json::Value& zumet, Response& response)
{
    response.result_code = JSON_GET_INT(zumet, "result_code");
    response.desc = JSON_GET_STRING(zumet, "desc");
}

} // namespace logic::contacts
