#pragma once
// What the text and voice sends share: the contacts text both carry and the
// answer both read (the stored message under "zumet"). Stateless; main
// thread.

#include "logic/assistant/IAssistant.h"

#include <cstddef>
#include <list>
#include <string>

class ICommand;

namespace assistant {

// The recipients as a styled JSON array, one object each in list order:
// "display_name" and "phone_number" when not empty, "notice_type" and
// "remind_type" always, as texts of decimal digits. Empty for no
// recipients, which the sends then leave out.
std::string contactsText(const std::list<ContactsStruct>& contacts);

using MessageReport = void (IAssistantCallback::*)(const int&, const std::string&,
                                                   const IAssistantCallback::MessageResponseStruct&, const ICommand*);

// Reads a send answer, reports it through `report` of `callback` (when there
// is one) with `command` as the key, and has the module manager delete
// `command`.
void answerMessageSend(ICommand* command, IAssistantCallback* callback, MessageReport report, const char* body,
                       std::size_t length);

} // namespace assistant
