/*
 * Stores calendars and events in an SQLite file and answers queries from a full copy in memory.
 * Operations on that data take m_mutex and go through openLocked(), which opens the file once and
 * reloads the copy when another connection has changed it. Changes are written to the file first
 * and to the copy after that. Recurring events are kept as one Series, whose occurrences libical
 * works out span by span as queries need them. The access status lives apart from this, in a
 * preferences file.
 */
#include "platform/device/EventStore.h"
#include "platform/device/SqliteStatement.h"

#include "platform/core/DevicePath.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Crypto.h"
#include "platform/core/Files.h"
#include "platform/storage/UserDefaults.h"

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

namespace platform {

namespace {

constexpr const char* kAuthorizationKey = "Calendars";
constexpr const char* kPromptAnswerKey = "CalendarsPromptAnswer";
constexpr const char* kDefaultCalendarTitle = "日历";
// Occurrences are expanded and kept in spans of four weeks.
constexpr double kChunkSeconds = 28 * 86400.0;
// A rule never yields more than this many occurrences in one span.
constexpr int kMaxOccurrencesPerChunk = 10000;
// Counted for each series: 64 spans of 28 days are 1792 days, nearly five years.
constexpr std::size_t kMaxChunks = 64;

// Alarms and exdates point to events by identifier without a foreign key, so removing an event has
// to clear all three tables. A NULL rrule marks an event that does not repeat.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS calendars(identifier TEXT PRIMARY KEY, title TEXT NOT NULL, "
    "is_default INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS events(identifier TEXT PRIMARY KEY, calendar TEXT NOT NULL, title TEXT, "
    "location TEXT, notes TEXT, start REAL NOT NULL, end REAL NOT NULL, all_day INTEGER NOT NULL, rrule TEXT);"
    "CREATE TABLE IF NOT EXISTS alarms(event TEXT NOT NULL, offset REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS exdates(event TEXT NOT NULL, start REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS alarms_event ON alarms(event);"
    "CREATE INDEX IF NOT EXISTS exdates_event ON exdates(event);";

std::string privacySettingsPath()
{
    return deviceFolderPath(DeviceFolder::Preferences) + "/privacy.plist";
}

using sqlite::Statement;
using sqlite::execute;

// Rules are expanded in floating local time, so a weekly event keeps its
// wall-clock time across changes of daylight saving time.
icaltimetype localTime(double seconds)
{
    // Rounded down rather than towards zero, so -0.5 becomes -1 and times before 1970 land in the
    // right second.
    const time_t whole = static_cast<time_t>(std::floor(seconds));
    struct tm fields {};
    localtime_r(&whole, &fields);
    // The null time has no zone, which makes the filled-in value a floating one.
    icaltimetype time = icaltime_null_time();
    time.year = fields.tm_year + 1900;
    time.month = fields.tm_mon + 1;
    time.day = fields.tm_mday;
    time.hour = fields.tm_hour;
    time.minute = fields.tm_min;
    time.second = fields.tm_sec;
    return time;
}

// The way back from localTime(), apart from the fraction of a second, which occurrencesInChunk()
// adds again.
double secondsOfLocalTime(const icaltimetype& time)
{
    struct tm fields {};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    // Lets mktime work out whether daylight saving time applies on that date.
    fields.tm_isdst = -1;
    return static_cast<double>(mktime(&fields));
}

bool failWith(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

// Starts that have been through calendar fields and back are compared with half a second of
// tolerance, not bit for bit.
bool sameInstant(double a, double b)
{
    return std::fabs(a - b) < 0.5;
}

// The range includes its start but not its end. An event from 10 to 11 misses the range 11 to 12,
// while one of zero length at 11 is in it and one at 12 is not.
bool overlaps(double start, double end, double rangeStart, double rangeEnd)
{
    if (start >= rangeEnd)
        return false;
    return end > rangeStart || (end == start && start >= rangeStart);
}

// Day numbers run from 1 for Sunday to 7 for Saturday, one more than the index here.
const char* const kDayCodes[] = { "SU", "MO", "TU", "WE", "TH", "FR", "SA" };

// The texts that authorizationStatus() compares against; change both together.
std::string authorizationText(EventAuthorization status)
{
    switch (status) {
    case EventAuthorization::NotDetermined:
        return "notDetermined";
    case EventAuthorization::Denied:
        return "denied";
    case EventAuthorization::Authorized:
        break;
    }
    return "authorized";
}

} // namespace

// ---------------------------------------------------------------------------
// RecurrenceRule

std::string RecurrenceRule::rruleText() const
{
    // Every second week on days 2 and 4 gives "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE". The text is
    // both what the file stores and what libical parses.
    std::string text = "FREQ=";
    switch (frequency) {
    case Frequency::Daily:
        text += "DAILY";
        break;
    case Frequency::Weekly:
        text += "WEEKLY";
        break;
    case Frequency::Yearly:
        text += "YEARLY";
        break;
    }
    text += ";INTERVAL=" + std::to_string(interval);
    if (frequency == Frequency::Weekly && !daysOfTheWeek.empty()) {
        text += ";BYDAY=";
        for (std::size_t i = 0; i < daysOfTheWeek.size(); ++i) {
            if (i)
                text += ",";
            const int day = daysOfTheWeek[i];
            // A day out of range becomes a code that fromRRuleText() refuses; saveEvent() turns
            // such rules away beforehand.
            text += (day >= 1 && day <= 7) ? kDayCodes[day - 1] : "??";
        }
    }
    return text;
}

// Understands the three parts that rruleText() writes, in any order, and gives up on the whole
// text at any other name or value instead of dropping part of a rule.
std::optional<RecurrenceRule> RecurrenceRule::fromRRuleText(std::string_view text)
{
    RecurrenceRule rule;
    bool haveFrequency = false;
    std::size_t position = 0;
    // The last part moves position to size + 1, which ends the loop. An empty text passes through
    // once as an empty part and then fails for lack of a frequency.
    while (position <= text.size()) {
        std::size_t end = text.find(';', position);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(position, end - position);
        position = end + 1;
        if (part.empty())
            continue;
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = part.substr(0, equals);
        const std::string_view value = part.substr(equals + 1);
        if (name == "FREQ") {
            if (value == "DAILY")
                rule.frequency = Frequency::Daily;
            else if (value == "WEEKLY")
                rule.frequency = Frequency::Weekly;
            else if (value == "YEARLY")
                rule.frequency = Frequency::Yearly;
            else
                return std::nullopt;
            haveFrequency = true;
        } else if (name == "INTERVAL") {
            int interval = 0;
            for (char c : value) {
                // The bound is tested before the multiplication, so the value cannot pass 1000009
                // and int does not overflow.
                if (c < '0' || c > '9' || interval > 100000)
                    return std::nullopt;
                interval = interval * 10 + (c - '0');
            }
            // Also catches "INTERVAL=" without digits, which leaves 0.
            if (interval < 1)
                return std::nullopt;
            rule.interval = interval;
        } else if (name == "BYDAY") {
            std::size_t at = 0;
            while (at < value.size()) {
                std::size_t comma = value.find(',', at);
                if (comma == std::string_view::npos)
                    comma = value.size();
                // An empty code between two commas matches no day and is refused.
                const std::string_view code = value.substr(at, comma - at);
                const auto found = std::find(std::begin(kDayCodes), std::end(kDayCodes), code);
                if (found == std::end(kDayCodes))
                    return std::nullopt;
                rule.daysOfTheWeek.push_back(static_cast<int>(found - std::begin(kDayCodes)) + 1);
                at = comma + 1;
            }
        } else {
            return std::nullopt;
        }
    }
    // Checked after the loop because BYDAY may come before FREQ.
    if (!haveFrequency || (!rule.daysOfTheWeek.empty() && rule.frequency != Frequency::Weekly))
        return std::nullopt;
    return rule;
}

// ---------------------------------------------------------------------------
// Store state

// One stored event with its parsed rule and the occurrences expanded so far.
struct EventStore::Series {
    Event event;
    // Position of the event's calendar in the store's list.
    std::size_t calendarIndex { 0 };
    // Filled by setRule(), and meaningful only when the event has a recurrenceRule.
    icalrecurrencetype rule {};
    // Keyed by start / kChunkSeconds rounded down. Removed occurrences stay in these lists and are
    // filtered by the callers, so removing one leaves the cache valid.
    std::map<long long, std::vector<double>> chunks;

    // Starts of the rule's occurrences in [chunk start, chunk end), the
    // event's own start (always an occurrence) included, removed ones too.
    const std::vector<double>& occurrencesInChunk(long long index)
    {
        auto found = chunks.find(index);
        if (found != chunks.end())
            return found->second;
        // Bounded: a walk over many years keeps only its latest spans.
        if (chunks.size() >= kMaxChunks)
            chunks.clear();
        // Inserted before the early returns, so an empty span is remembered too. A later call may
        // clear the map, so callers must finish with the returned reference before asking for
        // another span.
        std::vector<double>& out = chunks[index];
        // Index 1 covers the seconds from 2419200 up to, but not including, 4838400.
        const double low = static_cast<double>(index) * kChunkSeconds;
        const double high = low + kChunkSeconds;
        const double start = event.startDate;
        // The whole span lies before the event begins.
        if (high <= start)
            return out;
        // localtime_r need not read the time zone setting itself, so it is loaded here first.
        tzset();
        // Added by hand because the rule may not yield it: an event on a Tuesday that repeats on
        // Mondays still takes place on that Tuesday.
        if (start >= low)
            out.push_back(start);
        // libical counts whole seconds, so the fraction is set aside and added to each result.
        const double fraction = start - std::floor(start);
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, localTime(start));
        if (!iterator)
            return out;
        // Jump close to the span; a day early keeps a shifted clock hour in.
        if (low - 86400 > start)
            icalrecur_iterator_set_start(iterator, localTime(low - 86400));
        // The limit counts steps of the iterator, including results before the span that are
        // thrown away.
        for (int count = 0; count < kMaxOccurrencesPerChunk; ++count) {
            const icaltimetype next = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(next))
                break;
            const double at = secondsOfLocalTime(next) + fraction;
            // Occurrences come in ascending order, so the first one past the span ends the walk.
            if (at >= high)
                break;
            // Drops what the early jump yields before the span, and the event's own start, which
            // is already in the list.
            if (at >= low && at > start + 0.5)
                out.push_back(at);
        }
        icalrecur_iterator_free(iterator);
        return out;
    }

    bool isException(double start) const
    {
        return std::any_of(event.exceptionDates.begin(), event.exceptionDates.end(),
                           [&](double removed) { return sameInstant(removed, start); });
    }
};

// The open connection and the copy of its contents. EventStore reaches it with m_mutex held, and
// nothing in here locks.
struct EventStore::Impl {
    sqlite3* db { nullptr };
    bool failNextSave { false };
    // Tells the first load apart from later ones, since a version of -1 is also what a failed read
    // gives.
    bool loaded { false };
    long long dataVersion { -1 };
    std::vector<Calendar> calendars;
    std::string defaultCalendar;
    std::map<std::string, Series> series;
    // The entries of `series` in a list, for the queries' walk.
    std::vector<Series*> walk;
    // The list points into the map's nodes. Inserting leaves them in place but erasing or clearing
    // destroys them, so code that changes `series` sets this.
    bool walkStale { true };
    sqlite3_stmt* dataVersionStatement { nullptr };

    ~Impl()
    {
        // Finalized before the close, which SQLite refuses while a statement is left. Both calls
        // accept null.
        sqlite3_finalize(dataVersionStatement);
        sqlite3_close(db);
    }

    // SQLite changes this number when another connection commits, not for commits made on this
    // one. Saves made here therefore cause no reload and have to update the copy themselves.
    long long currentDataVersion()
    {
        if (!dataVersionStatement && sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &dataVersionStatement, nullptr) != SQLITE_OK)
            return -1;
        long long version = -1;
        if (sqlite3_step(dataVersionStatement) == SQLITE_ROW)
            version = sqlite3_column_int64(dataVersionStatement, 0);
        // Ends the read, so the kept statement holds no lock on the file between calls.
        sqlite3_reset(dataVersionStatement);
        return version;
    }

    // Gives calendars.size() for an unknown identifier; eventsMatching() keeps a slot for that
    // position.
    std::size_t calendarIndexOf(const std::string& identifier) const
    {
        for (std::size_t i = 0; i < calendars.size(); ++i)
            if (calendars[i].calendarIdentifier == identifier)
                return i;
        return calendars.size();
    }

    // Inserts a series or replaces the one with the same identifier, with its calendar position
    // and parsed rule worked out afresh.
    void put(Series entry)
    {
        entry.calendarIndex = calendarIndexOf(entry.event.calendarIdentifier);
        setRule(entry);
        const std::string identifier = entry.event.eventIdentifier;
        series[identifier] = std::move(entry);
        walkStale = true;
    }

    const std::vector<Series*>& entries()
    {
        if (walkStale) {
            walk.clear();
            for (auto& [identifier, entry] : series)
                walk.push_back(&entry);
            walkStale = false;
        }
        return walk;
    }

    static void setRule(Series& entry)
    {
        // libical gets the rule through its text form, so rruleText() decides what is expanded.
        if (entry.event.recurrenceRule)
            entry.rule = icalrecurrencetype_from_string(entry.event.recurrenceRule->rruleText().c_str());
        // The start or the rule may have changed, which makes expanded occurrences wrong.
        entry.chunks.clear();
    }

    // Reads the whole file again when another connection changed it.
    void refresh()
    {
        // Read before the tables: a commit that lands during the load then shows as a new version
        // next time and causes another reload.
        const long long version = currentDataVersion();
        if (loaded && version == dataVersion)
            return;
        dataVersion = version;
        loaded = true;
        calendars.clear();
        defaultCalendar.clear();
        series.clear();
        walkStale = true;

        Statement readCalendars(db, "SELECT identifier, title, is_default FROM calendars ORDER BY rowid");
        while (readCalendars.step()) {
            calendars.push_back({ readCalendars.text(0), readCalendars.text(1) });
            // If several calendars are flagged, the first by rowid wins.
            if (readCalendars.real(2) != 0 && defaultCalendar.empty())
                defaultCalendar = readCalendars.text(0);
        }
        // Without a flagged calendar the first one serves as the default.
        if (defaultCalendar.empty() && !calendars.empty())
            defaultCalendar = calendars.front().calendarIdentifier;

        // Comes after the calendars, because put() looks up each event's position among them, and
        // before the alarms and exdates, which need their series to exist.
        Statement readEvents(
            db, "SELECT identifier, calendar, title, location, notes, start, end, all_day, rrule FROM events");
        while (readEvents.step()) {
            Series entry;
            Event& event = entry.event;
            event.eventIdentifier = readEvents.text(0);
            event.calendarIdentifier = readEvents.text(1);
            event.title = readEvents.text(2);
            event.location = readEvents.text(3);
            event.notes = readEvents.text(4);
            event.startDate = readEvents.real(5);
            event.endDate = readEvents.real(6);
            event.allDay = readEvents.real(7) != 0;
            // A rule text that cannot be parsed leaves the event without a rule, as a single
            // event.
            if (!readEvents.isNull(8))
                event.recurrenceRule = RecurrenceRule::fromRRuleText(readEvents.text(8));
            put(std::move(entry));
        }

        // Read by rowid, so the offsets come back in the order saveEvent() inserted them. Rows
        // whose event is not loaded are skipped.
        Statement readAlarms(db, "SELECT event, offset FROM alarms ORDER BY rowid");
        while (readAlarms.step()) {
            auto found = series.find(readAlarms.text(0));
            if (found != series.end())
                found->second.event.alarmOffsets.push_back(readAlarms.real(1));
        }
        // Sorted by start, the order removeEvent() keeps when it adds one.
        Statement readExceptions(db, "SELECT event, start FROM exdates ORDER BY start");
        while (readExceptions.step()) {
            auto found = series.find(readExceptions.text(0));
            if (found != series.end())
                found->second.event.exceptionDates.push_back(readExceptions.real(1));
        }
    }

    bool knowsCalendar(const std::string& identifier) const
    {
        return std::any_of(calendars.begin(), calendars.end(),
                           [&](const Calendar& calendar) { return calendar.calendarIdentifier == identifier; });
    }
};

// ---------------------------------------------------------------------------
// EventStore

EventStore::EventStore()
    : m_path(pathForCurrentRoot())
{
}

EventStore::~EventStore() = default;

std::string EventStore::pathForCurrentRoot()
{
    return deviceFolderPath(DeviceFolder::Calendar) + "/Calendar.sqlite";
}

// Call with m_mutex held. References into m_impl taken before this call may be dead after it,
// since the refresh can clear the series.
bool EventStore::openLocked()
{
    if (m_impl) {
        m_impl->refresh();
        return true;
    }
    auto impl = std::make_unique<Impl>();
    impl->db = sqlite::openPrivate(m_path, 0, kSchema);
    // m_impl is still unset, so the next call tries to open the file again.
    if (!impl->db)
        return false;
    const bool created = sqlite::transaction(impl->db, [&] {
        Statement count(impl->db, "SELECT COUNT(*) FROM calendars");
        if (!count.step())
            return false;
        // The default calendar is created only in a file that has none; otherwise each start would
        // add another.
        if (count.real(0) > 0)
            return true;
        return Statement(impl->db, "INSERT INTO calendars(identifier, title, is_default) VALUES(?, ?, 1)")
            .bind(1, Crypto::uuidString())
            .bind(2, std::string(kDefaultCalendarTitle))
            .run();
    });
    if (!created)
        return false;
    m_impl = std::move(impl);
    // Nothing is loaded yet, so this reads all tables, including a calendar just inserted.
    m_impl->refresh();
    return true;
}

EventAuthorization EventStore::authorizationStatus()
{
    const std::string value = UserDefaults(privacySettingsPath()).stringForKey(kAuthorizationKey);
    if (value == "denied")
        return EventAuthorization::Denied;
    if (value == "notDetermined")
        return EventAuthorization::NotDetermined;
    // A missing or unknown value counts as authorized.
    return EventAuthorization::Authorized;
}

void EventStore::setAuthorizationStatus(EventAuthorization status)
{
    UserDefaults(privacySettingsPath()).setObjectForKey(Value(authorizationText(status)), kAuthorizationKey);
}

void EventStore::setPromptAnswer(bool grant)
{
    // Takes effect only when access is requested while the status is not determined.
    UserDefaults(privacySettingsPath()).setObjectForKey(Value(grant ? "yes" : "no"), kPromptAnswerKey);
}

void EventStore::requestAccessToEvents(std::function<void(bool granted)> completion)
{
    // Read on the caller's thread: the device root is the caller's.
    const EventAuthorization status = authorizationStatus();
    bool granted = status == EventAuthorization::Authorized;
    if (status == EventAuthorization::NotDetermined) {
        UserDefaults settings(privacySettingsPath());
        // Any answer but "no" grants access, including when none was set.
        granted = settings.stringForKey(kPromptAnswerKey) != "no";
        // Stores the decision, so a second request does not consult the prompt answer again.
        setAuthorizationStatus(granted ? EventAuthorization::Authorized : EventAuthorization::Denied);
    }
    // The completion takes this route even when the status was already decided, so callers see one
    // behaviour in both cases.
    RunLoop::main().runOnWorker([completion = std::move(completion), granted] {
        if (completion)
            completion(granted);
    });
}

std::vector<Calendar> EventStore::calendars()
{
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return {};
    return m_impl->calendars;
}

Calendar EventStore::defaultCalendarForNewEvents()
{
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return {};
    for (const Calendar& calendar : m_impl->calendars)
        if (calendar.calendarIdentifier == m_impl->defaultCalendar)
            return calendar;
    return {};
}

std::optional<Calendar> EventStore::addCalendar(const std::string& title)
{
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return std::nullopt;
    Calendar calendar { Crypto::uuidString(), title };
    const bool stored = Statement(m_impl->db, "INSERT INTO calendars(identifier, title) VALUES(?, ?)")
                            .bind(1, calendar.calendarIdentifier)
                            .bind(2, title)
                            .run();
    if (!stored)
        return std::nullopt;
    // Added at the end, so the positions of the earlier calendars, which the series hold, stay the
    // same.
    m_impl->calendars.push_back(calendar);
    return calendar;
}

// Adds an event without an identifier or replaces the stored one that has it. On success the
// caller's event receives its identifier, its calendar and the stored removed dates.
bool EventStore::saveEvent(Event& event, EventSpan span, std::string* error)
{
    const auto fail = [error](const char* reason) { return failWith(error, reason); };
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return fail("the calendar file cannot be opened");
    Impl& impl = *m_impl;

    // Worked on as a copy, so a failure leaves the caller's event as it was.
    Event stored = event;
    if (stored.calendarIdentifier.empty())
        stored.calendarIdentifier = impl.defaultCalendar;
    if (!impl.knowsCalendar(stored.calendarIdentifier))
        return fail("the event has no calendar");
    // Written as a negation so that a NaN date fails too. Equal dates pass, so an event may have
    // no length.
    if (!(stored.endDate >= stored.startDate))
        return fail("the start date must be before the end date");
    if (stored.recurrenceRule) {
        const RecurrenceRule& rule = *stored.recurrenceRule;
        const bool daysValid = std::all_of(rule.daysOfTheWeek.begin(), rule.daysOfTheWeek.end(),
                                           [](int day) { return day >= 1 && day <= 7; });
        // Days must lie in 1 to 7, since rruleText() has no code for others, and are allowed for
        // weekly rules only, as in fromRRuleText().
        if (rule.interval < 1 || !daysValid
            || (!rule.daysOfTheWeek.empty() && rule.frequency != RecurrenceRule::Frequency::Weekly))
            return fail("the recurrence rule is not valid");
    }
    const bool isNew = stored.eventIdentifier.empty();
    if (!isNew) {
        auto found = impl.series.find(stored.eventIdentifier);
        if (found == impl.series.end())
            return fail("the event is not in the calendar");
        // The series keeps its removed occurrences.
        stored.exceptionDates = found->second.event.exceptionDates;
    } else {
        stored.eventIdentifier = Crypto::uuidString();
    }
    // Tested after the checks above, so an invalid event does not use up the requested failure.
    if (impl.failNextSave) {
        impl.failNextSave = false;
        return fail("the calendar could not be written");
    }

    // The event row and its alarms change in one transaction. The exdates are not touched, so
    // editing a series keeps its removed occurrences in the file.
    const bool written = sqlite::transaction(impl.db, [&] {
        Statement insert(impl.db, "INSERT OR REPLACE INTO events(identifier, calendar, title, location, notes, "
                                  "start, end, all_day, rrule) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, stored.eventIdentifier)
            .bind(2, stored.calendarIdentifier)
            .bind(3, stored.title)
            .bind(4, stored.location)
            .bind(5, stored.notes)
            .bind(6, stored.startDate)
            .bind(7, stored.endDate)
            .bind(8, stored.allDay ? 1.0 : 0.0);
        if (stored.recurrenceRule)
            insert.bind(9, stored.recurrenceRule->rruleText());
        else
            insert.bindNull(9);
        if (!insert.run())
            return false;
        // The alarms are replaced as a whole, because an offset missing from the new list must not
        // survive in the table.
        if (!Statement(impl.db, "DELETE FROM alarms WHERE event = ?").bind(1, stored.eventIdentifier).run())
            return false;
        for (double offset : stored.alarmOffsets) {
            if (!Statement(impl.db, "INSERT INTO alarms(event, offset) VALUES(?, ?)")
                     .bind(1, stored.eventIdentifier)
                     .bind(2, offset)
                     .run())
                return false;
        }
        return true;
    });
    if (!written)
        return fail("the calendar could not be written");

    Series entry;
    entry.event = stored;
    // This connection's own commit triggers no reload, so the copy is updated here, and only once
    // the file has been written.
    impl.put(std::move(entry));
    event.eventIdentifier = stored.eventIdentifier;
    event.calendarIdentifier = stored.calendarIdentifier;
    event.exceptionDates = stored.exceptionDates;
    (void)span; // a whole series is stored either way: only new events are saved
    return true;
}

// The identifier picks the series and startDate the occurrence. With ThisEvent, a recurring event
// gets an exception date; otherwise the entire event is deleted, for which a recurring one must be
// given by its first start.
bool EventStore::removeEvent(const Event& event, EventSpan span, std::string* error)
{
    const auto fail = [error](const char* reason) { return failWith(error, reason); };
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return fail("the calendar file cannot be opened");
    Impl& impl = *m_impl;
    auto found = impl.series.find(event.eventIdentifier);
    if (event.eventIdentifier.empty() || found == impl.series.end())
        return fail("the event is not in the calendar");
    Series& entry = found->second;
    const bool fromFirst = sameInstant(event.startDate, entry.event.startDate);

    if (entry.event.recurrenceRule && span == EventSpan::ThisEvent) {
        // A start of 3000000 divided by 2419200 is 1.24, so span 1 is searched.
        const auto& occurrences =
            entry.occurrencesInChunk(static_cast<long long>(std::floor(event.startDate / kChunkSeconds)));
        const bool isOccurrence = std::any_of(occurrences.begin(), occurrences.end(),
                                              [&](double start) { return sameInstant(start, event.startDate); });
        // An occurrence that was already removed fails as well, so the same date is not stored
        // twice.
        if (!isOccurrence || entry.isException(event.startDate))
            return fail("no occurrence starts then");
        const bool written = sqlite::transaction(impl.db, [&] {
            return Statement(impl.db, "INSERT INTO exdates(event, start) VALUES(?, ?)")
                .bind(1, entry.event.eventIdentifier)
                .bind(2, event.startDate)
                .run();
        });
        if (!written)
            return fail("the calendar could not be written");
        auto& removed = entry.event.exceptionDates;
        // Keeps the list sorted. The expanded spans stay valid because they hold removed
        // occurrences anyway.
        removed.insert(std::upper_bound(removed.begin(), removed.end(), event.startDate), event.startDate);
        return true;
    }
    // Deleting from a later occurrence onwards is refused rather than taken as the whole series.
    if (entry.event.recurrenceRule && !fromFirst)
        return fail("only a whole series can be removed");

    const bool written = sqlite::transaction(impl.db, [&] {
        const char* const statements[] = { "DELETE FROM events WHERE identifier = ?",
                                            "DELETE FROM alarms WHERE event = ?",
                                            "DELETE FROM exdates WHERE event = ?" };
        for (const char* sql : statements)
            if (!Statement(impl.db, sql).bind(1, entry.event.eventIdentifier).run())
                return false;
        return true;
    });
    if (!written)
        return fail("the calendar could not be written");
    // Destroys the Series that `entry` refers to, so neither it nor the old walk list may be used
    // after this.
    impl.series.erase(found);
    impl.walkStale = true;
    return true;
}

std::optional<Event> EventStore::eventWithIdentifier(const std::string& identifier)
{
    std::lock_guard lock(m_mutex);
    if (identifier.empty() || !openLocked())
        return std::nullopt;
    auto found = m_impl->series.find(identifier);
    if (found == m_impl->series.end())
        return std::nullopt;
    // For a series this is the first event with its rule, not a particular occurrence.
    return found->second.event;
}

// Single events come back as stored; a recurring one gives a copy for each occurrence in the range
// that has not been removed.
std::vector<Event> EventStore::eventsMatching(double start, double end,
                                              const std::vector<std::string>& calendarIdentifiers)
{
    std::vector<Event> result;
    std::lock_guard lock(m_mutex);
    // The negation turns away empty and reversed ranges as well as NaN.
    if (!(end > start) || !openLocked())
        return result;
    Impl& impl = *m_impl;
    // Calendars are told apart by position, not by comparing identifiers.
    std::vector<char> wanted(impl.calendars.size() + 1, calendarIdentifiers.empty());
    // Unknown identifiers are ignored, so a filter made of nothing else matches nothing. The extra
    // last slot stands for events whose calendar is not in the list, which are wanted only without
    // a filter.
    for (const std::string& identifier : calendarIdentifiers) {
        const std::size_t index = impl.calendarIndexOf(identifier);
        if (index < impl.calendars.size())
            wanted[index] = true;
    }
    for (Series* walked : impl.entries()) {
        Series& entry = *walked;
        const Event& event = entry.event;
        if (!wanted[entry.calendarIndex])
            continue;
        if (!event.recurrenceRule) {
            if (overlaps(event.startDate, event.endDate, start, end))
                result.push_back(event);
            continue;
        }
        if (event.startDate >= end)
            continue;
        const double duration = event.endDate - event.startDate;
        // An occurrence that began before the range can still reach into it. With a two-hour event
        // and a range from 100000, starts from 92800 on are looked at, but none before the event's
        // own.
        const double from = std::max(start - duration, event.startDate);
        const auto first = static_cast<long long>(std::floor(from / kChunkSeconds));
        // When the range ends exactly on a span's edge, one more span is expanded, and overlaps()
        // drops its contents.
        const auto last = static_cast<long long>(std::floor(end / kChunkSeconds));
        for (long long index = first; index <= last; ++index) {
            // The returned list is walked to its end before the next span is requested, which may
            // clear the cache.
            for (double at : entry.occurrencesInChunk(index)) {
                if (at < from || !overlaps(at, at + duration, start, end) || entry.isException(at))
                    continue;
                // The copy keeps the series' identifier, so occurrences differ by their dates
                // alone, and removeEvent() can find one from such a copy.
                Event occurrence = event;
                occurrence.startDate = at;
                occurrence.endDate = at + duration;
                result.push_back(std::move(occurrence));
            }
        }
    }
    // Series are walked in identifier order, so results need sorting by time; the identifier
    // settles equal starts and keeps the order the same between calls.
    std::sort(result.begin(), result.end(), [](const Event& a, const Event& b) {
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        return a.eventIdentifier < b.eventIdentifier;
    });
    return result;
}

void EventStore::failNextSave()
{
    std::lock_guard lock(m_mutex);
    // The flag lives in the opened state, so the file is opened first. If that fails, no failure
    // is set.
    if (!m_impl)
        openLocked();
    if (m_impl)
        m_impl->failNextSave = true;
}

} // namespace platform
