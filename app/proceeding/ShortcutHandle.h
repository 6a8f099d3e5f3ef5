#pragma once
// The application's one way into the phone's calendar: saves quick reminders
// and events as calendar events with their repeat rule and alarm, deletes
// them, lists the events of a week, reads the reminder templates and lays out
// name labels. The store and the handle are made once, by whichever thread
// asks first. The event save blocks its caller while the access prompt is
// open; everything else runs on the caller's thread, normally the main one.

#include "platform/device/EventStore.h"
#include "platform/graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShortcutHandle {
public:
    // The calendar of the current device root, opened on first use.
    static std::shared_ptr<platform::EventStore> shareStore();
    // Lets the store go (its file stays); the next shareStore opens it again.
    static void storeAttDealloc();
    static std::shared_ptr<ShortcutHandle> shareShortcutHandle();
    static void attemptDealloc();

    // Saves one event and answers its identifier, or "" when access is
    // refused (after an alert) or the save fails. `repeat` is the reminder's
    // repeat text ("工作日", "自定义", "每天", "每年", "不重复", "1次/天", ...);
    // `daysOfWeek` (1 Sunday ... 7 Saturday) serve "自定义"; `time` "1" asks
    // for an alarm a minute before, and under "不重复" a number of days
    // repeats the event every that many days.
    std::string addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
        const std::string& title, const std::optional<std::string>& location, double startDate, double endDate,
        bool allDay, const std::string& notes, const std::string& repeat, const std::vector<int>& daysOfWeek,
        const std::string& time);
    // The whole series; an empty or unknown identifier is ignored.
    void deleteEvent(const std::string& eventIdentifier);
    // Occurrences of all calendars in the week chosen by `offset` (1 to 4
    // coming, -1 to -4 past; past weeks keep only events that have ended).
    std::vector<platform::Event> getEventsForWeek(int offset);
    // Today at the date's hour and minute.
    double resetStartDate(double date);
    // An hour later.
    double resetEndDate(double date);
    // True when the date's weekday is not among `days` (1 Sunday ... 7 Saturday).
    bool ifDelTodayEventDay(const std::vector<int>& days, double date);

    // Attributes of the reminder template titled `title` in the bundle's
    // "ShortcutRemind.xml"; "" when there is no such template or file.
    std::string getRemindToWithTitle(const std::string& title);
    std::string getAnalyticsKeyWithTitle(const std::string& title);

    // One label frame per name, laid out in rows. Main thread.
    static std::vector<gfx::Rect> getInviteRect(const std::vector<std::string>& names);
    static std::vector<gfx::Rect> getRect(const std::vector<std::string>& names);

    // A quick reminder was pushed to this user (or accepted from the
    // conversation): the push connection is brought up, the reminder is read
    // (its answer stores it) and, without waiting, accepted. Main thread.
    static void addShortcut(const std::string& shortcutId);
    static void addShortcutWithInvite(const std::string& shortcutId);
    // Refuses a received reminder; nothing is read or stored. Main thread.
    static void disAcceptShortcutWithInvite(const std::string& shortcutId);
    // Removes every stored reminder with its calendar event, then posts
    // "SegmentRightBtnClick", which its observers hear on the main thread.
    // Any thread.
    void deleteAll();
};
