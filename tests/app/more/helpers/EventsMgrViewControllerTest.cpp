/*
 * Drives the events manager screen against a scripted HTTP server and checks what its restore and
 * delete actions leave in the tables, the calendar, the overlay and the toasts. A test sets the
 * server's answers, opens the helper from its list row, taps a button, answers the alert, then
 * pumps the run loop until the closing toast lands in shellToasts. Answers must be in place before
 * the alert is confirmed, because confirming starts the requests. The restore and delete work can
 * outlive the screen, so several tests leave or reopen it midway. The server's request record, the
 * toasts and the adapters' shared state persist across screens within one test.
 */
#include "tests/app/more/helpers/HelpersFixture.h"

#include "app/more/helpers/EventsMgrViewController.h"
#include "app/proceeding/ProceedingAdapter.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/LoadingView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <set>

namespace helperstest {
namespace {

using Events = EventsMgrViewController;
using namespace proceedingtables;
using testserver::Response;

constexpr const char* kEventsPath = "/events/restore.json";
constexpr const char* kRemindersPath = "/shortcut/restore.json";

// The id is worked into each identifying field so that no two events collide: id 7 gives event_id
// "7", event_uuid "U-7", message id "M-7" and a member numbered "1397". The sponsor is always
// kSelfNo, and the event has exactly one other member.
std::string eventJson(int id)
{
    const std::string n = std::to_string(id);
    return R"({"event_id":")" + n + R"(","event_uuid":"U-)" + n + R"(","title":"事件)" + n
        + R"(","position":"会议室","type":"1","repeat":"不重复","remind":"0","repeate_count":"0",)"
        + R"("start_time":"2023-11-20T08:30:00Z","end_time":"2023-11-20T09:30:00Z","desc_text":"备注",)"
        + R"("last_read_time":"2023-11-14T08:00:00Z","last_modify_time":"2023-11-14T07:00:00Z","c_event_id":"0",)"
        + R"("client_mess_id":"M-)" + n + R"(","is_read":0,"status":"0","multi_persons":{"sponsor":{"number":")"
        + kSelfNo + R"(","display_name":"我"},"members":{"member":[{"number":"139)" + n
        + R"(","display_name":"成员)" + n + R"("}]}}})";
}

// The reported total is independent of the ids placed in the page, which lets one page of 20
// announce 45. A lastId below firstId, as in (0, 1, 0), yields an empty event array. A non-zero
// resultCode sits inside "events" while the outer code stays 0, so the failure is in the payload
// and not in the envelope.
std::string eventsPage(int total, int firstId, int lastId, int resultCode = 0)
{
    std::string events;
    for (int id = firstId; id <= lastId; ++id)
        events += (events.empty() ? "" : ",") + eventJson(id);
    return R"({"code":0,"msg":"ok","events":{"result_code":)" + std::to_string(resultCode) + R"(,"count":)"
        + std::to_string(total) + R"(,"event":[)" + events + "]}}";
}

// Takes its arguments as eventsPage does, but nests the list deeper, and resultCode goes into the
// innermost "shortcuts" object while both outer codes stay 0.
std::string remindersPage(int total, int firstId, int lastId, int resultCode = 0)
{
    std::string items;
    // Adding 86400 seconds puts the reminder one day after wednesday(); the sum is sent as text.
    const std::string when = std::to_string(static_cast<long long>(wednesday()) + 86400);
    for (int id = firstId; id <= lastId; ++id) {
        const std::string n = std::to_string(id);
        // The std::string around the separator is needed: without it two character pointers would
        // be added, which does not compile.
        items += std::string(items.empty() ? "" : ",") + R"({"shortcut_id":")" + n + R"(","shortcut_uuid":"R-)" + n
            + std::string(R"(","shortcut_remind_type":"起床闹钟","title":"提醒)") + n + R"(","repeat_condition":"每天",)"
            + R"("remind_time":")" + when + R"(","operate_time":")" + when + R"(","desc_text":"","extra_info":""})";
    }
    return R"({"code":0,"zumet":{"result_code":0,"result":{"shortcuts":{"result_code":)" + std::to_string(resultCode)
        + R"(,"count":)" + std::to_string(total) + R"(,"shortcut":[)" + items + "]}}}}";
}

// The screen fixture comes up before the tables and goes down after them, and the overrides below
// keep that nesting.
class EventsMgrViewControllerTest : public HelpersTest, protected TablesFixture {
protected:
    void SetUp() override
    {
        HelpersTest::SetUp();
        setUpTables();
        // Marks the helper as installed before any screen exists, so that it opens without its
        // install view.
        setFlag(Events::kInstalledKey, "1");
        auto& centre = platform::NotificationCenter::defaultCenter();
        // Registered before any screen: sees each page before the screen does.
        centre.addObserver(this, ShortcutRemindAdapter::kRestoreNotification, [this](const platform::Notification&) {
            // One entry is added per page notification, so the vector's length counts pages as
            // well as recording the overlay. With no events manager on top, the entry is false.
            overlayAtReminderPages.push_back(current() && current()->loadingView() != nullptr);
        });
        centre.addObserver(this, ProceedingAdapter::kRestoreNotification, [this](const platform::Notification&) {
            overlayAtEventPages.push_back(current() && current()->loadingView() != nullptr);
        });
        centre.addObserver(this, "SegmentRightBtnClick", [this](const platform::Notification&) {
            // Records the thread this observer runs on; the deletion test requires it to be the
            // main one each time.
            changedOnMain.push_back(platform::RunLoop::isMainThread());
        });
    }

    void TearDown() override
    {
        // Must come first: a handler from held() that is still waiting would otherwise keep
        // looping on a member of this fixture.
        release = true;
        // Button 0 is pressed until there is no alert left to press, which also clears alerts that
        // appear one after another.
        while (ui::ScreenDriver::pressAlertButton(0)) { }
        // The observers capture this fixture, so they have to go before it is destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        navigation.reset();
        list.reset();
        // Lets work already queued on the main loop run while the adapters and tables are still
        // there.
        loop().poll();
        ProceedingAdapter::resetForTesting();
        ShortcutRemindAdapter::resetForTesting();
        tearDownTables();
        HelpersTest::TearDown();
    }

    // Null when nothing is shown and also when another screen is on top, for example the list
    // after leave().
    Events* current() const { return navigation ? dynamic_cast<Events*>(top()) : nullptr; }

    // The list with the events row; the helper opened from it.
    Events& open()
    {
        // The list is built once per test. A later open() selects the row in the same list, so it
        // needs the helper to have been left first.
        if (!list)
            list = showList(helperRow("事件管家", Events::kClassName, Events::kInstalledKey, "恢复或删除日程"));
        ui::ScreenDriver::selectRow(*list->plugTabView, { 0, 0 });
        ui::ScreenDriver::settle();
        Events* events = current();
        // Throws rather than asserts, since a fatal gtest assertion cannot be used in a function
        // that returns a value.
        if (!events)
            throw std::runtime_error("the events manager did not open");
        return *events;
    }

    void leave()
    {
        navigation->popViewControllerAnimated(false);
        ui::ScreenDriver::settle();
        loop().poll();
    }

    void tap(ui::Button& button)
    {
        // The middle of the button's own bounds is converted to window coordinates, so a button
        // inside an offset view is hit where it lies on screen.
        const ui::Rect frame = button.bounds();
        ui::Driver::tap(*window, button.convertPointToView({ frame.midX(), frame.midY() }, window.get()));
        ui::ScreenDriver::settle();
    }

    // Taps `button` and answers its alert with `index`.
    void confirm(ui::Button& button, int index = 1)
    {
        tap(button);
        // A failed assertion here returns from this helper only; the calling test carries on.
        ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(index));
        ui::ScreenDriver::settle();
    }

    bool toasted(const std::string& text) const
    {
        return std::find(shellToasts.begin(), shellToasts.end(), text) != shellToasts.end();
    }

    // Returns at once if the text is already recorded. A test that waits for the same toast twice
    // has to clear shellToasts in between.
    bool waitForToast(const std::string& text)
    {
        return test::pumpUntil([&] { return toasted(text); });
    }

    std::vector<testserver::Request> requestsTo(const std::string& path) const
    {
        std::vector<testserver::Request> out;
        for (const auto& request : server.requests())
            if (request.path == path)
                out.push_back(request);
        return out;
    }

    // Index of the first request to `path` in the server's record; -1 when none.
    int firstIndexOf(const std::string& path) const
    {
        const auto all = server.requests();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].path == path)
                return static_cast<int>(i);
        return -1;
    }
    int lastIndexOf(const std::string& path) const
    {
        // The counter runs one above the index because an unsigned value cannot drop below zero:
        // with three requests, i goes 3, 2, 1 and looks at entries 2, 1, 0.
        const auto all = server.requests();
        for (std::size_t i = all.size(); i > 0; --i)
            if (all[i - 1].path == path)
                return static_cast<int>(i - 1);
        return -1;
    }

    static int count(const std::string& table)
    {
        return std::stoi(rows("SELECT COUNT(*) FROM " + table).at(0).at(0));
    }

    static int calendarEntries()
    {
        // Daily reminders come back once a day: count entries, not occurrences.
        std::set<std::string> ids;
        // The range has to contain the events' date, 20 November 2023. The set then reduces a
        // daily reminder's many occurrences to one identifier.
        for (const auto& event : ShortcutHandle::shareStore()->eventsMatching(at(2023, 11, 1), at(2023, 12, 31), {}))
            ids.insert(event.eventIdentifier);
        return static_cast<int>(ids.size());
    }

    // A handler that answers `answer` once `release` is set.
    testserver::HttpServer::Handler held(std::string answer)
    {
        // The answer is captured by value, so the handler owns its copy after held() has returned.
        return [this, answer](const testserver::Request&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return Response::json(answer);
        };
    }

    std::shared_ptr<PlugUnitViewController> list;
    std::vector<bool> overlayAtEventPages;
    std::vector<bool> overlayAtReminderPages;
    std::vector<bool> changedOnMain;
    // Set by the test while handlers poll it from another thread, hence atomic. Once true it stays
    // true, and handlers from held() then answer without waiting.
    std::atomic<bool> release { false };
};

// Button 0 must close either alert without a request, an overlay or a toast.
TEST_F(EventsMgrViewControllerTest, ControlsAndCancelledAlertsChangeNothing)
{
    Events& events = open();
    EXPECT_EQ(events.installView(), nullptr);
    EXPECT_EQ(events.restoreButton()->titleForState(ui::Normal), "恢复日程");
    EXPECT_EQ(events.deleteButton()->titleForState(ui::Normal), "删除日程");
    // The positions chain downwards from the description: if that ended at y 100, the restore
    // button would start at 150 and end at 201, and the delete button would start at 211.
    EXPECT_EQ(events.restoreButton()->frame(),
              (ui::Rect { 13.5, events.descriptionView()->frame().maxY() + 50, 293, 51 }));
    EXPECT_EQ(events.deleteButton()->frame(), (ui::Rect { 12.5, events.restoreButton()->frame().maxY() + 10, 295, 51 }));

    struct Case {
        ui::Button* button;
        int tag;
        std::string question;
    };
    for (const Case& c : { Case { events.restoreButton().get(), Events::kRestoreTag, Events::kRestoreQuestion },
                           Case { events.deleteButton().get(), Events::kDeleteTag, Events::kDeleteQuestion } }) {
        SCOPED_TRACE(c.question);
        tap(*c.button);
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->tag(), c.tag);
        EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
        EXPECT_EQ(alert->message(), c.question);
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
        ui::ScreenDriver::settle();
        EXPECT_EQ(events.loadingView(), nullptr);
    }
    // The condition never holds, so this only pumps the loop for a while and gives a stray request
    // or toast time to show up before the checks.
    test::pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(shellToasts.empty());

    // Uninstalling asks under its own tag; the second button uninstalls.
    tap(*events.uninstallButton());
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->tag(), Events::kUninstallTag);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    ui::ScreenDriver::settle();
    // Uninstalling writes "0" to the flag rather than removing it, and returns to the list.
    EXPECT_EQ(flag(Events::kInstalledKey), platform::Value("0"));
    EXPECT_EQ(top(), list.get());
}

TEST_F(EventsMgrViewControllerTest, WithoutNetworkNoAlertAndNoRequest)
{
    Events& events = open();
    appDelegate->online = false;
    tap(*events.restoreButton());
    tap(*events.deleteButton());
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    // One network check per tap, made before the alert would be presented.
    EXPECT_EQ(appDelegate->checks, 2);
    EXPECT_EQ(events.loadingView(), nullptr);
}

TEST_F(EventsMgrViewControllerTest, AnEmptyServerTakesOnePageOfEachThenTheOverlayGoes)
{
    // The page comes late enough for the overlay to be seen while it waits.
    server.route("GET", kEventsPath, Response::json(eventsPage(0, 1, 0)).delayedBy(std::chrono::milliseconds(200)));
    server.route("GET", kRemindersPath, Response::json(remindersPage(0, 1, 0)));
    Events& events = open();
    confirm(*events.restoreButton());
    ASSERT_NE(events.loadingView(), nullptr);
    EXPECT_EQ(events.loadingView()->frame(), (ui::Rect { 0, 44, 320, 387 }));
    ASSERT_TRUE(waitForToast("恢复日程完成!"));

    const auto pages = requestsTo(kEventsPath);
    ASSERT_EQ(pages.size(), 1u);
    // The window reaches from 90 days back up to the current clock. The comparisons hold only if
    // the dates format to the same text here as they did when the request was made.
    EXPECT_EQ(pages[0].queryValue("from_time"), Utility::getDayAgo(90));
    EXPECT_EQ(pages[0].queryValue("to_time"), Utility::stringFromDate(platform::Clock::now()));
    EXPECT_EQ(pages[0].queryValue("count"), "20");
    // since_id is absent on a first page, as there is no earlier event to continue from.
    EXPECT_EQ(pages[0].queryValue("since_id"), std::nullopt);
    const auto reminderPages = requestsTo(kRemindersPath);
    ASSERT_EQ(reminderPages.size(), 1u);
    EXPECT_EQ(reminderPages[0].queryValue("since_id"), std::nullopt);
    EXPECT_EQ(reminderPages[0].queryValue("count"), "20");
    // The overlay is still up when each page arrives, and is gone only by the time the toast has
    // been shown.
    EXPECT_EQ(overlayAtEventPages, (std::vector<bool> { true }));
    EXPECT_EQ(overlayAtReminderPages, (std::vector<bool> { true }));
    EXPECT_EQ(events.loadingView(), nullptr);
}

// With 20 items to a page, 45 events take three requests (1 to 20, 21 to 40, 41 to 45) and 25
// reminders take two.
TEST_F(EventsMgrViewControllerTest, RemindersFollowTheLastEventsPageAndEverythingIsStored)
{
    server.script("GET", kEventsPath,
                  { Response::json(eventsPage(45, 1, 20)), Response::json(eventsPage(45, 21, 40)),
                    Response::json(eventsPage(45, 41, 45)) });
    server.script("GET", kRemindersPath,
                  { Response::json(remindersPage(25, 1, 20)), Response::json(remindersPage(25, 21, 25)) });
    Events& events = open();
    confirm(*events.restoreButton());
    ASSERT_TRUE(waitForToast("恢复日程完成!"));

    EXPECT_EQ(requestsTo(kEventsPath).size(), 3u);
    EXPECT_EQ(requestsTo(kRemindersPath).size(), 2u);
    // The earliest reminders request must come after the latest events request, which rules out
    // any overlap of the two stages. Had no reminders been requested, the left side would be -1
    // and the check would fail.
    EXPECT_GT(firstIndexOf(kRemindersPath), lastIndexOf(kEventsPath));
    EXPECT_EQ(overlayAtEventPages, (std::vector<bool> { true, true, true }));
    EXPECT_EQ(overlayAtReminderPages, (std::vector<bool> { true, true }));
    EXPECT_EQ(count(ProceedingDataHandle::proceedingTableName()), 45);
    EXPECT_EQ(count(ShortcutDataHandle::shortcutTableName()), 25);
    // Each stored row has its own calendar entry: 45 events plus 25 reminders.
    EXPECT_EQ(calendarEntries(), 70);
    // The toast belongs to the whole run, not to a page or a stage.
    EXPECT_EQ(std::count(shellToasts.begin(), shellToasts.end(), "恢复日程完成!"), 1);
}

// A failure in the events stage ends the run before any reminders are requested, while a failure
// in the reminders stage comes after exactly one such request.
TEST_F(EventsMgrViewControllerTest, FailuresEndTheRunWithTheirToasts)
{
    struct Case {
        std::string name;
        Response events;
        Response reminders;
        std::string toast;
        std::size_t reminderRequests;
    };
    const std::vector<Case> cases {
        { "events result code", Response::json(eventsPage(0, 1, 0, 3)), Response::json(remindersPage(0, 1, 0)),
          "恢复日程失败", 0 },
        { "reminders result code", Response::json(eventsPage(0, 1, 0)), Response::json(remindersPage(0, 1, 0, 3)),
          "恢复快捷提醒失败：", 1 },
        { "events transport", Response::closeWithoutAnswer(), Response::json(remindersPage(0, 1, 0)),
          "CVNET_ERROR_MESSAGE", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the wait below would be satisfied by the previous case's toast.
        shellToasts.clear();
        overlayAtReminderPages.clear();
        // The server's record grows over the cases, so only the difference counts: the second case
        // raises the total from 0 to 1, and the third starts from 1 and adds 0.
        const std::size_t before = requestsTo(kRemindersPath).size();
        server.route("GET", kEventsPath, c.events);
        server.route("GET", kRemindersPath, c.reminders);
        Events& events = open();
        confirm(*events.restoreButton());
        ASSERT_TRUE(test::pumpUntil([&] { return !shellToasts.empty(); }));
        // Keeps pumping after the first toast, so that a second one would be caught by the size
        // check.
        test::pumpUntil([] { return false; }, 0.1);
        ASSERT_EQ(shellToasts.size(), 1u);
        // This name is a marker, not the expected text. For a dropped connection the test asks
        // only for a message that is not blank and differs from the result code failure.
        if (c.toast == "CVNET_ERROR_MESSAGE") {
            EXPECT_NE(shellToasts[0].find_first_not_of(' '), std::string::npos);
            EXPECT_NE(shellToasts[0], "恢复日程失败");
        } else {
            EXPECT_EQ(shellToasts[0], c.toast);
        }
        EXPECT_EQ(events.loadingView(), nullptr);
        EXPECT_EQ(requestsTo(kRemindersPath).size() - before, c.reminderRequests);
        // Puts the list back on top, which the next case's open() relies on.
        leave();
    }
}

TEST_F(EventsMgrViewControllerTest, ReopeningDuringTheReminderStageShowsTheOverlayUntilTheEnd)
{
    server.route("GET", kEventsPath, Response::json(eventsPage(0, 1, 0)));
    server.route("GET", kRemindersPath, held(remindersPage(0, 1, 0)));
    confirm(*open().restoreButton());
    // Waits until the reminders request is being held at the server, so the screen is certain to
    // be left during the second stage.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kRemindersPath) == 1; }));
    leave();

    Events& again = open();
    // This is a new screen that started nothing itself; it has to pick up the overlay from the run
    // already under way.
    EXPECT_NE(again.loadingView(), nullptr);
    release = true;
    ASSERT_TRUE(waitForToast("恢复日程完成!"));
    EXPECT_EQ(again.loadingView(), nullptr);
}

// The page under way is still stored after the user leaves, but the run does not go on to the
// reminders and shows no toast.
TEST_F(EventsMgrViewControllerTest, LeavingDuringTheEventsStageRestoresNoReminders)
{
    server.route("GET", kEventsPath, held(eventsPage(2, 1, 2)));
    server.route("GET", kRemindersPath, Response::json(remindersPage(0, 1, 0)));
    confirm(*open().restoreButton());
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kEventsPath) == 1; }));
    leave();
    EXPECT_EQ(current(), nullptr);
    release = true;
    // No toast marks the end here, so the shared adapter's flag is polled instead.
    ASSERT_TRUE(test::pumpUntil([] { return ProceedingAdapter::sharedProceedingAdapter()->restoreFinished; }));
    test::pumpUntil([] { return false; }, 0.1);

    Events& again = open();
    EXPECT_EQ(again.loadingView(), nullptr);
    EXPECT_EQ(server.hits("GET", kRemindersPath), 0);
    EXPECT_EQ(count(ProceedingDataHandle::proceedingTableName()), 2);
    EXPECT_TRUE(shellToasts.empty());
}

// Adds a restored starting state for the deletion tests, filled through the screen itself so that
// rows and calendar entries are created together.
class EventsMgrDeleteTest : public EventsMgrViewControllerTest {
protected:
    // Events with members and reminders, each with its calendar entry.
    void seed(int eventCount, int reminderCount)
    {
        std::vector<Response> pages;
        // For 25 events the loop builds two pages, 1 to 20 and 21 to 25, with std::min cutting the
        // last one short. For 0 events it builds none, and the plain route's empty page is the
        // answer.
        for (int first = 1; first <= eventCount; first += 20)
            pages.push_back(Response::json(eventsPage(eventCount, first, std::min(eventCount, first + 19))));
        server.route("GET", kEventsPath, Response::json(eventsPage(0, 1, 0)));
        server.script("GET", kEventsPath, pages);
        // All reminders go into a single page, so callers keep reminderCount within the 20 that
        // one request asks for.
        server.route("GET", kRemindersPath, Response::json(remindersPage(reminderCount, 1, reminderCount)));
        Events& events = open();
        confirm(*events.restoreButton());
        ASSERT_TRUE(waitForToast("恢复日程完成!"));
        // Drops what the restore recorded, so that later checks see only the deletion's toasts and
        // notifications.
        shellToasts.clear();
        changedOnMain.clear();
        ASSERT_EQ(count(ProceedingDataHandle::proceedingTableName()), eventCount);
        ASSERT_EQ(count(ShortcutDataHandle::shortcutTableName()), reminderCount);
        ASSERT_EQ(calendarEntries(), eventCount + reminderCount);
    }

    static void expectAllGone()
    {
        EXPECT_EQ(count(ProceedingDataHandle::proceedingTableName()), 0);
        EXPECT_EQ(count(ProceedingDataHandle::memberTableName()), 0);
        EXPECT_EQ(count(ShortcutDataHandle::shortcutTableName()), 0);
        EXPECT_EQ(count(ShortcutDataHandle::inviteMemberTableName()), 0);
        EXPECT_EQ(calendarEntries(), 0);
    }
};

TEST_F(EventsMgrDeleteTest, DeletingRemovesRowsMembersRemindersAndCalendarEntries)
{
    seed(25, 5);
    // Not null, because seed() leaves the helper open.
    Events& events = *current();
    confirm(*events.deleteButton());
    EXPECT_NE(events.loadingView(), nullptr);
    EXPECT_EQ(events.loadingView()->frame(), (ui::Rect { 0, 44, 320, 387 }));
    ASSERT_TRUE(waitForToast("删除完成"));
    EXPECT_EQ(events.loadingView(), nullptr);
    expectAllGone();
    // Needed for the next line to mean anything: an empty vector also contains no false.
    ASSERT_FALSE(changedOnMain.empty());
    EXPECT_EQ(std::count(changedOnMain.begin(), changedOnMain.end(), false), 0);
}

TEST_F(EventsMgrDeleteTest, TheToastShowsAfterTheUserHasLeftAndOnAnEmptyPhone)
{
    // The second round starts from the tables the first one emptied and deletes nothing, yet must
    // still end with the toast.
    for (int events : { 30, 0 }) {
        SCOPED_TRACE(events);
        seed(events, events ? 3 : 0);
        confirm(*current()->deleteButton());
        // Leaves straight after confirming, without waiting for the deletion to finish.
        leave();
        EXPECT_EQ(current(), nullptr);
        ASSERT_TRUE(waitForToast("删除完成"));
        expectAllGone();
    }
}

TEST_F(EventsMgrDeleteTest, MainThreadReadsDuringTheDeletionAllSucceed)
{
    seed(60, 20);
    confirm(*current()->deleteButton());
    int reads = 0;
    int failed = 0;
    int last = 60;
    bool grew = false;
    // The loop ends only when the toast arrives, and the poll at its end is what lets the main
    // loop deliver it.
    while (!toasted("删除完成")) {
        const auto result = rows("SELECT COUNT(*) FROM " + ProceedingDataHandle::proceedingTableName());
        // A count query gives exactly one row when it succeeds, so any other size is taken as a
        // failed read.
        if (result.size() != 1) {
            ++failed;
        } else {
            const int now = std::stoi(result[0][0]);
            // The row count may stay level or fall but not rise: 60, 40, 40, 0 passes, whereas 40
            // followed by 45 sets the flag for good.
            grew = grew || now > last;
            last = now;
        }
        ++reads;
        loop().poll();
    }
    // Shows that at least one read took place; otherwise zero failures would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(grew);
    expectAllGone();
}

} // namespace
} // namespace helperstest
