/*
 * Builds the form for one reminder, posts it and turns the answer into an add record.
 * excuteCommand puts what it needs of the request into the form text and keeps only the callback
 * in the command, so onResponse works without the request. onResponse hands readAdded to
 * answerThrough, which fills the record and reports it. The command's life ends with that call, so
 * nothing may use its members afterwards.
 */
#include "logic/shortcutremind/ShortcutAddCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/LogMask.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "logic/core/StyledJson.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "logic/shortcutremind/ShortcutReminder.h"
#include "platform/text/QueryBuilder.h"

#include <initializer_list>
#include <list>
#include <utility>

namespace {

using Request = IShortcutRemind::ShortcutAddRequestStruct;
using Response = IShortcutRemindCallback::ShortcutAddResponseStruct;

// An object of the members whose text is not empty; null when all are empty.
Json::Value recipient(std::initializer_list<std::pair<const char*, const std::string*>> members)
{
    Json::Value element(Json::objectValue);
    for (const auto& [name, text] : members) {
        if (!text->empty())
            element[name] = *text;
    }
    // A recipient without a single filled field still gets an entry, as JSON null, so the array
    // has as many elements as the list.
    return element.empty() ? Json::Value() : element;
}

// The list in the styled JSON form; nothing for an empty list.
template <class Entry, class ToJson>
std::string styledList(const std::list<Entry>& entries, ToJson&& toJson)
{
    // Returns an empty text instead of an empty JSON array, so the form's value for a missing kind
    // of recipient is empty.
    if (entries.empty())
        return {};
    Json::Value list(Json::arrayValue);
    for (const Entry& entry : entries)
        list.append(toJson(entry));
    return logic::toStyledString(list);
}

// The members are passed as pointers into `c`, which stays in the list while its element is built.
// A colleague with id "7", name "Li" and nothing else becomes an object of just "id" and "name".
std::string colleaguesText(const Request& r)
{
    return styledList(r.contacts, [](const RemindContactsStruct& c) {
        return recipient({ { "id", &c.id },
                           { "name", &c.name },
                           { "main_phone", &c.main_phone },
                           { "department", &c.department },
                           { "station", &c.station } });
    });
}

std::string departmentsText(const Request& r)
{
    return styledList(r.departments, [](const RemindDepartmentStruct& d) {
        return recipient({ { "group_uuid", &d.group_uuid }, { "group_name", &d.group_name } });
    });
}

std::string addForm(const Request& r)
{
    platform::text::QueryBuilder form { { "imei", getDeviceUID() }, { "token", getToken() } };
    // The one key added on a condition; those below are added whatever their value, empty texts
    // and a count of 0 included.
    if (!r.shortcut_uuid.empty())
        form.add("shortcut_uuid", r.shortcut_uuid);
    form.add("shortcut_remind_type", r.shortcut_remind_type)
        .add("title", r.title)
        .add("repeat_condition", r.repeat_condition)
        .add("repeat_count", static_cast<std::int64_t>(r.repeat_count))
        .add("remind_time", r.remind_time)
        .add("operate_time", r.operate_time)
        .add("desc_text", r.desc_text)
        .add("extra_info", r.extra_info)
        .add("word", r.word)
        .add("contacts_person", colleaguesText(r))
        .add("contacts_group", departmentsText(r));
    return form.str();
}

// Runs only when the answer has a payload. The code and the description are read first, so they
// are kept when the early return leaves the reminder's fields at their initial values.
void readAdded(const Json::Value& zumet, Response& out)
{
    JSON_GET_RESULT_CODE(zumet, out.result_code);
    out.desc = JSON_GET_STRING(zumet, "desc");
    const Json::Value& result = logic::memberOf(zumet, "result");
    if (!JSON_IsMember(result, "shortcut"))
        return;
    const Json::Value& shortcut = logic::memberOf(result, "shortcut");
    shortcutremind::readSharedFields(shortcut, out);
    out.remind_status = JSON_GET_STRING(shortcut, "remind_status"); // a text in this answer

    // Only arrays count here; colleagues, then departments, then contacts.
    const auto append = [&](const ContactsStruct& c) { out.contacts.push_back(c); };
    logic::forEachArrayElement(shortcut, "contacts_person",
                               [&](const Json::Value& e) { append(shortcutremind::readColleague(e)); });
    // A department's id goes to `uid` here, while the read answer's departments carry it in
    // `phone_number`; code that takes both records must tell them apart.
    logic::forEachArrayElement(shortcut, "contacts_group", [&](const Json::Value& e) {
        ContactsStruct c;
        c.uid = JSON_GET_STRING(e, "group_uuid");
        c.display_name = JSON_GET_STRING(e, "group_name");
        append(c);
    });
    logic::forEachArrayElement(shortcut, "contacts",
                               [&](const Json::Value& e) { append(shortcutremind::readContact(e)); });
}

} // namespace

void ShortcutAddCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IShortcutRemindCallback*>(callbackArg);
    // Stands in for a null request: the form then has empty texts, a repeat count of 0 and no
    // "shortcut_uuid".
    const Request none;
    const auto* given = static_cast<const Request*>(requestArg);
    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    const std::string form = addForm(given ? *given : none);
    // The body names the recipients: the log file only, token masked.
    ravo_log_file_only(__FILE__, __func__, __LINE__, RAVO_LOG_LEVEL_DETRC, "\r\ncharBody:%s",
                       logic::maskSecrets(form).c_str());
    httpRequest(url, POST, formHeaders(), form.data(), form.size(), nullptr);
}

void ShortcutAddCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    shortcutremind::answerThrough(this, callback, &IShortcutRemindCallback::shortcutAddCallback,
                                  shortcutremind::readAnswer(body, length), readAdded);
}
