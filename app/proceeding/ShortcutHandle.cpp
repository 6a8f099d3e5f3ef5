/*
 * Mirrors reminders into the device calendar and reads calendar events back week by week. Adding
 * an event asks for access, blocks until the answer, turns the repeat text into a recurrence rule,
 * saves, and returns the identifier by which the event is later found and deleted. The event store
 * and the handle are shared objects created on demand under one mutex. Other methods look up
 * attributes in an XML template, compute frames for name boxes, and send accept or refuse answers
 * through ShortcutRemindAdapter.
 */
#include "app/proceeding/ShortcutHandle.h"

#include "app/proceeding/Proceed.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"

#include "app/shell/AppDelegateHooks.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Semaphore.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/Screen.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

constexpr double kHour = 3600;
constexpr double kAlarmOffset = -60;
constexpr const char* kAccessRefused = "您未授权Corvela访问您的日历，请到设置-隐私中进行设置";
constexpr const char* kTemplateFile = "ShortcutRemind.xml";

// Guards both shared pointers below. It is not recursive, so code holding it must not call
// shareStore or shareShortcutHandle.
std::mutex gSharedMutex;
std::shared_ptr<platform::EventStore> gStore;
std::shared_ptr<ShortcutHandle> gHandle;

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

// The leading integer of a text after blanks and a sign; 0 when there is none.
int integerValueOf(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // The value is capped at INT_MAX after every digit, so a long run of digits can overflow
    // neither the long long nor the final int. "12abc" gives 12 and "abc" gives 0.
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        value = std::min<long long>(value * 10 + (text[at] - '0'), INT_MAX);
    return static_cast<int>(negative ? -value : value);
}

// Days run from 1 for Sunday to 7 for Saturday. A date that cannot be split into fields gives 0,
// which equals no real day.
int weekdayOf(double date)
{
    const auto fields = platform::text::calendarDateOf(date);
    return fields ? fields->weekday : 0;
}

// Midnight that starts the day of `date` in the device's zone.
double startOfDay(double date)
{
    auto fields = platform::text::calendarDateOf(date);
    if (!fields)
        return date;
    fields->hour = fields->minute = fields->second = 0;
    // Going through calendar fields rather than rounding the seconds gives local midnight. If
    // either conversion fails, the date comes back unchanged.
    return platform::text::secondsOf(*fields).value_or(date);
}

// True for the repeat texts whose event starts today at the chosen time instead of on the chosen
// date. ruleFor knows only the first three, so the "次/天" texts are moved to today but saved
// without a recurrence.
bool resetsToToday(const std::string& repeat)
{
    for (const char* text : { "每天", "工作日", "自定义", "1次/天", "2次/天", "3次/天" })
        if (repeat == text)
            return true;
    return false;
}

// Turns the repeat text into a recurrence rule; nullopt means a single event. The texts are
// matched exactly, so any other wording also gives a single event.
std::optional<platform::RecurrenceRule> ruleFor(const std::string& repeat, const std::vector<int>& daysOfWeek,
                                                const std::string& time)
{
    using Frequency = platform::RecurrenceRule::Frequency;
    // Days 2 to 6 are Monday to Friday in the numbering weekdayOf uses.
    if (repeat == "工作日")
        return platform::RecurrenceRule { Frequency::Weekly, 1, { 2, 3, 4, 5, 6 } };
    if (repeat == "自定义") {
        std::string days;
        for (int day : daysOfWeek)
            days += (days.empty() ? "" : ", ") + std::to_string(day);
        NSLOGEX("days of week: (%s)", days.c_str());
        return platform::RecurrenceRule { Frequency::Weekly, 1, daysOfWeek };
    }
    if (repeat == "每天")
        return platform::RecurrenceRule { Frequency::Daily, 1, {} };
    if (repeat == "每年")
        return platform::RecurrenceRule { Frequency::Yearly, 1, {} };
    // Here `time` can still ask for a repetition: "3天" has the leading integer 3 and gives an
    // event every three days. The listed texts stay single events; "1" has to be named because it
    // would otherwise read as an interval of one day.
    if (repeat == "不重复") {
        for (const char* plain : { "一天", "两天", "三天", "1", "一周", "" })
            if (time == plain)
                return std::nullopt;
        const int interval = integerValueOf(time);
        NSLOGEX("time:%s interval:%d", time.c_str(), interval);
        if (interval < 1)
            return std::nullopt;
        return platform::RecurrenceRule { Frequency::Daily, interval, {} };
    }
    return std::nullopt;
}

// Asks for calendar access and waits for the answer, which comes on another
// thread. A refusal is told to the user on the main thread.
bool waitForAccess(platform::EventStore& store)
{
    // Shared by this function and the callback. The waiter may wake and return while signal() is
    // still finishing on the other thread, and the callback's own reference keeps the semaphore
    // alive until then.
    struct Wait {
        platform::Semaphore answered;
        bool granted { false };
    };
    const auto wait = std::make_shared<Wait>();
    store.requestAccessToEvents([wait](bool answer) {
        // The answer is written before the signal, so the woken thread reads the final value.
        wait->granted = answer;
        NSLOGEX("BLOCK CALLED!!! %d", answer ? 1 : 0);
        wait->answered.signal();
    });
    // Blocks the calling thread without a timeout, and may be the main thread. That works only
    // because the answer arrives on a different thread.
    wait->answered.wait();
    const bool granted = wait->granted;
    if (!granted) {
        // Captures nothing, so it can be posted and run after this function has returned. The
        // caller does not wait for the alert when it is posted.
        const auto showAlert = [] { ShowAlertEx(localized("CVNote"), kAccessRefused, localized("CVOK"), {}); };
        if (platform::RunLoop::isMainThread())
            showAlert();
        else
            platform::RunLoop::main().post(showAlert);
    }
    return granted;
}

// Places one box per name from left to right, starting a new row when the next name does not fit.
// The frames come back in the order of the names; no names give no frames.
std::vector<gfx::Rect> layOutNames(const std::vector<std::string>& names, gfx::Point first, double constraintWidth)
{
    constexpr double kGap = 2;
    constexpr double kPadding = 20;
    constexpr double kHeight = 37;
    constexpr double kRowGap = 3;
    // The row test adds the bare text width, without the 20 of padding. A box kept on its row
    // therefore ends at most at the screen width minus 20. On a 320 wide screen the limit is 280
    // and the right edge stays within 300.
    const double rowLimit = ui::Screen::main().bounds().size.width - 40;
    std::vector<gfx::Rect> frames;
    gfx::Rect previous { first.x, first.y, 0, 0 };
    for (const std::string& name : names) {
        const double width =
            gfx::TextLayout::measure(name, gfx::Font::system(14), { constraintWidth, 2000 }, gfx::LineBreakMode::WordWrap)
                .width;
        const double gap = frames.empty() ? 0 : kGap;
        // Continues after the previous box. With a first box at x 85 and a text 40 wide, the box
        // is 60 wide and the next one starts at 85 + 60 + 2 = 147.
        const double after = previous.origin.x + previous.size.width + gap;
        gfx::Rect frame = rowLimit < after + width
                              ? gfx::Rect { first.x, previous.origin.y + previous.size.height + kRowGap, width + kPadding, kHeight }
                              : gfx::Rect { after, previous.origin.y, width + kPadding, kHeight };
        frames.push_back(frame);
        previous = frame;
    }
    return frames;
}

// The attribute of the first template item titled `title`: items under
// root/Group and items directly under root, in document order. Titles are
// compared here, never written into a query.
std::string templateAttribute(const std::string& title, const char* attribute)
{
    // The parser's global state is set up once, before any thread uses it.
    static std::once_flag parserReady;
    std::call_once(parserReady, xmlInitParser);
    const std::string path = Utility::pathForResource(kTemplateFile);
    // The file is parsed anew on each call. The flags forbid network access and keep parser
    // messages quiet; a file that is missing or cannot be parsed gives an empty text.
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return {};
    const auto named = [](xmlNodePtr node, const char* name) {
        return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
    };
    const auto attributeOf = [](xmlNodePtr node, const char* name) -> std::optional<std::string> {
        // xmlGetProp returns a copy that the caller owns, so it is copied into a string and freed
        // here.
        xmlChar* value = xmlGetProp(node, BAD_CAST name);
        if (!value)
            return std::nullopt;
        std::string text(reinterpret_cast<const char*>(value));
        xmlFree(value);
        return text;
    };
    std::optional<std::string> answer;
    const auto visitItem = [&](xmlNodePtr item) {
        // The first item with the title settles the search even if it lacks the attribute: the
        // answer is then an empty text and no later item is tried. An item without a Title does
        // not match an empty title, since nullopt differs from "".
        if (!answer && named(item, "Item") && attributeOf(item, "Title") == title)
            answer = attributeOf(item, attribute).value_or("");
    };
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root && named(root, "root")) {
        // Goes one level into a Group and no deeper. Both loops stop as soon as an answer is set.
        for (xmlNodePtr child = root->children; child && !answer; child = child->next) {
            if (named(child, "Group"))
                for (xmlNodePtr item = child->children; item && !answer; item = item->next)
                    visitItem(item);
            else
                visitItem(child);
        }
    }
    // The document is owned here and must be freed on every path after a successful read; the
    // answer is already a copy of its own.
    xmlFreeDoc(document);
    return answer.value_or("");
}

} // namespace

// Callers get shared ownership, so a store replaced here or dropped by storeAttDealloc lives on
// until its current users finish. Fetch it for each operation instead of keeping it, or a change
// of root goes unnoticed.
std::shared_ptr<platform::EventStore> ShortcutHandle::shareStore()
{
    std::lock_guard lock(gSharedMutex);
    // A new device root is a new phone with a calendar of its own.
    if (!gStore || gStore->path() != platform::EventStore::pathForCurrentRoot())
        gStore = std::make_shared<platform::EventStore>();
    return gStore;
}

void ShortcutHandle::storeAttDealloc()
{
    std::lock_guard lock(gSharedMutex);
    gStore.reset();
}

std::shared_ptr<ShortcutHandle> ShortcutHandle::shareShortcutHandle()
{
    std::lock_guard lock(gSharedMutex);
    if (!gHandle)
        gHandle = std::make_shared<ShortcutHandle>();
    return gHandle;
}

void ShortcutHandle::attemptDealloc()
{
    std::lock_guard lock(gSharedMutex);
    gHandle.reset();
}

// Returns the identifier of the saved event, or an empty text when access is refused or the save
// fails. It waits for the access answer, so the calling thread is held up until the user has
// decided.
std::string ShortcutHandle::addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
    const std::string& title, const std::optional<std::string>& location, double startDate, double endDate,
    bool allDay, const std::string& notes, const std::string& repeat, const std::vector<int>& daysOfWeek,
    const std::string& time)
{
    const std::shared_ptr<platform::EventStore> store = shareStore();
    if (!waitForAccess(*store))
        return {};

    platform::Event event;
    event.title = title;
    event.location = location.value_or("");
    if (resetsToToday(repeat)) {
        // The end is derived from the start already moved, and the given endDate is ignored: a
        // start of 09:30 last week becomes 09:30 today and ends at 10:30.
        event.startDate = resetStartDate(startDate);
        event.endDate = resetEndDate(event.startDate);
    } else {
        event.startDate = startDate;
        event.endDate = endDate;
    }
    event.allDay = allDay;
    event.notes = notes;
    // The same "1" that keeps ruleFor from making a daily rule gives the event its one alarm.
    if (time == "1")
        event.alarmOffsets = { kAlarmOffset };
    event.recurrenceRule = ruleFor(repeat, daysOfWeek, time);
    event.calendarIdentifier = store->defaultCalendarForNewEvents().calendarIdentifier;

    std::string error;
    if (!store->saveEvent(event, platform::EventSpan::ThisEvent, &error)) {
        NSLOGEX("event not saved: %s", error.c_str());
        return {};
    }

    // The start itself is an occurrence; drop it when it falls on a day the
    // rule does not name.
    const int weekday = weekdayOf(event.startDate);
    // A "工作日" reminder added on a Saturday starts that day although its rule names Monday to
    // Friday, so that occurrence has to go. The removal comes after the save, and its ThisEvent
    // span is meant for the one occurrence, leaving the series. If it fails, the event is kept and
    // its identifier still returned.
    const bool dropFirst = (repeat == "自定义" && ifDelTodayEventDay(daysOfWeek, event.startDate))
                           || (repeat == "工作日" && (weekday == 1 || weekday == 7));
    if (dropFirst && !store->removeEvent(event, platform::EventSpan::ThisEvent, &error))
        NSLOGEX("first occurrence not removed: %s", error.c_str());
    return event.eventIdentifier;
}

void ShortcutHandle::deleteEvent(const std::string& eventIdentifier)
{
    if (eventIdentifier.empty())
        return;
    const std::shared_ptr<platform::EventStore> store = shareStore();
    // An event that no longer exists is passed over. The FutureEvents span takes the later
    // occurrences of a repeating event along, unlike the ThisEvent span used when adding.
    if (const auto event = store->eventWithIdentifier(eventIdentifier))
        store->removeEvent(*event, platform::EventSpan::FutureEvents);
}

// Returns the events of one calendar week, counted from Sunday: 1 to 4 look ahead with 1 being the
// rest of this week, and -1 to -4 look back with -1 being this week so far. 0 gives an empty list.
std::vector<platform::Event> ShortcutHandle::getEventsForWeek(int offset)
{
    if (offset == 0)
        return {};
    // The clock is read once so that all bounds and the filter at the end agree on the same
    // moment.
    const double now = platform::Clock::now();
    const double today =
        Utility::dateFromStringFormat(Utility::stringFromDateFormat(now, "yyyy-MM-dd") + " 00:00", "yyyy-MM-dd HH:mm")
            .value_or(startOfDay(now));
    const int w = weekdayOf(now);
    const double sunday = startOfDay(now - (w - 1) * kDay);
    // 1814400 seconds are 21 days, so this is the Sunday three weeks before the current week
    // began. Offset -4 starts here; -3 and -2 add 7 and 14 days, so -2 ends exactly where -1
    // begins.
    const double past = sunday - 1814400;

    double start = now;
    double end = now;
    switch (offset) {
    case 1:
        // Ends at the next Sunday's midnight: on a Wednesday w is 4 and the end is today plus 4
        // days; on a Sunday w is 1 and it is today plus 7.
        end = today + (8 - w) * kDay;
        break;
    case 2:
    case 3:
    case 4:
        // Week 2 starts where week 1 ends, and each further week 7 days later. On a Wednesday,
        // offset 3 runs from today plus 11 days to today plus 18.
        start = today + (8 - w) * kDay + (offset - 2) * kWeek;
        end = start + kWeek;
        break;
    case -1:
        start = sunday;
        break;
    case -2:
        start = past + 1209600;
        end = start + kWeek;
        break;
    case -3:
        start = past + 604800;
        end = start + kWeek;
        break;
    case -4:
        start = past;
        end = start + kWeek;
        break;
    default:
        break;
    }

    const std::shared_ptr<platform::EventStore> store = shareStore();
    std::vector<std::string> calendars;
    for (const platform::Calendar& calendar : store->calendars())
        calendars.push_back(calendar.calendarIdentifier);
    if (calendars.empty())
        return {};
    std::vector<platform::Event> events = store->eventsMatching(start, end, calendars);
    // Looking back, only events that ended before now count as finished. One still running is
    // dropped even though it began within the range.
    if (offset < 0)
        std::erase_if(events, [now](const platform::Event& event) { return !(event.endDate < now); });
    return events;
}

// Joins today's date with the hour and minute of `date`; its seconds are lost because the text has
// none. If the text cannot be read back, `date` is returned as it was.
double ShortcutHandle::resetStartDate(double date)
{
    const std::string text = Utility::stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd") + " "
                             + Utility::stringFromDateFormat(date, "HH:mm");
    return Utility::dateFromStringFormat(text, "yyyy-MM-dd HH:mm").value_or(date);
}

double ShortcutHandle::resetEndDate(double date)
{
    return date + kHour;
}

// True when the weekday of `date` is not among `days`, meaning the start is no occurrence of the
// rule. An empty list names no day and gives true.
bool ShortcutHandle::ifDelTodayEventDay(const std::vector<int>& days, double date)
{
    return std::find(days.begin(), days.end(), weekdayOf(date)) == days.end();
}

std::string ShortcutHandle::getRemindToWithTitle(const std::string& title)
{
    return templateAttribute(title, "RemindTo");
}

std::string ShortcutHandle::getAnalyticsKeyWithTitle(const std::string& title)
{
    return templateAttribute(title, "AnalyticsKey");
}

std::vector<gfx::Rect> ShortcutHandle::getInviteRect(const std::vector<std::string>& names)
{
    return layOutNames(names, { 85, 10 }, 180);
}

std::vector<gfx::Rect> ShortcutHandle::getRect(const std::vector<std::string>& names)
{
    return layOutNames(names, { 7, 5 }, 220);
}

// Connects to the host first, then reports the reminder as read and accepts it. The 1 marks
// acceptance, where disAcceptShortcutWithInvite sends 0. Nothing is stored here. Without app
// delegate hooks the connect step is skipped and the requests are still made.
void ShortcutHandle::addShortcut(const std::string& shortcutId)
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->connectToHost();
    ShortcutRemindAdapter& adapter = *ShortcutRemindAdapter::sharedShortcutRemindAdapter();
    adapter.shortcutRead({ shortcutId });
    adapter.confirmAccept({ shortcutId, 1 });
}

void ShortcutHandle::addShortcutWithInvite(const std::string& shortcutId)
{
    addShortcut(shortcutId);
}

void ShortcutHandle::disAcceptShortcutWithInvite(const std::string& shortcutId)
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->connectToHost();
    ShortcutRemindAdapter::sharedShortcutRemindAdapter()->confirmAccept({ shortcutId, 0 });
}

void ShortcutHandle::deleteAll()
{
    // The identifiers are gathered before any row is deleted, because the rows are where the link
    // to the calendar events is kept.
    std::vector<std::string> identifiers;
    for (const platform::Dictionary& reminder : ShortcutDataHandle::getShortcutList()) {
        identifiers.push_back(reminder.at("shortcut_eventIdentifier").string());
        NSLOGEX("%s", identifiers.back().c_str());
    }
    // Empty identifiers and events the user already deleted are skipped.
    for (const std::string& identifier : identifiers)
        deleteEvent(identifier);
    // Both tables are emptied before the single notification, so an observer that reloads finds
    // neither reminders nor members.
    ShortcutDataHandle::removeAll();
    ShortcutDataHandle::removeAllShortcutInviteMembers();
    // Observers are screens; the centre carries a worker's post to the main thread.
    platform::NotificationCenter::defaultCenter().post(ShortcutDataHandle::kChangedNotification);
}
