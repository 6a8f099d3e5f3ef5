#pragma once
// The readers the event answers share: the one reader of the event record
// (read and restore answers) and the reading of an event receipt (delete and
// read-receipt answers). They never fail: a member of the wrong kind reads as
// 0 or empty text, and anything that is not an object gives the empty record.
// Stateless; main thread.

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/IProceeding.h"

#include <cstddef>
#include <list>
#include <string>

#include <json/value.h>

namespace proceeding {

IProceedingCallback::EventReadResponseStruct readEventRecord(const Json::Value& event);

// Appends one record per element of `events`, an array in order or an
// object's member values in name order; nothing for any other value.
void readEventRecords(const Json::Value& events, std::list<IProceedingCallback::EventReadResponseStruct>& out);

// Reads the answer of a delete or a read receipt, both an event's id, a
// result code and a message under "event", after logging the whole body;
// reports it through `report` of `callback` (when there is one) and has the
// module manager delete `command`.
template <class Receipt>
void answerEventReceipt(ICommand* command, IProceedingCallback* callback,
                        void (IProceedingCallback::*report)(const int&, const std::string&, const Receipt&),
                        const char* body, std::size_t length)
{
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    Receipt response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "event" };
    logic::answerWith(
        command, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& event) {
            response.event_id = JSON_GET_STRING(event, "event_id");
            // The server writes this key with a trailing blank.
            response.return_code = JSON_GET_INT(event, "return_code ");
            response.mess = JSON_GET_STRING(event, "mess");
        },
        [&](int code, const std::string& message) {
            if (callback)
                (callback->*report)(code, message, response);
        });
}

} // namespace proceeding
