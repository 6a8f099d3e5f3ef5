/*
 * Requests one page of reminders and reads it into a list of read records. excuteCommand builds
 * the query from the starting id and the page size; onResponse logs the body, then answerThrough
 * runs readPage, which calls readElement for each reminder. A payload can carry a result at two
 * levels, the envelope and the page inside it, and readPage settles which one counts.
 */
#include "logic/shortcutremind/ShortcutRestoreCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "logic/shortcutremind/ShortcutReminder.h"
#include "platform/text/QueryBuilder.h"

#include <utility>

namespace {

using Response = IShortcutRemindCallback::ShortcutRestoreResponseStruct;
using Reminder = IShortcutRemindCallback::ShortcutReadResponseStruct;

// `result_code` stays -1 in each element, since the page's code belongs to the page record.
// Recipients come from the single "contacts" list, not from separate lists of colleagues and
// departments.
Reminder readElement(const Json::Value& element)
{
    Reminder reminder;
    shortcutremind::readReminder(element, reminder);
    logic::forEachElement(logic::memberOf(element, "contacts"),
                          [&](const Json::Value& e) { reminder.contacts.push_back(shortcutremind::readContact(e)); });
    return reminder;
}

void readPage(const Json::Value& zumet, Response& out)
{
    JSON_GET_RESULT_CODE(zumet, out.result_code);
    out.desc = JSON_GET_STRING(zumet, "mess");
    const Json::Value& result = logic::memberOf(zumet, "result");
    // An answer without a page ends here, with the envelope's code and its "mess" as the
    // description.
    if (!JSON_IsMember(result, "shortcuts"))
        return;
    // The page's own result replaces the envelope's. A page that names no
    // code keeps the envelope's, and with none there either it is 0: the
    // adapter asks for the next page on that.
    const Json::Value& shortcuts = logic::memberOf(result, "shortcuts");
    if (JSON_IsMember(shortcuts, "result_code")) {
        // Goes back to the initial -1 first, so the envelope's code is not left standing. With 0
        // in the envelope and 2 in the page, the record ends with 2.
        out.result_code = Response().result_code;
        JSON_GET_RESULT_CODE(shortcuts, out.result_code);
    } else if (!JSON_IsMember(zumet, "result_code")) {
        out.result_code = 0;
    }
    out.desc = JSON_GET_STRING(shortcuts, "desc");
    out.count = JSON_GET_INT(shortcuts, "count");
    logic::forEachElement(logic::memberOf(shortcuts, "shortcut"),
                          [&](const Json::Value& element) { out.shortcuts.push_back(readElement(element)); });
}

} // namespace

void ShortcutRestoreCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IShortcutRemindCallback*>(callbackArg);
    const IShortcutRemind::ShortcutRestoreRequestStruct none;
    const auto* given = static_cast<const IShortcutRemind::ShortcutRestoreRequestStruct*>(requestArg);
    const IShortcutRemind::ShortcutRestoreRequestStruct& request = given ? *given : none;
    platform::text::QueryBuilder query { { "token", getToken() } };
    // A `since_id` of 40 with a `count` of 20 adds both keys; a `since_id` of 0 or -1 adds "count"
    // alone, which asks for the first page.
    if (request.since_id > 0)
        query.add("since_id", static_cast<std::int64_t>(request.since_id));
    query.add("count", static_cast<std::int64_t>(request.count));
    shortcutremind::sendGet(*this, getAddress() + kPath + query.str());
}

void ShortcutRestoreCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Every answer, failures included, goes to the log file before it is read.
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    shortcutremind::answerThrough(this, callback, &IShortcutRemindCallback::shortcutRestoreCallback,
                                  shortcutremind::readAnswer(body, length), readPage);
}
