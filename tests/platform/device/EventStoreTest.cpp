/*
 * Exercises a calendar store kept in a SQLite file under the device root: saving and removing
 * events, expanding recurrence rules over a date range, calendars, access permission and use from
 * two threads. A save writes the new identifier back into the event passed in, and later lookups
 * and removals depend on it. An occurrence is not stored by itself; it is named by the series'
 * identifier together with its start. Dates are built as wall-clock times in a pinned time zone,
 * so the results do not depend on the machine.
 */
#include "platform/device/EventStore.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Semaphore.h"
#include "platform/text/CalendarDate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

using platform::Event;
using platform::EventAuthorization;
using platform::EventSpan;
using platform::EventStore;
using platform::RecurrenceRule;

namespace {

// The zone is pinned before each test body runs and restored with the fixture, so the helpers
// below give the same instants everywhere.
class EventStoreTest : public testing::Test {
protected:
    test::PinnedTimeZone m_zone { "Asia/Shanghai" };

    // Local wall-clock time in the pinned zone.
    static double at(int year, int month, int day, int hour = 0, int minute = 0)
    {
        // The result is dereferenced without a check, so callers must pass a date that exists.
        return *platform::text::secondsOf({ year, month, day, 0, hour, minute, 0 });
    }

    static Event event(const std::string& title, double start, double end,
                       std::optional<RecurrenceRule> rule = std::nullopt)
    {
        // Identifier and calendar stay empty here; saving fills them in, with the default calendar
        // if none was chosen.
        Event made;
        made.title = title;
        made.startDate = start;
        made.endDate = end;
        made.recurrenceRule = std::move(rule);
        return made;
    }

    // Days count from 1 for Sunday to 7 for Saturday, so { 2, 4 } means Monday and Wednesday. The
    // interval is in weeks.
    static RecurrenceRule weekly(std::vector<int> days, int interval = 1)
    {
        return { RecurrenceRule::Frequency::Weekly, interval, std::move(days) };
    }

    // Keeps the order of the query, so comparing the result checks the sorting as well as the
    // dates.
    static std::vector<double> starts(const std::vector<Event>& events)
    {
        std::vector<double> out;
        for (const Event& each : events)
            out.push_back(each.startDate);
        return out;
    }

    static mode_t modeOf(const std::string& path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        // Drops the file type bits and leaves the permissions.
        return info.st_mode & 0777;
    }
};

TEST_F(EventStoreTest, OpensAPrivateFileWithOneDefaultCalendarOutsideTheDataFolder)
{
    std::string defaultIdentifier;
    {
        // The inner scope closes this store before the file is opened again below.
        EventStore store;
        EXPECT_EQ(store.path(), platform::DeviceRoot::path() + "/Library/Calendar/Calendar.sqlite");
        ASSERT_EQ(store.calendars().size(), 1u);
        defaultIdentifier = store.defaultCalendarForNewEvents().calendarIdentifier;
        EXPECT_EQ(store.calendars().front().calendarIdentifier, defaultIdentifier);
        EXPECT_EQ(modeOf(store.path()), 0600u);
        EXPECT_EQ(modeOf(platform::DeviceRoot::path() + "/Library/Calendar"), 0700u);
        // rfind with position 0 can match only at the very beginning, so a result other than 0
        // means that the path does not lie in the data folder.
        EXPECT_NE(store.path().rfind(platform::DeviceRoot::dataDirectory() + "/", 0), 0u);
    }
    EventStore reopened;
    ASSERT_EQ(reopened.calendars().size(), 1u) << "an existing file gets no second calendar";
    // The identifier has to be stored in the file, as a newly generated one would differ.
    EXPECT_EQ(reopened.defaultCalendarForNewEvents().calendarIdentifier, defaultIdentifier);
}

TEST_F(EventStoreTest, ASecondStoreReadsBackEveryEventRuleAlarmAndException)
{
    // 14 November 2023 is a Tuesday, so the first start lies outside the rule's Monday and
    // Wednesday. The quotes and Chinese text below check that strings are stored unchanged.
    Event repeating = event("周会", at(2023, 11, 14, 8, 30), at(2023, 11, 14, 9, 30), weekly({ 2, 4 }));
    repeating.location = "会议室 'A'";
    repeating.notes = "带电脑";
    repeating.alarmOffsets = { -60, -3600 };
    // An all-day event runs from midnight to the next midnight.
    Event single = event("体检", at(2023, 11, 20, 0, 0), at(2023, 11, 21, 0, 0));
    single.allDay = true;
    std::string otherCalendar;
    {
        EventStore store;
        otherCalendar = store.addCalendar("工作")->calendarIdentifier;
        // The save sets the identifier in the event itself, so the copy made below for the removal
        // carries it too.
        ASSERT_TRUE(store.saveEvent(repeating, EventSpan::ThisEvent));
        single.calendarIdentifier = otherCalendar;
        ASSERT_TRUE(store.saveEvent(single, EventSpan::ThisEvent));
        // The copy stands for one date of the series: same identifier, but the start moved to
        // Wednesday 15 November, which the rule produces.
        Event occurrence = repeating;
        occurrence.startDate = at(2023, 11, 15, 8, 30);
        occurrence.endDate = at(2023, 11, 15, 9, 30);
        ASSERT_TRUE(store.removeEvent(occurrence, EventSpan::ThisEvent));
        EXPECT_FALSE(repeating.eventIdentifier.empty());
        EXPECT_EQ(repeating.calendarIdentifier, store.defaultCalendarForNewEvents().calendarIdentifier);
    }
    // A new store on the same file has nothing in memory from the first, so what it returns was
    // read from disk.
    EventStore store;
    EXPECT_EQ(store.calendars().size(), 2u);
    const auto readRepeating = store.eventWithIdentifier(repeating.eventIdentifier);
    ASSERT_TRUE(readRepeating);
    EXPECT_EQ(readRepeating->title, "周会");
    EXPECT_EQ(readRepeating->location, "会议室 'A'");
    EXPECT_EQ(readRepeating->notes, "带电脑");
    EXPECT_EQ(readRepeating->startDate, repeating.startDate);
    EXPECT_EQ(readRepeating->endDate, repeating.endDate);
    EXPECT_EQ(readRepeating->alarmOffsets, (std::vector<double> { -60, -3600 }));
    ASSERT_TRUE(readRepeating->recurrenceRule);
    EXPECT_EQ(*readRepeating->recurrenceRule, weekly({ 2, 4 }));
    // Removing a single date keeps the series and records the start of that occurrence as an
    // exception.
    EXPECT_EQ(readRepeating->exceptionDates, (std::vector<double> { at(2023, 11, 15, 8, 30) }));

    const auto readSingle = store.eventWithIdentifier(single.eventIdentifier);
    ASSERT_TRUE(readSingle);
    EXPECT_TRUE(readSingle->allDay);
    EXPECT_FALSE(readSingle->hasRecurrenceRules());
    EXPECT_TRUE(readSingle->alarmOffsets.empty());
    EXPECT_EQ(readSingle->calendarIdentifier, otherCalendar);
}

// Four rules are expanded over the same three weeks and once more over a week in March 2026. That
// week holds 3 March, 840 days or 120 steps of seven after the daily series began, and 5 March,
// 840 days or 60 fortnights after the two-week series began.
TEST_F(EventStoreTest, RangeQueriesFollowTheRuleTheIntervalAndTheExceptions)
{
    EventStore store;
    // 2023-11-14 is a Tuesday.
    Event mondayWednesday = event("MW", at(2023, 11, 14, 8, 30), at(2023, 11, 14, 9, 30), weekly({ 2, 4 }));
    // Every seven days from a Tuesday: 14, 21 and 28 November. The next one, at 20:00 on 5
    // December, falls after the queried range.
    Event everySeventhDay = event("D7", at(2023, 11, 14, 20, 0), at(2023, 11, 14, 21, 0),
                                  RecurrenceRule { RecurrenceRule::Frequency::Daily, 7, {} });
    // 16 November is a Thursday, day 5. With an interval of two weeks the 23rd is skipped and the
    // 30th is next.
    Event everyOtherWeek = event("W2", at(2023, 11, 16, 10, 0), at(2023, 11, 16, 11, 0), weekly({ 5 }, 2));
    // Starts three years before the range, so the query must reach back to old series.
    Event yearly = event("Y", at(2020, 11, 20, 12, 0), at(2020, 11, 20, 13, 0),
                         RecurrenceRule { RecurrenceRule::Frequency::Yearly, 1, {} });
    // Pointers are used so that the saves fill in the identifiers of the named events and not of
    // copies.
    for (Event* each : { &mondayWednesday, &everySeventhDay, &everyOtherWeek, &yearly })
        ASSERT_TRUE(store.saveEvent(*each, EventSpan::ThisEvent));
    Event cancelled = mondayWednesday;
    cancelled.startDate = at(2023, 11, 22, 8, 30);
    ASSERT_TRUE(store.removeEvent(cancelled, EventSpan::ThisEvent));
    // A date that is already an exception is no longer an occurrence, so the second removal is
    // refused.
    EXPECT_FALSE(store.removeEvent(cancelled, EventSpan::ThisEvent)) << "already removed";
    Event notAnOccurrence = mondayWednesday;
    // 21 November is a Tuesday. The series began on a Tuesday, but the rule itself yields Mondays
    // and Wednesdays.
    notAnOccurrence.startDate = at(2023, 11, 21, 8, 30);
    EXPECT_FALSE(store.removeEvent(notAnOccurrence, EventSpan::ThisEvent));

    const auto titled = [&](const std::string& title) {
        std::vector<double> out;
        for (const Event& each : store.eventsMatching(at(2023, 11, 13), at(2023, 12, 5), {}))
            if (each.title == title) {
                // An occurrence keeps the length of the original event, here one hour for all four
                // series.
                EXPECT_EQ(each.endDate - each.startDate, 3600) << title;
                EXPECT_EQ(each.eventIdentifier.empty(), false);
                out.push_back(each.startDate);
            }
        return out;
    };
    EXPECT_EQ(titled("MW"), (std::vector<double> { at(2023, 11, 14, 8, 30), at(2023, 11, 15, 8, 30),
                                                   at(2023, 11, 20, 8, 30), at(2023, 11, 27, 8, 30),
                                                   at(2023, 11, 29, 8, 30), at(2023, 12, 4, 8, 30) }))
        << "the start is always an occurrence; 22 November was removed";
    EXPECT_EQ(titled("D7"), (std::vector<double> { at(2023, 11, 14, 20, 0), at(2023, 11, 21, 20, 0),
                                                   at(2023, 11, 28, 20, 0) }));
    EXPECT_EQ(titled("W2"), (std::vector<double> { at(2023, 11, 16, 10, 0), at(2023, 11, 30, 10, 0) }));
    EXPECT_EQ(titled("Y"), (std::vector<double> { at(2023, 11, 20, 12, 0) }));

    // Far from the start, the rule still lands on its days.
    EXPECT_EQ(starts(store.eventsMatching(at(2026, 3, 1), at(2026, 3, 8), {})),
              (std::vector<double> { at(2026, 3, 2, 8, 30), at(2026, 3, 3, 20, 0), at(2026, 3, 4, 8, 30),
                                    at(2026, 3, 5, 10, 0) }));
}

// The range is half open: an occurrence counts if it starts before the range ends and ends after
// the range starts. An event without length counts when it lies exactly on the start of the range.
TEST_F(EventStoreTest, AnOccurrenceIsListedWhereItOverlapsTheRange)
{
    EventStore store;
    // Begins on Monday the 20th at 22:00 and ends on Tuesday at 02:00, repeating on Mondays, so it
    // crosses midnight every week.
    Event twoDays = event("跨天", at(2023, 11, 20, 22, 0), at(2023, 11, 21, 2, 0), weekly({ 2 }));
    Event instant = event("瞬间", at(2023, 11, 22, 0, 0), at(2023, 11, 22, 0, 0));
    ASSERT_TRUE(store.saveEvent(twoDays, EventSpan::ThisEvent));
    ASSERT_TRUE(store.saveEvent(instant, EventSpan::ThisEvent));

    struct Case {
        double start, end;
        std::vector<std::string> titles;
    };
    // The first two rows find the same occurrence from both sides of midnight: it starts in the
    // first range and runs until 02:00 in the second.
    const Case cases[] = {
        { at(2023, 11, 20), at(2023, 11, 21), { "跨天" } },
        { at(2023, 11, 21), at(2023, 11, 22), { "跨天" } },
        { at(2023, 11, 21, 2, 0), at(2023, 11, 22), {} },        // ends as the range starts
        { at(2023, 11, 22), at(2023, 11, 23), { "瞬间" } },      // an instant at the range's start
        { at(2023, 11, 21, 3, 0), at(2023, 11, 22), {} },         // an instant at the range's end
        { at(2023, 11, 28), at(2023, 11, 29), { "跨天" } },       // the next week's occurrence spills over
    };
    for (const Case& each : cases) {
        std::vector<std::string> titles;
        for (const Event& found : store.eventsMatching(each.start, each.end, {}))
            titles.push_back(found.title);
        EXPECT_EQ(titles, each.titles) << each.start;
    }
    const auto spill = store.eventsMatching(at(2023, 11, 28), at(2023, 11, 29), {});
    ASSERT_EQ(spill.size(), 1u);
    // The times are those of the whole occurrence and are not cut to the queried range, so the
    // start lies on the evening before.
    EXPECT_EQ(spill[0].startDate, at(2023, 11, 27, 22, 0));
    EXPECT_EQ(spill[0].endDate, at(2023, 11, 28, 2, 0));
}

TEST_F(EventStoreTest, QueriesCoverOnlyTheGivenCalendars)
{
    EventStore store;
    const auto work = store.addCalendar("工作");
    ASSERT_TRUE(work);
    // No calendar is set, so saving puts this event into the default one.
    Event personal = event("私事", at(2023, 11, 20, 9, 0), at(2023, 11, 20, 10, 0));
    Event office = event("公事", at(2023, 11, 20, 11, 0), at(2023, 11, 20, 12, 0));
    office.calendarIdentifier = work->calendarIdentifier;
    ASSERT_TRUE(store.saveEvent(personal, EventSpan::ThisEvent));
    ASSERT_TRUE(store.saveEvent(office, EventSpan::ThisEvent));

    const auto titles = [&](const std::vector<std::string>& calendars) {
        std::vector<std::string> out;
        for (const Event& each : store.eventsMatching(at(2023, 11, 20), at(2023, 11, 21), calendars))
            out.push_back(each.title);
        return out;
    };
    EXPECT_EQ(titles({ work->calendarIdentifier }), std::vector<std::string> { "公事" });
    EXPECT_EQ(titles({ store.defaultCalendarForNewEvents().calendarIdentifier }), std::vector<std::string> { "私事" });
    std::vector<std::string> all;
    for (const auto& calendar : store.calendars())
        all.push_back(calendar.calendarIdentifier);
    EXPECT_EQ(titles(all), (std::vector<std::string> { "私事", "公事" }));
    // An empty list places no limit on the calendars and gives the same result as naming them all.
    EXPECT_EQ(titles({}), (std::vector<std::string> { "私事", "公事" }));
}

TEST_F(EventStoreTest, RemovingFromTheFirstOccurrenceRemovesTheWholeEvent)
{
    EventStore store;
    Event series = event("每天", at(2023, 11, 14, 8, 0), at(2023, 11, 14, 9, 0),
                         RecurrenceRule { RecurrenceRule::Frequency::Daily, 1, {} });
    Event single = event("一次", at(2023, 11, 15, 8, 0), at(2023, 11, 15, 9, 0));
    ASSERT_TRUE(store.saveEvent(series, EventSpan::ThisEvent));
    ASSERT_TRUE(store.saveEvent(single, EventSpan::ThisEvent));

    // The third day of the series, a valid occurrence but not the first.
    Event later = series;
    later.startDate = at(2023, 11, 16, 8, 0);
    EXPECT_FALSE(store.removeEvent(later, EventSpan::FutureEvents)) << "only whole series are removed";
    // Looking the event up returns it with its original start, which makes it the first occurrence
    // and lets this span remove the series.
    EXPECT_TRUE(store.removeEvent(*store.eventWithIdentifier(series.eventIdentifier), EventSpan::FutureEvents));
    EXPECT_TRUE(store.removeEvent(single, EventSpan::ThisEvent)) << "a single event goes with this span too";
    EXPECT_FALSE(store.eventWithIdentifier(series.eventIdentifier));
    EXPECT_FALSE(store.eventWithIdentifier(single.eventIdentifier));
    EXPECT_TRUE(store.eventsMatching(at(2023, 11, 1), at(2023, 12, 31), {}).empty());

    Event unknown;
    unknown.eventIdentifier = "no-such-event";
    // An unknown identifier and an empty one both simply return false.
    EXPECT_FALSE(store.removeEvent(unknown, EventSpan::FutureEvents));
    EXPECT_FALSE(store.removeEvent(Event {}, EventSpan::FutureEvents));
    EXPECT_FALSE(store.eventWithIdentifier(""));
}

// A refused or failed save must leave no trace: nothing in the file and no identifier in the
// event, so the caller can correct it and save again.
TEST_F(EventStoreTest, RefusesInvalidEventsAndAFailingSaveStoresNothing)
{
    EventStore store;
    // Ends an hour before it starts.
    Event backwards = event("倒", at(2023, 11, 14, 9, 0), at(2023, 11, 14, 8, 0));
    Event noCalendar = event("无", at(2023, 11, 14, 8, 0), at(2023, 11, 14, 9, 0));
    noCalendar.calendarIdentifier = "nowhere";
    // Day 8 is outside the range 1 to 7.
    Event badRule = event("规", at(2023, 11, 14, 8, 0), at(2023, 11, 14, 9, 0), weekly({ 8 }));
    std::string error;
    for (Event* each : { &backwards, &noCalendar, &badRule }) {
        // Without this, the message for the previous event would satisfy the check for this one.
        error.clear();
        EXPECT_FALSE(store.saveEvent(*each, EventSpan::ThisEvent, &error)) << each->title;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(each->eventIdentifier.empty());
    }

    Event good = event("好", at(2023, 11, 14, 8, 0), at(2023, 11, 14, 9, 0));
    // The event itself is valid, so the failure can come only from the hook.
    store.failNextSave();
    EXPECT_FALSE(store.saveEvent(good, EventSpan::ThisEvent, &error));
    EXPECT_TRUE(good.eventIdentifier.empty());
    EXPECT_TRUE(store.eventsMatching(at(2023, 11, 1), at(2023, 12, 1), {}).empty());
    // The same object is saved again without changes, which works because the failed attempt left
    // it untouched.
    EXPECT_TRUE(store.saveEvent(good, EventSpan::ThisEvent)) << "only the next save fails";
    EXPECT_EQ(store.eventsMatching(at(2023, 11, 1), at(2023, 12, 1), {}).size(), 1u);
}

// The text form follows the iCalendar recurrence rule, limited to daily, weekly and yearly with an
// interval and, for weekly rules, days.
TEST_F(EventStoreTest, RuleTextRoundTrips)
{
    const RecurrenceRule rules[] = { { RecurrenceRule::Frequency::Daily, 7, {} },
                                     { RecurrenceRule::Frequency::Weekly, 1, { 2, 3, 4, 5, 6 } },
                                     { RecurrenceRule::Frequency::Weekly, 2, { 1, 7 } },
                                     { RecurrenceRule::Frequency::Yearly, 1, {} } };
    // Parsing gives an optional, so a text that cannot be read compares unequal and fails here.
    for (const RecurrenceRule& rule : rules)
        EXPECT_EQ(RecurrenceRule::fromRRuleText(rule.rruleText()), rule) << rule.rruleText();
    // A round trip alone would accept any consistent spelling, so one text is also compared word
    // for word. Days 2 to 6 become MO to FR.
    EXPECT_EQ(rules[1].rruleText(), "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR");
    // Parts that are not supported make the whole text invalid instead of being ignored. The list
    // covers an unknown frequency, a zero interval, days on a daily rule, an unknown day, a count
    // and a missing frequency.
    for (const char* text : { "", "FREQ=MONTHLY;INTERVAL=1", "FREQ=DAILY;INTERVAL=0", "FREQ=DAILY;BYDAY=MO",
                              "FREQ=WEEKLY;BYDAY=XX", "FREQ=DAILY;COUNT=3", "INTERVAL=2" })
        EXPECT_FALSE(RecurrenceRule::fromRRuleText(text)) << text;
}

TEST_F(EventStoreTest, AWeeklyEventKeepsItsWallClockTimeAcrossDaylightSaving)
{
    // Replaces the fixture's zone for this test, as Shanghai has no clock change to cross. Dates
    // built below are New York times.
    test::PinnedTimeZone newYork("America/New_York");
    EventStore store;
    // Monday 30 October 2023, a week before clocks went back.
    Event weekly = event("站会", at(2023, 10, 30, 9, 0), at(2023, 10, 30, 9, 15), this->weekly({ 2 }));
    ASSERT_TRUE(store.saveEvent(weekly, EventSpan::ThisEvent));
    // The night of 5 November has an extra hour, so the two meetings lie 608400 seconds apart and
    // not 604800. Adding a fixed week of seconds would give 8:00 instead of 9:00.
    EXPECT_EQ(starts(store.eventsMatching(at(2023, 11, 6), at(2023, 11, 7), {})),
              std::vector<double> { at(2023, 11, 6, 9, 0) });
}

TEST_F(EventStoreTest, AccessComesFromTheDevicesSettingsAndAnswersOnAWorker)
{
    EXPECT_EQ(EventStore::authorizationStatus(), EventAuthorization::Authorized) << "nothing set";
    EventStore store;

    // The defaults are the opposite of a granted answer on a worker, so a callback that did not
    // run cannot pass for one.
    struct Answer {
        bool granted { false };
        bool onMainThread { true };
    };
    const auto ask = [&] {
        Answer answer;
        platform::Semaphore answered;
        // The callback writes into locals of this function by reference, so the function has to
        // wait for the signal before it returns.
        store.requestAccessToEvents([&](bool granted) {
            answer.granted = granted;
            answer.onMainThread = platform::RunLoop::isMainThread();
            answered.signal();
        });
        // The main thread waits without running its loop, as the bridge does.
        EXPECT_TRUE(answered.waitFor(10));
        return answer;
    };

    Answer answer = ask();
    EXPECT_TRUE(answer.granted);
    EXPECT_FALSE(answer.onMainThread);

    // With a decided status the request is answered from that setting, without the simulated
    // prompt.
    EventStore::setAuthorizationStatus(EventAuthorization::Denied);
    EXPECT_FALSE(ask().granted);

    // An undecided status sends the request to the prompt, whose answer is preset on the next
    // line.
    EventStore::setAuthorizationStatus(EventAuthorization::NotDetermined);
    EventStore::setPromptAnswer(false);
    answer = ask();
    EXPECT_FALSE(answer.granted);
    EXPECT_FALSE(answer.onMainThread);
    EXPECT_EQ(EventStore::authorizationStatus(), EventAuthorization::Denied) << "the answer is remembered";

    // The refusal above was stored as Denied, so the status must be put back before the prompt is
    // consulted again.
    EventStore::setAuthorizationStatus(EventAuthorization::NotDetermined);
    EventStore::setPromptAnswer(true);
    EXPECT_TRUE(ask().granted);
    EXPECT_EQ(EventStore::authorizationStatus(), EventAuthorization::Authorized);
}

// One thread removes events while another keeps querying the same store. Each query must see a
// consistent state, with a count that does not rise.
TEST_F(EventStoreTest, AClearFromAWorkerWhileTheMainThreadQueries)
{
    EventStore store;
    std::vector<Event> saved;
    for (int i = 0; i < 120; ++i) {
        // The events are spread over the seven days from the 14th to the 20th. Every third one, 40
        // in all, repeats on Mondays and Wednesdays, so both kinds are queried and removed.
        Event each = event("事" + std::to_string(i), at(2023, 11, 14 + i % 7, 8, 0), at(2023, 11, 14 + i % 7, 9, 0),
                           i % 3 ? std::nullopt : std::optional(weekly({ 2, 4 })));
        ASSERT_TRUE(store.saveEvent(each, EventSpan::ThisEvent));
        // Copied after the save, so the copy has the identifier that the worker needs for the
        // removal.
        saved.push_back(each);
    }
    // Both values are shared between the threads, hence atomic.
    std::atomic<int> removed { 0 };
    std::atomic<bool> done { false };
    std::thread worker([&] {
        for (const Event& each : saved)
            if (store.removeEvent(each, EventSpan::FutureEvents))
                ++removed;
        done = true;
    });
    // A generous first limit of 1200. Within the queried week an event has at most three
    // occurrences: its start, Wednesday the 15th and Monday the 20th.
    std::size_t lastCount = saved.size() * 10;
    while (!done) {
        const std::size_t count = store.eventsMatching(at(2023, 11, 14), at(2023, 11, 21), {}).size();
        EXPECT_LE(count, lastCount) << "events only go away";
        lastCount = count;
    }
    // The worker uses the store and the list by reference, so it must end before they are
    // destroyed and before the count is checked.
    worker.join();
    // The copies still have their original starts, so this span removes repeating and single
    // events alike.
    EXPECT_EQ(removed, 120);
    EXPECT_TRUE(store.eventsMatching(at(2023, 11, 1), at(2024, 1, 1), {}).empty());
}

TEST_F(EventStoreTest, ANewDeviceRootIsANewPhone)
{
    {
        // The first phone's store is closed before the root changes.
        EventStore store;
        Event each = event("旧手机", at(2023, 11, 14, 8, 0), at(2023, 11, 14, 9, 0));
        ASSERT_TRUE(store.saveEvent(each, EventSpan::ThisEvent));
    }
    test::TempDir other;
    ASSERT_TRUE(platform::DeviceRoot::configure(other.path() + "/device"));
    // The path comes from the root in force when the store is created, so this one opens a new
    // file with a default calendar of its own.
    EventStore store;
    EXPECT_EQ(store.path(), other.path() + "/device/Library/Calendar/Calendar.sqlite");
    EXPECT_TRUE(store.eventsMatching(at(2023, 11, 1), at(2023, 12, 1), {}).empty());
    EXPECT_EQ(store.calendars().size(), 1u);
}

} // namespace
