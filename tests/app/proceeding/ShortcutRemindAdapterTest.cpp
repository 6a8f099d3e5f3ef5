/*
 * Follows reminders between a test server, the shortcut tables and the calendar. A push starts a
 * read and an acceptance; the read's answer becomes a table row and a calendar event and is sent
 * back as the user's own copy, whose answer puts a new id on the row. A restore fetches pages one
 * after another and reports each by notification. Answers are taken in while the main loop runs,
 * so tests pump it until a counter, flag or command count shows the step is done, and then drain
 * it to catch anything extra.
 */
#include "app/proceeding/ShortcutRemindAdapter.h"

#include "app/shell/Utility.h"
#include "logic/core/StyledJson.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Application.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/logic/command/CommandTestSupport.h"
#include "tests/logic/shortcutremind/ShortcutRemindTestSupport.h"

#include <json/writer.h>

#include <atomic>
#include <optional>
#include <thread>

namespace shortcutadaptertest {

using namespace proceedingtables;
using S = ShortcutDataHandle;
using testserver::Response;

using remindtest::kAcceptPath;
using remindtest::kAddPath;
using remindtest::kReadPath;
using remindtest::kRestorePath;
// Differs from every id the tests hand out, so a row that carries it must have taken in the add
// answer.
constexpr const char* kAddedId = "900";

// A reminder as the server describes it. Tests fill it by position and stop where the defaults
// will do, so the order of the fields matters.
struct Reminder {
    std::string id {};
    std::string uuid {};
    std::string type { "工作汇报" };
    std::string repeat { "每天" };
    std::string time {}; // as the answer carries it
    std::string extra {};
    std::string title { "提交周报" };
};

// Puts the one time into both time fields, so the tests can expect both to be converted alike.
Json::Value reminderJson(const Reminder& r)
{
    Json::Value item(Json::objectValue);
    item["shortcut_id"] = r.id;
    item["shortcut_uuid"] = r.uuid;
    item["shortcut_remind_type"] = r.type;
    item["title"] = r.title;
    item["repeat_condition"] = r.repeat;
    item["remind_time"] = r.time;
    item["operate_time"] = r.time;
    item["desc_text"] = "备注";
    item["extra_info"] = r.extra;
    return item;
}

std::string text(const Json::Value& value) { return Json::writeString(Json::StreamWriterBuilder(), value); }

// The outer code stays 0 and only the inner result code varies, as in the expired sign-in, which
// comes as an inner 2.
std::string readAnswer(const Reminder& r, int resultCode = 0)
{
    Json::Value root;
    root["code"] = 0;
    root["zumet"]["result_code"] = resultCode;
    root["zumet"]["result"]["shortcut"] = reminderJson(r);
    return text(root);
}

// A page's codes, each left out when none.
std::string restorePage(int count, int firstId, int lastId, std::optional<int> resultCode = 0,
                        std::optional<int> envelopeCode = 0)
{
    Json::Value root;
    root["code"] = 0;
    // Left out altogether and not written as null, so that the adapter's choice of a fallback code
    // can be tested.
    if (envelopeCode)
        root["zumet"]["result_code"] = *envelopeCode;
    Json::Value& page = root["zumet"]["result"]["shortcuts"];
    if (resultCode)
        page["result_code"] = *resultCode;
    // The total over all pages, not the length of this one: restorePage(45, 1, 20) says 45 and
    // carries 20 reminders.
    page["count"] = count;
    // Set explicitly so that a page without reminders carries an empty list. A first id above the
    // last, as in (45, 1, 0), gives such a page.
    page["shortcut"] = Json::Value(Json::arrayValue);
    for (int id = firstId; id <= lastId; ++id)
        page["shortcut"].append(reminderJson({ std::to_string(id), "R-" + std::to_string(id), "起床闹钟", "每天",
                                               std::to_string(static_cast<long long>(wednesday())) }));
    return text(root);
}

// A JSON text as a value, for comparing texts whose layout is free.
Json::Value parsed(const std::string& json)
{
    Json::Value value;
    EXPECT_TRUE(logic::parseJson(json, value)) << json;
    return value;
}

// Whether `actual` is the JSON `expected` (an object or list in any layout),
// or the very text when `expected` is no JSON.
bool sameExtra(const std::string& actual, const std::string& expected)
{
    // The first character decides. Objects and lists are compared as values, where spacing and the
    // order of an object's keys do not count; a plain text such as the one of the workday reminder
    // must match exactly.
    if (!expected.empty() && (expected.front() == '{' || expected.front() == '['))
        return parsed(actual) == parsed(expected);
    return actual == expected;
}

// Joins the command tests' server with the tables fixture and listens to the two notifications the
// adapter's work is seen by.
class ShortcutRemindAdapterTest : public commandtest::CommandTest, protected TablesFixture {
protected:
    // The base comes first because it provides the server the routes below are added to. Tests may
    // route a path again to replace an answer given here.
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        setUpTables();
        ui::Application::shared().setDelegate(delegate);
        auto& centre = platform::NotificationCenter::defaultCenter();
        // Both observers are registered under the fixture's address, so one removal in TearDown
        // takes them away together.
        centre.addObserver(this, S::kChangedNotification, [this](const platform::Notification&) { ++changes; });
        centre.addObserver(this, ShortcutRemindAdapter::kRestoreNotification,
                           [this](const platform::Notification& n) { restores.push_back(n.userInfo); });
        server.route("GET", kAcceptPath, Response::json(R"({"code":0,"zumet":{"result_code":0,"desc":"ok"}})"));
        // The server's copy of an added reminder takes the next id of its own.
        server.route("POST", kAddPath, [](const testserver::Request& request) {
            // Echoes the uuid and type it was sent, as these tell the adapter which reminder the
            // new id belongs to.
            Json::Value root;
            root["code"] = 0;
            root["zumet"]["result_code"] = 0;
            Json::Value& shortcut = root["zumet"]["result"]["shortcut"];
            shortcut["shortcut_id"] = kAddedId;
            shortcut["shortcut_uuid"] = request.fieldValue("shortcut_uuid");
            shortcut["shortcut_remind_type"] = request.fieldValue("shortcut_remind_type");
            return Response::json(text(root));
        });
    }

    void TearDown() override
    {
        // Goes first because the observers write to members of this object. The rest is undone in
        // the reverse order of SetUp.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ui::Application::shared().reset();
        ShortcutRemindAdapter::resetForTesting();
        tearDownTables();
        CommandTest::TearDown();
    }

    static ShortcutRemindAdapter& adapter() { return *ShortcutRemindAdapter::sharedShortcutRemindAdapter(); }

    // Answers copies in the order of arrival, so a position in the list is the position in time.
    std::vector<testserver::Request> requestsTo(const std::string& path) const
    {
        std::vector<testserver::Request> out;
        for (const auto& request : server.requests())
            if (request.path == path)
                out.push_back(request);
        return out;
    }

    // Reads reminder `id` as a push does and waits for the read's answer to
    // be taken in (and, when it sends one, for the add answer).
    void receive(const std::string& id, bool sendsBack)
    {
        // Taken before the push, because a test may receive several reminders and only a further
        // add counts.
        const int adds = server.hits("POST", kAddPath);
        ShortcutHandle::addShortcut(id);
        // Ends on the change notification or on a sign-in alert. `changes` has to be 0 on entry,
        // otherwise the wait is over before the answer has come.
        ASSERT_TRUE(test::pumpUntil([&] { return changes > 0 || delegate->alerts > 0; }));
        if (sendsBack) {
            ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", kAddPath) > adds; }));
            // The server counts the add when the request arrives, which is before its answer is
            // handled here. Only an empty command list shows that the answer was taken in.
            ASSERT_TRUE(test::pumpUntil([&] { return ManagerModule::sharedManagerModule()->commandCount() == 0; }));
        }
        drain();
    }

    // Goes through the identifier kept on the row, so it also proves that row and event were tied
    // together. Empty when the calendar has no such event.
    static std::optional<platform::Event> eventOf(const platform::Dictionary& row)
    {
        return ShortcutHandle::shareStore()->eventWithIdentifier(row.at("shortcut_eventIdentifier").string());
    }

    static std::vector<platform::Event> eventsTitled(const std::string& title)
    {
        // A daily series appears once for each day of the range. Keeping one entry per identifier
        // makes the size the number of events saved, which shows up a second save of the same
        // reminder.
        std::vector<platform::Event> out;
        for (const auto& event : ShortcutHandle::shareStore()->eventsMatching(at(2023, 1, 1), at(2024, 12, 31), {}))
            if (event.title == title
                && std::none_of(out.begin(), out.end(),
                                [&](const auto& e) { return e.eventIdentifier == event.eventIdentifier; }))
                out.push_back(event);
        return out;
    }

    // Starts a restore as the events manager does and waits until it ends.
    void restore()
    {
        // A previous restore leaves the flag set, and the wait below would end at once. The count
        // is started afresh too, since it adds up over the pages.
        adapter().restoreFinished = false;
        adapter().initRestoreCount();
        // The -1 means that there is no last id yet, so the first request carries no since_id.
        adapter().shortcutRestore({ -1, ShortcutRemindAdapter::kRestorePageSize });
        EXPECT_TRUE(test::pumpUntil([&] { return adapter().restoreFinished; }));
        drain(); // a further page must not come
    }

    // Lists one field over all page notifications. A page without the field yields a marker, so
    // the positions still match the pages.
    std::vector<std::string> restoreField(const std::string& key) const
    {
        std::vector<std::string> out;
        for (const auto& info : restores)
            out.push_back(info.count(key) ? info.at(key).string() : "<none>");
        return out;
    }

    std::shared_ptr<apptest::RecordingAppDelegate> delegate = std::make_shared<apptest::RecordingAppDelegate>();
    // Raised by each change notification. Tests that receive more than once set it back
    // themselves.
    int changes { 0 };
    // The user info of each page's notification, in page order.
    std::vector<platform::Dictionary> restores;
};

// Monday 2023-11-20 08:30 in milliseconds.
std::string mondayMillis() { return std::to_string(static_cast<long long>(at(2023, 11, 20, 8, 30)) * 1000); }

TEST_F(ShortcutRemindAdapterTest, APushedReminderIsReadThenAcceptedBeforeAnyAnswer)
{
    // A failing answer keeps the read from storing anything, so what the test sees comes from the
    // two requests alone.
    server.route("GET", kReadPath, Response::json(R"({"code":1,"msg":"busy"})"));
    const std::size_t before = ManagerModule::sharedManagerModule()->commandCount();
    // The commands log their addresses when they are sent, and the order of those lines is the
    // order of sending.
    testing::internal::CaptureStdout();
    ShortcutHandle::addShortcut("7");
    const std::string sent = testing::internal::GetCapturedStdout();
    // Both are under way and no answer was taken in yet.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), before + 2);
    const auto read = sent.find("shortcut/read.json");
    const auto accept = sent.find("shortcut/confirm_accept.json");
    ASSERT_NE(read, std::string::npos);
    // Needed before the comparison: a missing text is found at the largest possible position,
    // which would pass as later than the read.
    ASSERT_NE(accept, std::string::npos);
    EXPECT_LT(read, accept);
    // Two commands, but the activity is reported to the delegate once.
    EXPECT_EQ(delegate->connects, 1);

    // Both answers are in when the count is back at its old value. Draining afterwards would bring
    // up a late add or notification.
    ASSERT_TRUE(test::pumpUntil([&] { return ManagerModule::sharedManagerModule()->commandCount() == before; }));
    drain();
    ASSERT_EQ(requestsTo(kReadPath).size(), 1u);
    EXPECT_EQ(requestsTo(kReadPath)[0].fieldValue("shortcut_id"), "7");
    ASSERT_EQ(requestsTo(kAcceptPath).size(), 1u);
    EXPECT_EQ(requestsTo(kAcceptPath)[0].fieldValue("shortcut_id"), "7");
    EXPECT_EQ(requestsTo(kAcceptPath)[0].fieldValue("accept"), "1");
    // A failed read stores nothing.
    EXPECT_TRUE(S::getShortcutList().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(ShortcutRemindAdapterTest, RefusingSendsOneAcceptanceOfZeroAndStoresNothing)
{
    // Takes the invitation's id only. No read is needed, as a refused reminder is never stored.
    ShortcutHandle::disAcceptShortcutWithInvite("7");
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kAcceptPath) == 1; }));
    drain();
    // Counts requests to any path, so a read or an add sent along with the refusal would show.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(requestsTo(kAcceptPath)[0].fieldValue("shortcut_id"), "7");
    EXPECT_EQ(requestsTo(kAcceptPath)[0].fieldValue("accept"), "0");
    EXPECT_EQ(delegate->connects, 1);
    EXPECT_TRUE(S::getShortcutList().empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(ShortcutRemindAdapterTest, AReadReminderIsStoredWithItsEventAndSentBackAsTheUsersOwn)
{
    using Frequency = platform::RecurrenceRule::Frequency;
    // The reminder as it arrives, then what the row, the event and the copy sent back must hold.
    // Row and copy are listed apart because their repeat and extra texts can differ.
    struct Case {
        const char* name;
        Reminder reminder;
        std::string rowRepeat;
        std::string rowExtra;
        std::optional<platform::RecurrenceRule> rule;
        bool allDay;
        std::vector<double> alarms;
        std::string sentRepeat;
        std::string sentExtra;
    };
    // Monday and Wednesday become btn0 and btn2 on the row, counted from Monday as 0, but 2 and 4
    // in the rule, counted from Sunday as 1. The workday text needs no list and keeps its extra
    // text untouched. Three medicine times make an all-day event without rule or alarm, and they
    // go back as a plain list under a repeat text that states the number of times.
    const std::vector<Case> cases {
        { "chosen weekdays",
          { "7", "U-7", "工作汇报", "星期一,星期三", mondayMillis(), "", "周报" },
          "自定义",
          R"({"btn0":"Monday","btn2":"Wednesday"})",
          platform::RecurrenceRule { Frequency::Weekly, 1, { 2, 4 } },
          false,
          { -60 },
          "工作日",
          R"({"btn0":"Monday","btn2":"Wednesday"})" },
        { "workdays without JSON",
          { "8", "U-8", "起床闹钟", "工作日", mondayMillis(), "每周五天", "起床" },
          "工作日",
          "每周五天",
          platform::RecurrenceRule { Frequency::Weekly, 1, { 2, 3, 4, 5, 6 } },
          false,
          { -60 },
          "工作日",
          "每周五天" },
        { "medicine three times a day",
          { "9", "U-9", "吃药提醒", "每天", mondayMillis(), R"({"a":"08:00","b":"12:30","c":"19:00"})", "吃药" },
          "每天",
          R"({"a":"08:00","b":"12:30","c":"19:00"})",
          std::nullopt,
          true,
          {},
          "3次/天",
          R"(["08:00","12:30","19:00"])" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // receive() waits for this to rise, so a count left from the previous case would end its
        // wait too early.
        changes = 0;
        server.route("GET", kReadPath, Response::json(readAnswer(c.reminder)));
        receive(c.reminder.id, true);

        const S::List rows = S::getShortcutWithShortcut_uuid(c.reminder.uuid);
        ASSERT_EQ(rows.size(), 1u);
        const platform::Dictionary& row = rows[0];
        EXPECT_EQ(row.at("repeat_condition").string(), c.rowRepeat);
        EXPECT_TRUE(sameExtra(row.at("extra_info").string(), c.rowExtra)) << row.at("extra_info").string();
        // The row keeps 0, while the copy sent back carries -1 in the same field.
        EXPECT_EQ(row.at("repeat_count").string(), "0");
        // The milliseconds from the server are stored as local time down to the minute.
        EXPECT_EQ(row.at("remind_time").string(), "2023-11-20 08:30");
        EXPECT_EQ(row.at("shortcut_remind_type").string(), c.reminder.type);
        // The add answer put the server's id of the user's copy on the row.
        EXPECT_EQ(row.at("shortcut_id").string(), kAddedId);
        EXPECT_EQ(changes, 1);

        const auto event = eventOf(row);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->title, c.reminder.title);
        EXPECT_EQ(event->recurrenceRule, c.rule);
        EXPECT_EQ(event->allDay, c.allDay);
        EXPECT_EQ(event->alarmOffsets, c.alarms);
        // Storing the row, sending the copy and taking in its answer must not save the event a
        // second time.
        EXPECT_EQ(eventsTitled(c.reminder.title).size(), 1u);

        const auto sent = server.lastRequestTo(kAddPath);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->fieldValue("shortcut_uuid"), c.reminder.uuid);
        EXPECT_EQ(sent->fieldValue("repeat_condition"), c.sentRepeat);
        EXPECT_TRUE(sameExtra(sent->fieldValue("extra_info"), c.sentExtra)) << sent->fieldValue("extra_info");
        EXPECT_EQ(sent->fieldValue("repeat_count"), "-1");
        EXPECT_EQ(sent->fieldValue("remind_time"), "2023-11-20 08:30");
        EXPECT_EQ(sent->fieldValue("word"), "");
        EXPECT_EQ(sent->fieldValue("contacts_person"), "");
        // Clears the rows only. Events of earlier cases remain, which is why each case has a title
        // of its own.
        S::removeAll();
    }
}

TEST_F(ShortcutRemindAdapterTest, AMeetingInvitationGetsAnEventAndIsSentBackButNoRow)
{
    // A row of the user's own with that uuid shows that the add answer touches no row.
    S::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
        "U-M", "旧", "每天", 0, "", "", "", "", "", "会议邀请", "");
    // Carries the uuid of the row above but the id 11, so both ways of finding a row can be
    // checked.
    const Reminder meeting { "11", "U-M", "会议邀请", "不重复", mondayMillis(), "", "项目评审会" };
    server.route("GET", kReadPath, Response::json(readAnswer(meeting)));
    receive(meeting.id, true);

    // Still just the row inserted by hand, whose id stays empty although the add answer brought
    // 900 for this very uuid.
    EXPECT_EQ(S::getShortcutList().size(), 1u);
    EXPECT_EQ(S::getShortcutWithShortcut_uuid("U-M").at(0).at("shortcut_id").string(), "");
    EXPECT_FALSE(S::isExistShortcut_id("11"));
    // The invitation does reach the calendar, once, even though no row refers to the event.
    EXPECT_EQ(eventsTitled("项目评审会").size(), 1u);
    ASSERT_EQ(requestsTo(kAddPath).size(), 1u);
    EXPECT_EQ(requestsTo(kAddPath)[0].fieldValue("shortcut_remind_type"), "会议邀请");
    EXPECT_EQ(changes, 1);
}

TEST_F(ShortcutRemindAdapterTest, AnAlreadyStoredReminderOnlyTellsTheScreens)
{
    S::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
        "U-7", "提交周报", "每天", 0, "", "", "", "", "", "工作汇报", "");
    // Gives the stored row the id that is about to be pushed.
    S::setShortcut_idWithShortcut_uuid("7", "U-7");
    // The uuid differs from the stored one, so the reminder can be recognised as known only by its
    // id.
    server.route("GET", kReadPath, Response::json(readAnswer({ "7", "U-OTHER", "工作汇报", "每天", mondayMillis() })));
    receive("7", false);

    EXPECT_EQ(changes, 1);
    // No second row, no copy to the server and no calendar event: a push that is repeated changes
    // nothing.
    EXPECT_EQ(S::getShortcutList().size(), 1u);
    EXPECT_EQ(server.hits("POST", kAddPath), 0);
    EXPECT_TRUE(eventsTitled("提交周报").empty());
}

TEST_F(ShortcutRemindAdapterTest, AnExpiredSignInRaisesTheAlertAndStoresNothing)
{
    server.route("GET", kReadPath, Response::json(readAnswer({ "7", "U-7", "工作汇报", "每天", mondayMillis() }, 2)));
    server.route("GET", kAcceptPath, Response::json(R"({"code":0,"zumet":{"result_code":2,"desc":"expired"}})"));
    ShortcutHandle::addShortcut("7");
    // Waits for two alerts directly, since receive() would go on after the first, with the other
    // answer possibly still on its way.
    ASSERT_TRUE(test::pumpUntil([&] { return delegate->alerts == 2; }));
    drain();
    EXPECT_EQ(delegate->alerts, 2); // the read's and the acceptance's
    EXPECT_TRUE(S::getShortcutList().empty());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(server.hits("POST", kAddPath), 0);
}

TEST_F(ShortcutRemindAdapterTest, OneInstantInMillisecondsOrSecondsIsStoredAlike)
{
    // 18:45:37 on the 21st must come out as 18:45.
    const double instant = at(2023, 11, 21, 18, 45) + 37; // seconds past the minute are dropped
    const std::string seconds = std::to_string(static_cast<long long>(instant));
    // Three more digits turn the seconds into milliseconds: the number times 1000 plus 123. The
    // unit has to be told from the value itself, as the answer does not name it.
    server.route("GET", kReadPath,
                 Response::json(readAnswer({ "5", "U-READ", "工作汇报", "每天", seconds + "123" })));
    receive("5", true);

    // Built by hand because restorePage() sets its own time, repeat text and uuid. It names no
    // result code, which counts as success.
    Json::Value page;
    page["code"] = 0;
    page["zumet"]["result"]["shortcuts"]["count"] = 1;
    // A restore splits weekdays at the full-width comma.
    page["zumet"]["result"]["shortcuts"]["shortcut"].append(
        reminderJson({ "6", "U-RESTORED", "工作汇报", "星期二，星期四", seconds }));
    server.route("GET", kRestorePath, Response::json(text(page)));
    restore();

    const platform::Dictionary read = S::getShortcutWithShortcut_uuid("U-READ").at(0);
    const platform::Dictionary restored = S::getShortcutWithShortcut_uuid("U-RESTORED").at(0);
    EXPECT_EQ(read.at("remind_time").string(), "2023-11-21 18:45");
    EXPECT_EQ(restored.at("remind_time").string(), read.at("remind_time").string());
    EXPECT_EQ(restored.at("operate_time").string(), read.at("operate_time").string());
    EXPECT_EQ(restored.at("repeat_condition").string(), "自定义");
    // Tuesday is btn1 and Thursday btn3, counted from Monday as 0, the same form a pushed reminder
    // gets.
    EXPECT_EQ(parsed(restored.at("extra_info").string()), parsed(R"({"btn1":"Tuesday","btn3":"Thursday"})"));
    // A restored reminder keeps the server's id and is not sent back.
    EXPECT_EQ(restored.at("shortcut_id").string(), "6");
    // The one add belongs to the pushed reminder.
    EXPECT_EQ(server.hits("POST", kAddPath), 1);
}

TEST_F(ShortcutRemindAdapterTest, ARestorePagesUntilItsEnd)
{
    // Each list has one entry per page that is expected to be asked for, so a page too many or too
    // few shows up as a difference in length.
    struct Case {
        const char* name;
        std::vector<std::string> pages;
        std::vector<std::string> sinceIds; // "" for none
        std::vector<std::string> pageCounts;
        std::vector<std::string> restoredCounts;
        std::size_t rows;
    };
    // The next request names the highest id so far: after 1 to 20 it asks since 20, then since 40,
    // and stops at 45 of 45. An empty page, a page without a higher id or a result code other than
    // 0 ends it early. In the page with ids 5 to 9 the restored count still grows from 20 to 25,
    // but the rows stay at 20, as those reminders are stored already. A page without a code takes
    // the envelope's, and none at all counts as 0.
    const std::vector<Case> cases {
        { "forty-five in pages of twenty",
          { restorePage(45, 1, 20), restorePage(45, 21, 40), restorePage(45, 41, 45) },
          { "", "20", "40" },
          { "20", "20", "5" },
          { "20", "40", "45" },
          45 },
        { "nothing to restore", { restorePage(0, 1, 0) }, { "" }, { "0" }, { "0" }, 0 },
        { "an empty page below the total", { restorePage(45, 1, 20), restorePage(45, 1, 0) }, { "", "20" },
          { "20", "0" }, { "20", "20" }, 20 },
        { "a page that brings no higher id", { restorePage(45, 1, 20), restorePage(45, 5, 9) }, { "", "20" },
          { "20", "5" }, { "20", "25" }, 20 },
        { "a result code ends it", { restorePage(45, 1, 20, 3) }, { "" }, { "20" }, { "20" }, 20 },
        { "pages that name no code of their own",
          { restorePage(45, 1, 20, std::nullopt), restorePage(45, 21, 40, std::nullopt),
            restorePage(45, 41, 45, std::nullopt) },
          { "", "20", "40" },
          { "20", "20", "5" },
          { "20", "40", "45" },
          45 },
        { "pages that name no code anywhere",
          { restorePage(45, 1, 20, std::nullopt, std::nullopt), restorePage(45, 21, 40, std::nullopt, std::nullopt),
            restorePage(45, 41, 45, std::nullopt, std::nullopt) },
          { "", "20", "40" },
          { "20", "20", "5" },
          { "20", "40", "45" },
          45 },
        { "a page without its code takes the envelope's", { restorePage(45, 1, 20, std::nullopt, 3) }, { "" },
          { "20" }, { "20" }, 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share ids, so rows, recorded requests and notifications of the previous case
        // have to go before the next restore.
        S::removeAll();
        server.clearRecords();
        restores.clear();
        std::vector<Response> answers;
        for (const std::string& page : c.pages)
            answers.push_back(Response::json(page));
        // Answers the requests in the listed order, one page each.
        server.script("GET", kRestorePath, answers);
        restore();

        std::vector<std::string> sinceIds;
        for (const auto& request : requestsTo(kRestorePath)) {
            // A request without the parameter is listed as the empty text, which the first page of
            // each case expects.
            sinceIds.push_back(request.queryValue("since_id").value_or(""));
            EXPECT_EQ(request.queryValue("count"), "20");
        }
        EXPECT_EQ(sinceIds, c.sinceIds);
        EXPECT_EQ(restoreField("Shortcut_Count"), c.pageCounts);
        EXPECT_EQ(restoreField("Shortcut_Restore_Count"), c.restoredCounts);
        // Zero for every page, even one that carried a result code of 3. The length also proves
        // that each page was announced exactly once.
        EXPECT_EQ(restoreField("iErrorCode"), std::vector<std::string>(c.pages.size(), "0"));
        EXPECT_EQ(S::getShortcutList().size(), c.rows);
        EXPECT_EQ(server.hits("POST", kAddPath), 0);
    }
}

TEST_F(ShortcutRemindAdapterTest, ClearingOnAWorkerRemovesEventsAndRowsAndTellsTheMainThread)
{
    // The second round finds empty tables, and the screens must still be told.
    for (const bool stored : { true, false }) {
        SCOPED_TRACE(stored ? "with reminders" : "with none");
        std::vector<std::string> identifiers;
        if (stored) {
            ShortcutHandle& calendar = *ShortcutHandle::shareShortcutHandle();
            // The first two have a row and an event. GONE keeps its identifier after its event was
            // deleted, and FAILED never gets one; clearing must get past both without stopping.
            for (const char* uuid : { "A", "B", "GONE", "FAILED" }) {
                S::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
                    uuid, uuid, "每天", 0, "", "", "", "", "", "起床闹钟", "");
                // Gives every reminder a member row as well, since clearing has to empty both
                // tables.
                S::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
                    "", uuid, "139", "李四", 1, 1);
                if (std::string(uuid) == "FAILED")
                    continue; // its calendar save failed: no identifier
                const std::string identifier =
                    calendar.addEventMyLocationSetStartDateSetEndDateSetAllDaySetNotesSetRepeatSetDaysOfWeekSetTime(
                        uuid, std::nullopt, wednesday(), wednesday() + 3600, false, "", "每天", {}, "1");
                // Ties the row to its event; this is how clearing knows which events to delete.
                // The last identifier collected is the one of GONE, because FAILED adds none.
                S::shortcut_eventIdentifierWithShortcut_uuid(identifier, uuid);
                identifiers.push_back(identifier);
            }
            // The user deleted this one in the calendar.
            calendar.deleteEvent(identifiers.back());
        }

        std::atomic<int> heardOnMain { 0 };
        std::atomic<int> heardElsewhere { 0 };
        // A counter's address serves as the observer key, so this observer is separate from the
        // fixture's. The callback picks its counter by the thread it runs on.
        const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
            &heardOnMain, S::kChangedNotification,
            [&](const platform::Notification&) { ++(platform::RunLoop::isMainThread() ? heardOnMain : heardElsewhere); });
        std::thread worker([] { ShortcutHandle::shareShortcutHandle()->deleteAll(); });
        // The main loop is not running during the join, so clearing must finish without waiting
        // for it. The notification is heard only once the loop is pumped below.
        worker.join();
        ASSERT_TRUE(test::pumpUntil([&] { return heardOnMain == 1; }));
        // The callback refers to the counters of this round, so it has to be gone before they are.
        platform::NotificationCenter::defaultCenter().removeObserver(token);

        EXPECT_EQ(heardElsewhere, 0);
        for (const std::string& identifier : identifiers)
            EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(identifier)) << identifier;
        // Reads the tables directly, so rows that the data handle might leave out of its lists
        // would be seen too.
        EXPECT_TRUE(rows(R"(SELECT id FROM "Shortcut_u1")").empty());
        EXPECT_TRUE(rows(R"(SELECT id FROM "ShortcutInviteMember_u1")").empty());
    }
}

} // namespace shortcutadaptertest
