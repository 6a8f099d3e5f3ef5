/*
 * Builds the recipients text for outgoing sends and turns a send's answer into one callback. The
 * reading step fills a local record and the reporting step hands it over, both before answerWith
 * returns.
 */
#include "logic/assistant/MessageSend.h"

#include "logic/core/StyledJson.h"

namespace assistant {

std::string contactsText(const std::list<ContactsStruct>& contacts)
{
    // Gives an empty text rather than "[]", which lets callers recognise the case of no recipients
    // with empty().
    if (contacts.empty())
        return {};
    Json::Value list(Json::arrayValue);
    for (const ContactsStruct& contact : contacts) {
        Json::Value entry(Json::objectValue);
        if (!contact.display_name.empty())
            entry["display_name"] = contact.display_name;
        if (!contact.phone_number.empty())
            entry["phone_number"] = contact.phone_number;
        // The server takes both codes as texts, never as numbers.
        entry["notice_type"] = std::to_string(contact.notice_type);
        entry["remind_type"] = std::to_string(contact.remind_type);
        list.append(std::move(entry));
    }
    return logic::toStyledString(list);
}

void answerMessageSend(ICommand* command, IAssistantCallback* callback, MessageReport report, const char* body,
                       std::size_t length)
{
    IAssistantCallback::MessageResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Object, .logUnreadable = true };
    logic::answerWith(
        command, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) { readStoredMessage(zumet, response); },
        [&](int code, const std::string& message) {
            // The record goes out even after a refusal or an unreadable body; readStoredMessage
            // was skipped then, so it holds its defaults.
            if (callback)
                (callback->*report)(code, message, response, command);
        });
}

} // namespace assistant
