#pragma once
// What the text and voice sends share: the contacts text both carry and the
// answer both read (the stored message under "zumet"), which the phone relay
// reads too. Stateless; main thread.

#include "logic/assistant/IAssistant.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"

#include <cstddef>
#include <list>
#include <string>

#include <json/value.h>

class ICommand;

namespace assistant {

// The recipients as a styled JSON array, one object each in list order:
// "display_name" and "phone_number" when not empty, "notice_type" and
// "remind_type" always, as texts of decimal digits. Empty for no
// recipients, which the sends then leave out.
std::string contactsText(const std::list<ContactsStruct>& contacts);

// Fills what the send and relay answers share from their "zumet": the
// result code and description, and the stored message's ids and times from
// "result" → "message" when it is there.
template <class Record>
void readStoredMessage(const Json::Value& zumet, Record& out)
{
    JSON_GET_RESULT_CODE(zumet, out.result_code);
    out.desc = JSON_GET_STRING(zumet, "desc");
    const Json::Value& message = logic::memberOf(logic::memberOf(zumet, "result"), "message");
    out.message_id = JSON_GET_STRING(message, "message_id");
    out.recorde_time = JSON_GET_STRING(message, "recorde_time");
    out.deal_time = JSON_GET_STRING(message, "deal_time");
    out.imei = JSON_GET_STRING(message, "imei");
    out.client_mess_id = JSON_GET_STRING(message, "client_mess_id");
}

using MessageReport = void (IAssistantCallback::*)(const int&, const std::string&,
                                                   const IAssistantCallback::MessageResponseStruct&, const ICommand*);

// Reads a send answer, reports it through `report` of `callback` (when there
// is one) with `command` as the key, and has the module manager delete
// `command`.
void answerMessageSend(ICommand* command, IAssistantCallback* callback, MessageReport report, const char* body,
                       std::size_t length);

} // namespace assistant
