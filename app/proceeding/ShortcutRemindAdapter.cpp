/*
 * Turns a reminder received from the server into a stored row and a calendar event, and drives the
 * paged restore. Requests go through the module with this adapter as callback, and both the read
 * and the restore answer end in addShortcut. There the times are cut to the minute and the repeat
 * text and extra info are rewritten step by step, so the row, the calendar event and the copy sent
 * back can each carry a different form of them. A restore continues from its own callback, which
 * relies on the since_id noted when the request was sent.
 */
#include "app/proceeding/ShortcutRemindAdapter.h"

#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/StyledJson.h"
#include "platform/core/NotificationCenter.h"

#include <json/writer.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

ShortcutRemindAdapter* ShortcutRemindAdapter::s_pShortcutRemindAdapter = nullptr;

namespace {

constexpr double kReminderLength = 3600;
constexpr const char* kMeeting = "会议邀请";
constexpr const char* kMedicine = "吃药提醒";
constexpr const char* kCarService = "汽车保养";
constexpr const char* kRent = "房租房贷";
constexpr const char* kWorkdays = "工作日";
constexpr const char* kChosenDays = "自定义";
constexpr const char* kMinutePattern = "yyyy-MM-dd HH:mm";

// "星期一" ... "星期日" in the weekday object's key order, with the English
// name it stores and the calendar's weekday (1 Sunday ... 7 Saturday).
struct ReminderWeekday {
    const char* chinese;
    const char* english;
    int calendarDay;
};
// The row index becomes the number in the "btn" key, so reordering rows would change the keys that
// are stored and sent back.
constexpr ReminderWeekday kReminderWeekdays[] = {
    { "星期一", "Monday", 2 },   { "星期二", "Tuesday", 3 }, { "星期三", "Wednesday", 4 },
    { "星期四", "Thursday", 5 }, { "星期五", "Friday", 6 },  { "星期六", "Saturday", 7 },
    { "星期日", "Sunday", 1 },
};

// Compact JSON with text kept as raw UTF-8.
std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// The extra info as a JSON object; nothing for any other text.
std::optional<Json::Value> extraObject(const std::string& text)
{
    Json::Value parsed;
    if (!logic::parseJson(text, parsed) || !parsed.isObject())
        return std::nullopt;
    return parsed;
}

// A scalar JSON value as text; "" for anything else.
std::string scalarText(const Json::Value& value)
{
    // The integer tests come before the double test because jsoncpp also counts a whole-valued
    // double as an integer: 7.0 gives "7", while 2.5 gives "2.500000". The unsigned case is
    // reached only by numbers too large for a signed 64-bit integer. Null, arrays and objects fall
    // through to "".
    if (value.isString())
        return value.asString();
    if (value.isBool())
        return value.asBool() ? "1" : "0";
    if (value.isInt64())
        return std::to_string(value.asInt64());
    if (value.isUInt64())
        return std::to_string(value.asUInt64());
    if (value.isDouble())
        return std::to_string(value.asDouble());
    return {};
}

// Keeps empty parts, so "a,,b" gives three parts and an empty text gives one empty part. The
// separator is a string because the full-width comma takes several bytes in UTF-8. It must not be
// empty, or the search would never advance.
std::vector<std::string> splitAt(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + separator.size();
    }
}

// The epoch seconds of a reminder time: milliseconds in a read answer
// (whole seconds kept), seconds in a restore entry.
double reminderSeconds(const std::string& text, bool fromRead)
{
    // Integer division drops the milliseconds: "1700000000999" gives 1700000000. Text that does
    // not start with a number gives 0 in both branches.
    if (fromRead)
        return static_cast<double>(std::strtoll(text.c_str(), nullptr, 10) / 1000);
    return std::strtod(text.c_str(), nullptr);
}

void askDelegateToConnect()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->connectToHost();
}

} // namespace

ShortcutRemindAdapter* ShortcutRemindAdapter::sharedShortcutRemindAdapter()
{
    // The module is fetched once, here, and kept for the adapter's lifetime. The unguarded check
    // relies on all callers being on one thread.
    if (!s_pShortcutRemindAdapter)
        s_pShortcutRemindAdapter =
            new ShortcutRemindAdapter(ManagerModule::sharedManagerModule()->getIShortcutRemindInstance());
    return s_pShortcutRemindAdapter;
}

void ShortcutRemindAdapter::resetForTesting()
{
    delete s_pShortcutRemindAdapter;
    s_pShortcutRemindAdapter = nullptr;
}

ShortcutRemindAdapter::ShortcutRemindAdapter(IShortcutRemind* module)
    : module(module)
{
}

ICommand* ShortcutRemindAdapter::shortcutAdd(const IShortcutRemind::ShortcutAddRequestStruct& request)
{
    // With no module nothing is sent and the answer is null; the other requests do the same.
    return module ? module->shortcutAdd(this, request) : nullptr;
}

ICommand* ShortcutRemindAdapter::shortcutDelete(const IShortcutRemind::ShortcutRequestStruct& request)
{
    return module ? module->shortcutDelete(this, request) : nullptr;
}

ICommand* ShortcutRemindAdapter::shortcutRead(const IShortcutRemind::ShortcutRequestStruct& request)
{
    return module ? module->shortcutRead(this, request) : nullptr;
}

ICommand* ShortcutRemindAdapter::confirmAccept(const IShortcutRemind::ConfirmAcceptRequestStruct& request)
{
    return module ? module->confirmAccept(this, request) : nullptr;
}

ICommand* ShortcutRemindAdapter::shortcutRestore(const IShortcutRemind::ShortcutRestoreRequestStruct& request)
{
    // Noted before sending, because shortcutRestoreCallback compares the ids it receives with this
    // value to tell whether the page moved forward.
    m_lastSinceId = request.since_id;
    return module ? module->shortcutRestore(this, request) : nullptr;
}

int ShortcutRemindAdapter::addShortcut(const ShortcutReadResponseStruct& record, const std::string& source)
{
    askDelegateToConnect();
    const bool fromRead = source == kSourceRead;
    // A read reminder is recognised by its server id, a restore entry by its uuid. A match skips
    // the row, the calendar event and the copy sent back, but the notification and the returned id
    // still follow.
    const bool stored = fromRead ? ShortcutDataHandle::isExistShortcut_id(record.shortcut_id)
                                 : ShortcutDataHandle::isExistShortcut_uuid(record.shortcut_uuid);
    if (!stored) {
        const std::string remindTime =
            Utility::stringFromDateFormat(reminderSeconds(record.remind_time, fromRead), kMinutePattern);
        const std::string operateTime =
            Utility::stringFromDateFormat(reminderSeconds(record.operate_time, fromRead), kMinutePattern);
        // The start is parsed back from the minute text, so the calendar event begins at the very
        // time the row holds: 10:15:42 becomes 10:15:00. The raw seconds serve only if that text
        // cannot be parsed.
        const double start = Utility::dateFromStringFormat(remindTime, kMinutePattern)
                                 .value_or(reminderSeconds(record.remind_time, fromRead));
        const double end = start + kReminderLength;
        if (!fromRead) {
            // Personal texts: the log file only.
            const std::string* fields[] = { &record.shortcut_uuid, &record.title,     &record.repeat_condition,
                                            &remindTime,           &operateTime,      &record.desc_text,
                                            &record.extra_info,    &record.shortcut_remind_type };
            for (std::size_t i = 0; i < std::size(fields); ++i)
                RAVO_LOG_DEBUG_FILE_ONLY("s%zu%s", i + 1, fields[i]->c_str());
        }

        // Working copies: the steps below rewrite both, and their final values go into the copy
        // sent back.
        std::string repeat = record.repeat_condition;
        std::string extra = record.extra_info;
        // A weekday list becomes "工作日" plus an object in the extra info, replacing whatever was
        // there. Read answers separate the days with an ASCII comma, restore entries with a
        // full-width one. For example, "星期一,星期三" from a read gives
        // {"btn0":"Monday","btn2":"Wednesday"}; parts that match no weekday are dropped.
        if (repeat.rfind("星期", 0) == 0) {
            Json::Value days(Json::objectValue);
            for (const std::string& part : splitAt(repeat, fromRead ? "," : "，"))
                for (std::size_t i = 0; i < std::size(kReminderWeekdays); ++i)
                    if (part == kReminderWeekdays[i].chinese)
                        days["btn" + std::to_string(i)] = kReminderWeekdays[i].english;
            extra = compactJson(days);
            repeat = kWorkdays;
        }

        const std::string& uuid = record.shortcut_uuid;
        const std::string& type = record.shortcut_remind_type;
        const bool meeting = type == kMeeting;
        // The row goes in before the calendar event, since the save step below writes the event
        // identifier to it by uuid. A meeting invitation gets no row here but still reaches the
        // calendar. "工作日" with an object in the extra info is stored as "自定义", while `repeat`
        // itself stays "工作日" for the code below.
        if (!meeting) {
            const std::string storedRepeat = repeat == kWorkdays && extraObject(extra) ? kChosenDays : repeat;
            ShortcutDataHandle::
                insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
                    uuid, record.title, storedRepeat, 0, remindTime, operateTime, record.desc_text, extra, "", type,
                    "");
            ShortcutDataHandle::setShortcut_idWithShortcut_uuid(record.shortcut_id, uuid);
        }

        ShortcutHandle& calendar = *ShortcutHandle::shareShortcutHandle();
        // The event identifier is written even when it is "", which is the calendar's answer to
        // refused access or a failed save.
        const auto save = [&](bool allDay, const std::string& saveRepeat, const std::vector<int>& days,
                              const std::string& time) {
            const std::string identifier =
                calendar.addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
                    record.title, std::nullopt, start, end, allDay, record.desc_text, saveRepeat, days, time);
            ShortcutDataHandle::shortcut_eventIdentifierWithShortcut_uuid(identifier, uuid);
        };

        bool savedChosenDays = false;
        // Reached by the weekday lists rewritten above and by records that arrive as "工作日" with
        // their own object. Monday and Wednesday give the calendar days 2 and 4. Without an object
        // nothing is saved here, and the branches below pass "工作日" on as a plain repeat.
        if (repeat == kWorkdays) {
            if (const auto chosen = extraObject(extra)) {
                std::vector<int> days;
                for (const Json::Value& value : *chosen)
                    for (const ReminderWeekday& weekday : kReminderWeekdays)
                        if (value.isString() && value.asString() == weekday.english)
                            days.push_back(weekday.calendarDay);
                save(false, kChosenDays, days, "1");
                savedChosenDays = true;
            }
        }
        if (type == kMedicine) {
            // The number of members sets the daily count, and the values alone are kept as an
            // array: {"a":"08:00","b":"20:00"} gives "2次/天" and ["08:00","20:00"]. The row was
            // inserted earlier and keeps the original texts; only the calendar and the copy sent
            // back see these.
            if (const auto times = extraObject(extra)) {
                repeat = std::to_string(times->size()) + "次/天";
                Json::Value list(Json::arrayValue);
                for (const Json::Value& value : *times)
                    list.append(value);
                extra = compactJson(list);
            }
            // Its repeat text ("N次/天") makes no weekly rule, so no days.
            save(true, repeat, {}, "");
        } else if (type == kCarService) {
            // Being const, the parsed value is only looked up: a missing "setTime" reads as null
            // and becomes "", and no member is added.
            const auto parsed = extraObject(extra);
            save(false, repeat, {}, parsed ? scalarText((*parsed)["setTime"]) : "");
        } else if (type == kRent) {
            // A JSON scalar is unwrapped, so a quoted "30" loses its quotes and reaches the
            // calendar as 30. Anything else is passed on as it came. Under "不重复" such a number is
            // the interval in days.
            Json::Value parsed;
            const bool scalar = logic::parseJson(extra, parsed) && !parsed.isObject() && !parsed.isArray()
                                && !parsed.isNull();
            save(false, repeat, {}, scalar ? scalarText(parsed) : extra);
        } else if (!savedChosenDays) {
            save(false, repeat, {}, "1");
        }

        // Only a read reminder is sent back; a restore entry is not. The answer arrives in
        // shortcutAddCallback, which sets the id the server gives this copy on the row with the
        // same uuid.
        if (fromRead) {
            IShortcutRemind::ShortcutAddRequestStruct copy;
            copy.shortcut_uuid = uuid;
            copy.shortcut_remind_type = type;
            copy.title = record.title;
            copy.repeat_condition = repeat;
            copy.extra_info = extra;
            copy.repeat_count = -1;
            copy.remind_time = remindTime;
            copy.operate_time = operateTime;
            copy.desc_text = record.desc_text;
            shortcutAdd(copy);
        }
    }
    // Posted once per record, already stored ones included, so a restore page of 20 posts it 20
    // times.
    platform::NotificationCenter::defaultCenter().post(ShortcutDataHandle::kChangedNotification);
    // Text without a leading number gives 0, which can never raise the largest id of a restore
    // page.
    return static_cast<int>(std::strtol(record.shortcut_id.c_str(), nullptr, 10));
}

void ShortcutRemindAdapter::shortcutAddCallback(const int& code, const std::string&,
                                                const ShortcutAddResponseStruct& response)
{
    // Meetings are skipped because addShortcut makes no row for them.
    if (code != 0 || response.shortcut_remind_type == kMeeting)
        return;
    ShortcutDataHandle::setShortcut_idWithShortcut_uuid(response.shortcut_id, response.shortcut_uuid);
}

void ShortcutRemindAdapter::shortcutDeleteCallback(const int&, const std::string&,
                                                   const ShortcutDeleteResponseStruct& response)
{
    // Only logs the answer; the stored row and its calendar event are not touched here.
    NSLOGEX("%s", response.desc.c_str());
}

void ShortcutRemindAdapter::shortcutReadCallback(const int& code, const std::string&,
                                                 const ShortcutReadResponseStruct& response)
{
    if (code != 0) {
        NSLOGEX("unhand shortcut read callback error");
        return;
    }
    // An expired sign-in ends the handling after its alert, so nothing is stored from such an
    // answer.
    if (AppDelegateHooks::alertIfSignInExpired(response.result_code))
        return;
    addShortcut(response, kSourceRead);
}

void ShortcutRemindAdapter::confirmAcceptCallback(const int&, const std::string&,
                                                  const ConfirmAcceptResponseStruct& response)
{
    NSLOGEX("ENTER");
    if (!AppDelegateHooks::alertIfSignInExpired(response.result_code))
        NSLOGEX("LEAVE");
}

void ShortcutRemindAdapter::shortcutRestoreCallback(const int& code, const std::string& msg,
                                                    const ShortcutRestoreResponseStruct& response)
{
    restoreTotal = response.count;
    long long largest = 0;
    int records = 0;
    // Records are taken in before the codes are checked, so whatever a failed answer carries is
    // still stored. Those already in the table count too, which lets the running count reach the
    // server's total when a restore is repeated.
    for (const auto& record : response.shortcuts) {
        largest = std::max<long long>(largest, addShortcut(record, kSourceRestore));
        ++records;
    }
    restoredCount += records;

    // With a total of 45, pages of 20, 20 and 5 records bring the count to 20, 40 and 45, and the
    // third ends the restore.
    if (code != 0 || response.result_code != 0 || restoredCount >= restoreTotal) {
        restoreFinished = true;
    } else if (records == 0 || largest <= m_lastSinceId) {
        // Nothing new: asking again would bring the same page.
        restoreFinished = true;
    } else {
        // Cleared before the next request goes out, which asks for what follows the largest id of
        // this page.
        restoreFinished = false;
        shortcutRestore({ static_cast<int>(largest), kRestorePageSize });
    }

    // Posted for every page, after restoreFinished is settled, so an observer can read that flag
    // to tell the last page from the others.
    platform::Dictionary info = errorUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", response.result_code);
    setUserInfoNumber(info, "ShortCutRestoreResponseCount", restoreTotal);
    setUserInfoNumber(info, "Shortcut_Count", records);
    setUserInfoNumber(info, "Shortcut_Restore_Count", restoredCount);
    postUserInfo(kRestoreNotification, std::move(info));
}
