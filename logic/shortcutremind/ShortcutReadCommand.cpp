/*
 * Fetches one reminder and joins its colleagues and departments into one contact list.
 * excuteCommand stores the callback and sends the GET; when the answer arrives, onResponse lets
 * answerThrough run readRead on the payload and report the record. The module's set operation runs
 * this command as well, so its answers take the same path.
 */
#include "logic/shortcutremind/ShortcutReadCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "logic/shortcutremind/ShortcutReminder.h"
#include "platform/text/QueryBuilder.h"

#include <utility>

namespace {

using Response = IShortcutRemindCallback::ShortcutReadResponseStruct;

void readRead(const Json::Value& zumet, Response& out)
{
    JSON_GET_RESULT_CODE(zumet, out.result_code);
    out.desc = JSON_GET_STRING(zumet, "desc");
    const Json::Value& result = logic::memberOf(zumet, "result");
    // Without a reminder the record keeps the code and the description just read, and the rest
    // stays at its initial values.
    if (!JSON_IsMember(result, "shortcut"))
        return;
    const Json::Value& shortcut = logic::memberOf(result, "shortcut");
    // Replaces `desc` with the reminder's "result_cdescode", so the payload's "desc" reaches the
    // receiver only through the early return above. `result_code` is left as read.
    shortcutremind::readReminder(shortcut, out);

    // Colleagues, then departments; an object is walked over its values.
    logic::forEachElement(logic::memberOf(shortcut, "contacts_person"),
                          [&](const Json::Value& e) { out.contacts.push_back(shortcutremind::readColleague(e)); });
    // Departments follow the colleagues in the same list, with `uid`, `department` and `station`
    // not set.
    logic::forEachElement(logic::memberOf(shortcut, "contacts_group"), [&](const Json::Value& e) {
        ContactsStruct c;
        c.display_name = JSON_GET_STRING(e, "group_name");
        // A department's id travels in the number field of this answer.
        c.phone_number = JSON_GET_STRING(e, "group_uuid");
        c.notice_type = JSON_GET_INT(e, "notice_type");
        c.remind_type = JSON_GET_INT(e, "remind_type");
        out.contacts.push_back(std::move(c));
    });
}

} // namespace

void ShortcutReadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IShortcutRemindCallback*>(callbackArg);
    const auto* request = static_cast<const IShortcutRemind::ShortcutRequestStruct*>(requestArg);
    // No device id: the token names the user.
    shortcutremind::sendGet(*this, getAddress() + kPath
                                       + platform::text::QueryBuilder {
                                           { "token", getToken() },
                                           { "shortcut_id", request ? request->shortcut_id : "" } }
                                             .str());
}

void ShortcutReadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    shortcutremind::answerThrough(this, callback, &IShortcutRemindCallback::shortcutReadCallback,
                                  shortcutremind::readAnswer(body, length), readRead);
}
