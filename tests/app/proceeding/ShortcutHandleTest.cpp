/*
 * Checks the shortcut handle's calendar saves, deletes, week searches, name label frames and
 * reminder template lookups against the platform layer's event store, text measurement and bundle
 * files. A typical calendar test pins the clock, saves through the save() helper and reads the
 * stored event or its occurrences back from the shared store. Handle, store and console are shared
 * by the whole process, so the fixture drops or clears them around each test. The clock must be
 * set before a save whose dates depend on today. The label and template tests use fixtures derived
 * from the calendar one.
 */
#include "app/proceeding/ShortcutHandle.h"

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/Utility.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using platform::Event;
using platform::EventAuthorization;
using platform::EventStore;
using platform::RecurrenceRule;
using Frequency = platform::RecurrenceRule::Frequency;

namespace {

// Base fixture for all tests here. It pins the time zone for the life of the test object and
// leaves no alert, shared handle or store behind for the next test.
class ShortcutHandleTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        // Pressing answers false once no alert is up, so this also closes alerts left by a test
        // that stopped at a failed assertion.
        while (ui::ScreenDriver::pressAlertButton(0)) { }
        reset();
    }

    // Runs before and after each test. The next call to shareShortcutHandle() or shareStore() then
    // makes a new object, and console() finds only lines the current test caused.
    static void reset()
    {
        ShortcutHandle::attemptDealloc();
        ShortcutHandle::storeAttDealloc();
        ConsoleBuffer::shareSingleton().clearConsole();
    }

    // Local wall-clock time in the pinned zone.
    static double at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
    {
        // The date must exist in the calendar, because the result is dereferenced without a check.
        // Answers seconds, so adding 3600 to it means one hour later.
        return *platform::text::secondsOf({ year, month, day, 0, hour, minute, second });
    }

    // Replaces the main loop's notion of now. Saves that move their dates to today and week
    // searches that start from now both depend on it, so it comes first in such tests.
    static void setNow(double date) { platform::RunLoop::main().useVirtualClock(date); }

    // The reference lives only as long as the shared handle does. Call this again after
    // attemptDealloc() instead of keeping the reference.
    static ShortcutHandle& handle() { return *ShortcutHandle::shareShortcutHandle(); }

    // Shortens the long save call for the tests. Answers the new event's identifier, or the empty
    // text when nothing was stored. `days` counts from Sunday as 1, and `time` is the text that
    // selects an alarm or, for a reminder without repeat, an interval in days.
    static std::string save(const std::string& repeat, double start, double end, const std::string& time = "",
                            const std::vector<int>& days = {}, const std::string& title = "提醒")
    {
        return handle().addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
            title, std::nullopt, start, end, false, "备注", repeat, days, time);
    }

    static std::vector<double> occurrences(const std::string& identifier, double from, double to)
    {
        // The search answers one entry per occurrence, and all occurrences of a series share its
        // identifier. Filtering by it gives the start dates of that series alone.
        std::vector<double> out;
        for (const Event& each : ShortcutHandle::shareStore()->eventsMatching(from, to, {}))
            if (each.eventIdentifier == identifier)
                out.push_back(each.startDate);
        return out;
    }

    // Sunday is 1 and Saturday 7, the numbering the recurrence rules use too, so the two can be
    // compared directly.
    static int weekday(double date) { return platform::text::calendarDateOf(date)->weekday; }

    // Runs the loop so that lines logged on other threads reach the console.
    static const std::string& console()
    {
        platform::RunLoop::main().poll();
        return ConsoleBuffer::shareSingleton().text();
    }

    // Set while the fixture is constructed, hence before SetUp and before any at() in a test body.
    // The zone had no clock change in 2023, so every local day in these tests has 24 hours.
    test::ScopedEnv m_zone { "TZ", "Asia/Shanghai" };
};

// --- the event save --------------------------------------------------------

TEST_F(ShortcutHandleTest, ChosenDaysSavedOnATuesdayStartTodayAndSkipTheTuesday)
{
    // With chosen days the save moves the start to today and then takes today's occurrence out
    // again if today is not chosen. Tuesday is 3 and the choice is { 2, 4 }, Monday and Wednesday,
    // so it has to go.
    setNow(at(2023, 11, 14, 10, 0)); // a Tuesday
    const std::string identifier = save("自定义", at(2023, 11, 11, 8, 30, 40), at(2023, 11, 11, 12, 0), "1", { 2, 4 });
    ASSERT_FALSE(identifier.empty());

    const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(identifier);
    ASSERT_TRUE(event);
    // The given 11 November 08:30:40 keeps only its hour and minute and takes today's date. The
    // given end at 12:00 is ignored: the end is one hour after the new start.
    EXPECT_EQ(event->startDate, at(2023, 11, 14, 8, 30, 0));
    EXPECT_EQ(event->endDate, at(2023, 11, 14, 9, 30, 0));
    EXPECT_EQ(event->recurrenceRule, (RecurrenceRule { Frequency::Weekly, 1, { 2, 4 } }));
    EXPECT_EQ(event->alarmOffsets, std::vector<double> { -60 });
    EXPECT_EQ(event->calendarIdentifier, ShortcutHandle::shareStore()->defaultCalendarForNewEvents().calendarIdentifier);

    // From 14 November up to 5 December the Mondays and Wednesdays are the 15th, 20th, 22nd, 27th
    // and 29th and 4 December, which makes six.
    const auto starts = occurrences(identifier, at(2023, 11, 14), at(2023, 12, 5));
    EXPECT_EQ(starts.size(), 6u);
    // Stops here when the list is empty, since front() on an empty vector is undefined.
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts.front(), at(2023, 11, 15, 8, 30)) << "no occurrence on the Tuesday";
    for (double start : starts) {
        EXPECT_TRUE(weekday(start) == 2 || weekday(start) == 4) << start;
        EXPECT_EQ(platform::text::calendarDateOf(start)->hour, 8);
    }
}

TEST_F(ShortcutHandleTest, WorkdaysSavedOnASaturdaySkipTheSaturdayAndAnswerTheSeries)
{
    // Saturday is 7 and the workday rule covers 2 to 6, so today's occurrence is removed as for
    // chosen days, though no day list is passed.
    setNow(at(2023, 11, 18, 9, 0)); // a Saturday
    const std::string identifier = save("工作日", at(2023, 11, 18, 7, 15), at(2023, 11, 18, 8, 0), "1");
    ASSERT_FALSE(identifier.empty());
    const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(identifier);
    ASSERT_TRUE(event);
    // Removing the Saturday must not lose the series: the answered identifier still has to find
    // the event that carries the rule.
    EXPECT_EQ(event->eventIdentifier, identifier);
    EXPECT_EQ(event->recurrenceRule, (RecurrenceRule { Frequency::Weekly, 1, { 2, 3, 4, 5, 6 } }));
    // One week from Saturday midnight. Monday the 20th to Friday the 24th remain, each at the
    // given 07:15.
    EXPECT_EQ(occurrences(identifier, at(2023, 11, 18), at(2023, 11, 25)),
              (std::vector<double> { at(2023, 11, 20, 7, 15), at(2023, 11, 21, 7, 15), at(2023, 11, 22, 7, 15),
                                     at(2023, 11, 23, 7, 15), at(2023, 11, 24, 7, 15) }));
}

TEST_F(ShortcutHandleTest, TheRepeatTextChoosesTheDatesTheRuleAndTheAlarm)
{
    setNow(at(2023, 11, 14, 10, 0));
    // Given dates lie on another day than today and the start has odd seconds, so a start moved to
    // today (14 November 15:45:00) cannot be mistaken for one that was kept (20 November
    // 15:45:30).
    const double givenStart = at(2023, 11, 20, 15, 45, 30);
    const double givenEnd = at(2023, 11, 20, 18, 0);
    const double todayStart = at(2023, 11, 14, 15, 45);
    // `today` tells whether the save moves the dates to the current day with a length of one hour
    // or keeps the given start and end. `rule` and `alarms` are what the stored event must carry.
    struct Case {
        const char* repeat;
        const char* time;
        bool today;
        std::optional<RecurrenceRule> rule;
        std::vector<double> alarms;
    };
    // The same time text means different things by repeat. "1" sets an alarm at offset -60.
    // Without repeat, "7" becomes a daily rule with interval 7 and no alarm, while zero, negative
    // numbers and words give neither. The texts that name a number of times a day move to today
    // but get no rule. A repeat text that is not recognised, here the monthly one, acts like a
    // single event.
    const Case cases[] = {
        { "每天", "", true, RecurrenceRule { Frequency::Daily, 1, {} }, {} },
        { "每天", "1", true, RecurrenceRule { Frequency::Daily, 1, {} }, { -60 } },
        { "每年", "0", false, RecurrenceRule { Frequency::Yearly, 1, {} }, {} },
        { "不重复", "", false, std::nullopt, {} },
        { "不重复", "1", false, std::nullopt, { -60 } },
        { "不重复", "7", false, RecurrenceRule { Frequency::Daily, 7, {} }, {} },
        { "不重复", "一周", false, std::nullopt, {} },
        { "不重复", "三天", false, std::nullopt, {} },
        { "不重复", "0", false, std::nullopt, {} },
        { "不重复", "-3", false, std::nullopt, {} },
        { "不重复", "天", false, std::nullopt, {} },
        { "1次/天", "", true, std::nullopt, {} },
        { "2次/天", "", true, std::nullopt, {} },
        { "2次/天", "1", true, std::nullopt, { -60 } },
        { "3次/天", "0", true, std::nullopt, {} },
        { "每月", "", false, std::nullopt, {} },
    };
    // Events of earlier rows stay in the store. They do no harm, as each row looks up its own
    // identifier.
    for (const Case& each : cases) {
        const std::string label = std::string(each.repeat) + " / \"" + each.time + "\"";
        const std::string identifier = save(each.repeat, givenStart, givenEnd, each.time);
        ASSERT_FALSE(identifier.empty()) << label;
        const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(identifier);
        ASSERT_TRUE(event) << label;
        EXPECT_EQ(event->startDate, each.today ? todayStart : givenStart) << label;
        // For a moved event the end is worked out from the new start, 15:45 plus 3600 seconds, and
        // the given 18:00 plays no part.
        EXPECT_EQ(event->endDate, each.today ? todayStart + 3600 : givenEnd) << label;
        EXPECT_EQ(event->recurrenceRule, each.rule) << label;
        EXPECT_EQ(event->alarmOffsets, each.alarms) << label;
        EXPECT_EQ(event->title, "提醒");
        EXPECT_EQ(event->notes, "备注");
        EXPECT_EQ(event->location, "");
    }
    // Left by the row with time "7": the text read and the interval taken from it are logged.
    EXPECT_NE(console().find("time:7 interval:7"), std::string::npos);
}

TEST_F(ShortcutHandleTest, AnUndeterminedPromptIsAnsweredOnAWorkerWhileTheCallerWaits)
{
    // Both settings belong to the event store class, not to one store, and must be in place before
    // the save asks for access.
    EventStore::setAuthorizationStatus(EventAuthorization::NotDetermined);
    EventStore::setPromptAnswer(true);
    // The main thread blocks inside the save without running its loop: it
    // returns only because the answer comes from another thread.
    const std::string identifier = save("不重复", at(2023, 11, 20, 9, 0), at(2023, 11, 20, 10, 0));
    EXPECT_FALSE(identifier.empty());
    // The 1 is the granted answer. console() runs the loop first, so the worker's line has arrived
    // by the time the text is searched.
    EXPECT_NE(console().find("BLOCK CALLED!!! 1"), std::string::npos);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(EventStore::authorizationStatus(), EventAuthorization::Authorized);
}

TEST_F(ShortcutHandleTest, RefusedAccessShowsTheAlertOnEverySaveAndStoresNothing)
{
    // Only the first attempt starts undetermined. The refusal turns the status to denied, so the
    // second attempt checks that a remembered refusal shows the alert again.
    EventStore::setAuthorizationStatus(EventAuthorization::NotDetermined);
    EventStore::setPromptAnswer(false);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(save("每天", at(2023, 11, 20, 9, 0), at(2023, 11, 20, 10, 0), "1"), "") << attempt;
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        // Must stop the test here, because the next lines read through the pointer.
        ASSERT_NE(alert, nullptr) << attempt;
        EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
        EXPECT_EQ(alert->message(), "您未授权Corvela访问您的日历，请到设置-隐私中进行设置");
        EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(),
                  std::vector<std::string> { platform::Bundle::localizedString("CVOK") });
        // Closes the alert, so that the one found in the second attempt can only come from that
        // attempt.
        EXPECT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    }
    EXPECT_NE(console().find("BLOCK CALLED!!! 0"), std::string::npos);
    EXPECT_EQ(EventStore::authorizationStatus(), EventAuthorization::Denied);
    EXPECT_TRUE(ShortcutHandle::shareStore()->eventsMatching(at(2000, 1, 1), at(2100, 1, 1), {}).empty());
}

TEST_F(ShortcutHandleTest, AFailingSaveAnswersTheEmptyText)
{
    // Armed on the shared store, the same object the save goes through, and meant for one save
    // only.
    ShortcutHandle::shareStore()->failNextSave();
    EXPECT_EQ(save("不重复", at(2023, 11, 20, 9, 0), at(2023, 11, 20, 10, 0)), "");
    EXPECT_TRUE(ShortcutHandle::shareStore()->eventsMatching(at(2000, 1, 1), at(2100, 1, 1), {}).empty());
    // A failing save and a refused access both answer the empty text. Only the refusal is shown to
    // the user.
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(ShortcutHandleTest, ResetsAndWeekdayChecks)
{
    // One second before midnight, so a day worked out a little late or in another zone would show
    // up as a wrong date.
    setNow(at(2023, 11, 14, 23, 59, 59));
    // The day comes from now and the hour and minute from the argument: 29 February 2020 06:05:59
    // becomes 14 November 2023 06:05:00.
    EXPECT_EQ(handle().resetStartDate(at(2020, 2, 29, 6, 5, 59)), at(2023, 11, 14, 6, 5));
    // Expects a start that was already reset and answers one hour after it, 06:05 to 07:05.
    EXPECT_EQ(handle().resetEndDate(at(2023, 11, 14, 6, 5)), at(2023, 11, 14, 7, 5));
    // True means that the date's weekday is not among the chosen ones, so its occurrence has to be
    // deleted. The 14th is a Tuesday, 3: { 1, 3 } holds it, while { 2, 4 } and the empty list do
    // not.
    EXPECT_FALSE(handle().ifDelTodayEventDay({ 1, 3 }, at(2023, 11, 14, 12, 0))) << "Tuesday is chosen";
    EXPECT_TRUE(handle().ifDelTodayEventDay({ 2, 4 }, at(2023, 11, 14, 12, 0)));
    EXPECT_TRUE(handle().ifDelTodayEventDay({}, at(2023, 11, 14, 12, 0)));
    EXPECT_FALSE(handle().ifDelTodayEventDay({ 1 }, at(2023, 11, 19, 0, 0))) << "Sunday is 1";
}

// --- deleting, the store's life ------------------------------------------

TEST_F(ShortcutHandleTest, DeleteEventRemovesTheWholeSeriesAndIgnoresUnknownIdentifiers)
{
    setNow(at(2023, 11, 14, 10, 0));
    // Starts today at 09:00 although it is already 10:00, so the 14th counts as an occurrence
    // below.
    const std::string series = save("每天", at(2023, 11, 14, 9, 0), at(2023, 11, 14, 10, 0));
    const std::string other = save("不重复", at(2023, 11, 16, 9, 0), at(2023, 11, 16, 10, 0));
    handle().deleteEvent("");
    handle().deleteEvent("no-such-event");
    // Neither call changed anything: seven daily occurrences from the 14th to the 20th and the
    // single event on the 16th make eight.
    EXPECT_EQ(ShortcutHandle::shareStore()->eventsMatching(at(2023, 11, 14), at(2023, 11, 21), {}).size(), 8u);

    handle().deleteEvent(series);
    // Searches a whole year, so a delete that took only one occurrence, or only the past ones,
    // would leave more than one entry.
    const auto left = ShortcutHandle::shareStore()->eventsMatching(at(2023, 11, 1), at(2024, 11, 1), {});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].eventIdentifier, other);
    EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(series));
}

TEST_F(ShortcutHandleTest, TheStoreAndTheHandleAreMadeOnceWhicheverThreadAsksFirst)
{
    std::shared_ptr<EventStore> fromWorker;
    std::shared_ptr<ShortcutHandle> handleFromWorker;
    std::thread worker([&] {
        fromWorker = ShortcutHandle::shareStore();
        handleFromWorker = ShortcutHandle::shareShortcutHandle();
    });
    const auto fromMain = ShortcutHandle::shareStore();
    const auto handleFromMain = ShortcutHandle::shareShortcutHandle();
    // The worker writes both pointers, so they may be compared only after the join.
    worker.join();
    EXPECT_EQ(fromWorker, fromMain);
    EXPECT_EQ(handleFromWorker, handleFromMain);
    EXPECT_EQ(ShortcutHandle::shareStore(), fromMain);
}

TEST_F(ShortcutHandleTest, TheCalendarOutlivesTheStoreAndClearingTheApplicationData)
{
    const std::string identifier = save("每年", at(2023, 11, 20, 9, 0), at(2023, 11, 20, 10, 0), "1");
    const std::string path = ShortcutHandle::shareStore()->path();
    // Store and handle go first, so nothing in memory can answer for the file afterwards. Clearing
    // the application data must then leave the calendar file in place.
    ShortcutHandle::storeAttDealloc();
    ShortcutHandle::attemptDealloc();
    Utility::clearAppData();
    EXPECT_TRUE(std::filesystem::exists(path));
    // Only the owner may read and write the calendar. The mask drops the bits outside the usual
    // nine, such as the sticky bit.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // This makes a new store, which can know the event and its alarm only from the file.
    const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(identifier);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->alarmOffsets, std::vector<double> { -60 });
}

TEST_F(ShortcutHandleTest, AClearFromAWorkerWhileTheMainThreadListsWeeks)
{
    setNow(at(2023, 11, 15, 10, 0));
    std::vector<std::string> identifiers;
    // Odd rows become daily series from today on, and even rows single events on the 16th to the
    // 20th. Both weeks searched below therefore hold events at first.
    for (int i = 0; i < 60; ++i)
        identifiers.push_back(save(i % 2 ? "每天" : "不重复", at(2023, 11, 16 + i % 5, 9, 0), at(2023, 11, 16 + i % 5, 10, 0)));
    // Set as the worker's last step. The loop below does not end before that, so the captured
    // locals outlive the worker's use of them.
    std::atomic<bool> done { false };
    platform::RunLoop::main().runOnWorker([&] {
        for (const std::string& identifier : identifiers)
            ShortcutHandle::shareShortcutHandle()->deleteEvent(identifier);
        done = true;
    });
    // The lists are dropped on purpose: what matters is that searching while another thread
    // deletes neither fails nor blocks. The main loop does not run here, so no delete may wait for
    // it.
    while (!done)
        handle().getEventsForWeek(2);
    EXPECT_TRUE(handle().getEventsForWeek(1).empty());
    EXPECT_TRUE(handle().getEventsForWeek(2).empty());
}

// --- the events of a week ----------------------------------------------------

TEST_F(ShortcutHandleTest, EachWeekOffsetSearchesItsRangeOverAllCalendars)
{
    const double now = at(2023, 11, 15, 10, 0); // a Wednesday
    setNow(now);
    struct Case {
        int offset;
        double start, end;
    };
    // Weeks begin on Sunday at midnight. Offset 1 runs from now to the coming Sunday and -1 from
    // the last Sunday to now; the others are whole weeks further out, so the eight ranges join
    // without gaps from 22 October to 10 December.
    const Case cases[] = {
        { 1, now, at(2023, 11, 19) },
        { 2, at(2023, 11, 19), at(2023, 11, 26) },
        { 3, at(2023, 11, 26), at(2023, 12, 3) },
        { 4, at(2023, 12, 3), at(2023, 12, 10) },
        { -1, at(2023, 11, 12), now },
        { -2, at(2023, 11, 5), at(2023, 11, 12) },
        { -3, at(2023, 10, 29), at(2023, 11, 5) },
        { -4, at(2023, 10, 22), at(2023, 10, 29) },
    };
    // Alternate calendars, so that every calendar is searched.
    auto store = ShortcutHandle::shareStore();
    const std::string second = store->addCalendar("工作")->calendarIdentifier;
    int count = 0;
    // Gives every second event the added calendar and leaves the calendar empty on the rest.
    // Returns nothing, which ASSERT_TRUE requires of its enclosing function.
    const auto add = [&](const std::string& title, double start, double end) {
        Event event;
        event.title = title;
        event.startDate = start;
        event.endDate = end;
        event.calendarIdentifier = count++ % 2 ? second : "";
        ASSERT_TRUE(store->saveEvent(event, platform::EventSpan::ThisEvent));
    };
    // Four one-minute events probe each range: "first" and "last" lie inside, "before" ends
    // exactly at its start and "after" begins exactly at its end. Merely touching the range must
    // not count.
    for (const Case& each : cases) {
        const std::string name = std::to_string(each.offset);
        add(name + " first", each.start, each.start + 60);
        add(name + " last", each.end - 120, each.end - 60);
        add(name + " before", each.start - 60, each.start);
        add(name + " after", each.end, each.end + 60);
    }
    // Runs from 09:00 to 11:00, across the border between offsets -1 and 1.
    add("running", now - 3600, now + 3600);

    for (const Case& each : cases) {
        const std::string name = std::to_string(each.offset);
        std::set<std::string> found;
        // Events of neighbouring ranges fall into this one as well, so only the range's own titles
        // are compared. The match is tied to the beginning of the title, so "1 " does not pick up
        // "-1 first".
        for (const Event& event : handle().getEventsForWeek(each.offset))
            if (event.title.rfind(name + " ", 0) == 0 || event.title == "running")
                found.insert(event.title);
        std::set<std::string> expected { name + " first", name + " last" };
        if (each.offset == 1)
            expected.insert("running"); // coming weeks keep what is still running
        EXPECT_EQ(found, expected) << each.offset;
    }
    // Zero and offsets beyond four on either side name no week and answer an empty list.
    for (int offset : { 0, 5, -5 })
        EXPECT_TRUE(handle().getEventsForWeek(offset).empty()) << offset;
}

TEST_F(ShortcutHandleTest, TheCurrentPastWeekOnASundayIsTodayUpToNow)
{
    // On a Sunday the week has only just begun, so offset -1 covers 00:00 to 10:00. The event of
    // Saturday belongs to the week before, the running one ends after now and the later one has
    // not started.
    const double now = at(2023, 11, 19, 10, 0); // a Sunday
    setNow(now);
    save("不重复", at(2023, 11, 18, 23, 0), at(2023, 11, 18, 23, 59), "", {}, "yesterday");
    save("不重复", at(2023, 11, 19, 0, 0), at(2023, 11, 19, 0, 30), "", {}, "early");
    save("不重复", at(2023, 11, 19, 9, 0), at(2023, 11, 19, 11, 0), "", {}, "running");
    save("不重复", at(2023, 11, 19, 10, 30), at(2023, 11, 19, 10, 45), "", {}, "later");
    std::vector<std::string> titles;
    for (const Event& event : handle().getEventsForWeek(-1))
        titles.push_back(event.title);
    EXPECT_EQ(titles, std::vector<std::string> { "early" });
}

// --- name labels -------------------------------------------------------------

class NameLayoutTest : public ShortcutHandleTest {
protected:
    // Checks the frames against the row rule with the toolkit's measurement.
    static void expectRows(const std::vector<gfx::Rect>& frames, const std::vector<std::string>& names,
                           gfx::Point first, double constraint, int expectedRows)
    {
        // The loop indexes both lists by the same position, so the sizes have to agree first.
        ASSERT_EQ(frames.size(), names.size());
        // An empty rectangle at the first position stands in for a previous label. The first name
        // then lands exactly there without a gap.
        gfx::Rect previous { first.x, first.y, 0, 0 };
        int rows = names.empty() ? 0 : 1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const double width =
                gfx::TextLayout::measure(names[i], gfx::Font::system(14), { constraint, 2000 }).width;
            const double gap = i ? 2 : 0;
            // The test uses the bare text width, while the label is 20 wider. Passing 280 here
            // therefore means passing 300 on the screen. After a label at 85 with width 60, a text
            // of 28 gives 85 + 60 + 2 + 28 = 175 and stays in the row at 147.
            const bool breaks = 280 < previous.origin.x + previous.size.width + gap + width;
            const gfx::Rect& frame = frames[i];
            EXPECT_EQ(frame.size.width, width + 20) << names[i];
            EXPECT_EQ(frame.size.height, 37);
            if (breaks) {
                ++rows;
                EXPECT_EQ(frame.origin.x, first.x) << names[i];
                // A new row lies 37 + 3 = 40 below the last one, for example at 50 after a first
                // row at 10.
                EXPECT_EQ(frame.origin.y, previous.origin.y + previous.size.height + 3) << names[i];
            } else {
                EXPECT_EQ(frame.origin.x, previous.origin.x + previous.size.width + gap) << names[i];
                EXPECT_EQ(frame.origin.y, previous.origin.y) << names[i];
            }
            EXPECT_LE(frame.origin.x + frame.size.width, 300) << "stays on the screen: " << names[i];
            // Continues from the frame that was answered, not from the expected one, so a single
            // wrong label does not make every later one fail.
            previous = frame;
        }
        EXPECT_EQ(rows, expectedRows);
    }
};

TEST_F(NameLayoutTest, NamesFillRowsAndBreakWhereTheNextWouldPassTheEdge)
{
    const std::vector<std::string> names { "张三", "李四", "王小五", "欧阳明月", "赵六", "钱七", "孙八八", "Li Wei",
                                           "周九", "吴十" };
    // The two layouts follow the same row rule and differ in where they begin and in the width a
    // name is measured within.
    struct Layout {
        std::vector<gfx::Rect> (*lay)(const std::vector<std::string>&);
        gfx::Point first;
        double constraint;
    };
    for (const Layout& layout : { Layout { ShortcutHandle::getInviteRect, { 85, 10 }, 180 },
                                  Layout { ShortcutHandle::getRect, { 7, 5 }, 220 } }) {
        const auto frames = layout.lay(names);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0].origin.x, layout.first.x);
        EXPECT_EQ(frames[0].origin.y, layout.first.y);
        int rows = 1;
        // Adds one each time the vertical position changes from one label to the next.
        for (std::size_t i = 1; i < frames.size(); ++i)
            rows += frames[i].origin.y != frames[i - 1].origin.y;
        // With a single row the breaking branch of expectRows() would never run.
        EXPECT_GE(rows, 2) << "ten names do not fit one row";
        expectRows(frames, names, layout.first, layout.constraint, rows);
    }
}

TEST_F(NameLayoutTest, NoNamesNoFramesAndOneLongNameStaysOnTheFirstRow)
{
    EXPECT_TRUE(ShortcutHandle::getInviteRect({}).empty());
    EXPECT_TRUE(ShortcutHandle::getRect({}).empty());
    // Two hundred characters, far wider than either limit, so the measured width is held by the
    // limit. Padding adds 20 to it: at most 180 + 20 = 200 and 220 + 20 = 240.
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "很长的名字";
    const auto invite = ShortcutHandle::getInviteRect({ longName });
    ASSERT_EQ(invite.size(), 1u);
    EXPECT_EQ(invite[0].origin.x, 85);
    EXPECT_EQ(invite[0].origin.y, 10);
    EXPECT_LE(invite[0].size.width, 200) << "measured within 180 points";
    const auto chip = ShortcutHandle::getRect({ longName });
    ASSERT_EQ(chip.size(), 1u);
    EXPECT_EQ(chip[0].origin.x, 7);
    EXPECT_EQ(chip[0].origin.y, 5);
    EXPECT_LE(chip[0].size.width, 240) << "measured within 220 points";
}

// --- reminder templates ----------------------------------------------------

class TemplateTest : public ShortcutHandleTest {
protected:
    void useTemplates(const std::string& xml)
    {
        std::filesystem::create_directories(m_bundle.path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a lookup reads it. A second call in the same test replaces the old text.
        std::ofstream(m_bundle.file("ShortcutRemind.xml")) << xml;
        platform::DeviceRoot::setBundleDirectory(m_bundle.path());
    }

    test::TempDir m_bundle;
};

TEST_F(TemplateTest, ItemsUnderGroupsAndDirectlyUnderTheRootAnswerTheirAttributes)
{
    // The same items in two shapes, so one set of expectations holds for both. One title contains
    // an apostrophe, and one item has no analytics key.
    const std::pair<const char*, std::string> layouts[] = {
        { "grouped",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
          "  <Group Title=\"生活\">\n"
          "    <Item Title=\"生日提醒\" RemindTo=\"自己\" AnalyticsKey=\"remind_birthday\"/>\n"
          "    <Item Title=\"妈妈's 生日\" RemindTo=\"家人\" AnalyticsKey=\"remind_mother\"/>\n"
          "  </Group>\n"
          "  <Group Title=\"工作\"><Item Title=\"开会\" RemindTo=\"同事\"/></Group>\n"
          "</root>\n" },
        { "flat",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n"
          "  <Item Title=\"生日提醒\" RemindTo=\"自己\" AnalyticsKey=\"remind_birthday\"/>\n"
          "  <Item Title=\"妈妈's 生日\" RemindTo=\"家人\" AnalyticsKey=\"remind_mother\"/>\n"
          "  <Item Title=\"开会\" RemindTo=\"同事\"/>\n"
          "</root>\n" },
    };
    for (const auto& [layout, xml] : layouts) {
        useTemplates(xml);
        EXPECT_EQ(handle().getRemindToWithTitle("生日提醒"), "自己") << layout;
        EXPECT_EQ(handle().getAnalyticsKeyWithTitle("生日提醒"), "remind_birthday") << layout;
        EXPECT_EQ(handle().getRemindToWithTitle("妈妈's 生日"), "家人") << layout;
        EXPECT_EQ(handle().getAnalyticsKeyWithTitle("开会"), "") << layout << ": no such attribute";
        EXPECT_EQ(handle().getRemindToWithTitle("不存在"), "") << layout;
        // Titles are matched as plain text. Quotes and conditions inside one are part of the
        // title, and no item is called that.
        EXPECT_EQ(handle().getRemindToWithTitle("' or '1'='1"), "") << layout;
        EXPECT_EQ(handle().getRemindToWithTitle("生日提醒' or @Title='开会"), "") << layout;
        EXPECT_EQ(handle().getRemindToWithTitle(""), "") << layout;
    }
}

TEST_F(TemplateTest, TheFirstItemInDocumentOrderWins)
{
    // Tried in both orders, since a lookup that went through the root's own items before the
    // groups, or the other way round, would pass one of them and fail the other.
    useTemplates("<root><Item Title=\"喝水\" RemindTo=\"first\"/>"
                 "<Group><Item Title=\"喝水\" RemindTo=\"second\"/></Group></root>");
    EXPECT_EQ(handle().getRemindToWithTitle("喝水"), "first");
    useTemplates("<root><Group><Item Title=\"喝水\" RemindTo=\"first\"/></Group>"
                 "<Item Title=\"喝水\" RemindTo=\"second\"/></root>");
    EXPECT_EQ(handle().getRemindToWithTitle("喝水"), "first");
}

TEST_F(TemplateTest, AMissingOrBrokenFileAnswersTheEmptyText)
{
    // The bundle directory has no template file yet.
    platform::DeviceRoot::setBundleDirectory(m_bundle.path());
    EXPECT_EQ(handle().getRemindToWithTitle("生日提醒"), "");
    EXPECT_EQ(handle().getAnalyticsKeyWithTitle("生日提醒"), "");
    // The wanted item stands complete before the point where the text breaks off, yet a document
    // that is not well formed must answer nothing at all.
    useTemplates("<root><Item Title=\"生日提醒\" RemindTo=\"自己\">");
    EXPECT_EQ(handle().getRemindToWithTitle("生日提醒"), "");
}

} // namespace
