#pragma once
// What the quick-reminder commands share: the GET every command but the add
// sends, the reading of every answer, and a reminder and its recipients as
// the add, read and restore answers carry them. Stateless; main thread.

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/shortcutremind/IShortcutRemind.h"

#include <string>

#include <json/value.h>

class HttpClient;
class ICommand;

namespace shortcutremind {

// Logs `url` (secrets masked) and sends it as a GET without headers or body.
void sendGet(HttpClient& client, const std::string& url);

// Reads an answer of the family: the payload is "zumet", whatever its kind.
logic::CommandAnswer readAnswer(const char* body, std::size_t length);

// The end of every answer handler: a new `Record`, `fill(payload, record)`
// when the answer has a payload, then `report` of `callback` (when there is
// one) exactly once, then the command is deleted.
template <class Record, class Fill>
void answerThrough(ICommand* command, IShortcutRemindCallback* callback,
                   void (IShortcutRemindCallback::*report)(const int&, const std::string&, const Record&),
                   const logic::CommandAnswer& answer, Fill&& fill)
{
    Record record;
    logic::answerWith(
        command, answer, [&](const Json::Value& zumet) { fill(zumet, record); },
        [&](int code, const std::string& message) {
            if (callback)
                (callback->*report)(code, message, record);
        });
}

// The fields every reminder answer names alike; `Record` is a read or an
// add record.
template <class Record>
void readSharedFields(const Json::Value& shortcut, Record& out)
{
    out.shortcut_id = JSON_GET_STRING(shortcut, "shortcut_id");
    out.shortcut_uuid = JSON_GET_STRING(shortcut, "shortcut_uuid");
    out.shortcut_remind_type = JSON_GET_STRING(shortcut, "shortcut_remind_type");
    out.title = JSON_GET_STRING(shortcut, "title");
    out.repeat_condition = JSON_GET_STRING(shortcut, "repeat_condition");
    out.repeat_count = JSON_GET_INT(shortcut, "repeat_count");
    out.remind_time = JSON_GET_STRING(shortcut, "remind_time");
    out.desc_text = JSON_GET_STRING(shortcut, "desc_text");
    out.extra_info = JSON_GET_STRING(shortcut, "extra_info");
    out.operate_time = JSON_GET_STRING(shortcut, "operate_time");
}

// The reminder of a read answer or a restore element, without recipients
// and without `result_code`; "result_cdescode" fills `desc` (empty when the
// key is missing).
void readReminder(const Json::Value& shortcut, IShortcutRemindCallback::ShortcutReadResponseStruct& out);

// One element of a "contacts_person" list.
ContactsStruct readColleague(const Json::Value& element);

// One element of a "contacts" list.
ContactsStruct readContact(const Json::Value& element);

} // namespace shortcutremind
