#pragma once
// The phone's calendar: calendars and events with alarms, one recurrence rule
// and removed occurrences, kept in "Library/Calendar/Calendar.sqlite" of the
// device root the store was made for (outside the application's data
// folder). Occurrences of a rule are expanded with libical in the device's
// time zone. Every operation may be called from any thread; access answers
// arrive on a worker thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EventAuthorization { NotDetermined, Denied, Authorized };

// How much of a repeating event a save or removal touches.
enum class EventSpan { ThisEvent, FutureEvents };

struct Calendar {
    std::string calendarIdentifier;
    std::string title;

    bool operator==(const Calendar&) const = default;
};

// Every `interval` days, weeks or years from the event's start, without end.
struct RecurrenceRule {
    enum class Frequency { Daily, Weekly, Yearly };

    Frequency frequency { Frequency::Daily };
    int interval { 1 };
    // Weekly only: 1 Sunday ... 7 Saturday; empty means the start's weekday.
    std::vector<int> daysOfTheWeek;

    // RFC 5545 text: "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,WE".
    std::string rruleText() const;
    // Nothing for text that is not a rule of this form.
    static std::optional<RecurrenceRule> fromRRuleText(std::string_view text);

    bool operator==(const RecurrenceRule&) const = default;
};

struct Event {
    // Made by the first save; stays the same for every occurrence.
    std::string eventIdentifier;
    // Empty: the default calendar for new events.
    std::string calendarIdentifier;
    std::string title;
    std::string location;
    std::string notes;
    // Seconds since the epoch. An occurrence carries its own start and end.
    double startDate { 0 };
    double endDate { 0 };
    bool allDay { false };
    // Seconds relative to the start (-60: a minute before).
    std::vector<double> alarmOffsets;
    std::optional<RecurrenceRule> recurrenceRule;
    // Starts of the removed occurrences (read back; set by removeEvent).
    std::vector<double> exceptionDates;

    bool hasRecurrenceRules() const { return recurrenceRule.has_value(); }
};

class EventStore {
public:
    // The store of the current device root; its file is opened on first use
    // and made, with one default calendar, when missing.
    EventStore();
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // The file of this store.
    const std::string& path() const { return m_path; }
    // Where a store of the current device root keeps its file.
    static std::string pathForCurrentRoot();

    // The user's choice in the device's privacy settings; Authorized when
    // nothing was chosen.
    static EventAuthorization authorizationStatus();
    static void setAuthorizationStatus(EventAuthorization status);
    // What the user answers when asked (NotDetermined only); yes by default.
    static void setPromptAnswer(bool grant);

    // `completion` hears the answer on a worker thread, never through the
    // main loop (a caller may block the main thread until it comes). A
    // prompt's answer is remembered as the new status.
    void requestAccessToEvents(std::function<void(bool granted)> completion);

    std::vector<Calendar> calendars();
    Calendar defaultCalendarForNewEvents();
    // A further calendar; nothing when it could not be stored.
    std::optional<Calendar> addCalendar(const std::string& title);

    // Stores a new event (and gives it an identifier) or replaces the stored
    // series with these fields. False, with a reason, when the event is
    // invalid, its calendar unknown or the write failed.
    bool saveEvent(Event& event, EventSpan span, std::string* error = nullptr);
    // ThisEvent: a repeating event loses the occurrence starting at
    // event.startDate (its identifier stays); any other event is deleted.
    // FutureEvents from the first occurrence deletes the whole event; from a
    // later one it is refused. False when nothing was removed.
    bool removeEvent(const Event& event, EventSpan span, std::string* error = nullptr);
    // The first occurrence.
    std::optional<Event> eventWithIdentifier(const std::string& identifier);
    // Every occurrence in the calendars (all of them when the list is empty)
    // that overlaps [start, end), by start and then identifier.
    std::vector<Event> eventsMatching(double start, double end, const std::vector<std::string>& calendarIdentifiers);

    // Tests: the next save fails as a failed write would.
    void failNextSave();

private:
    struct Series;
    struct Impl;

    bool openLocked();

    std::string m_path;
    std::mutex m_mutex;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
