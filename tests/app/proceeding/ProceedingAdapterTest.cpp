/*
 * Runs restore, read and download requests through the adapter against a scripted test server,
 * then checks the notifications posted, the requests the server recorded, and the rows and
 * calendar events stored. One fixture observes three notification names, so results reach a test
 * as entries in posted, in order of arrival. Requests are asynchronous: a test prepares the
 * server's answer, starts the request, pumps until a condition holds and then compares. The
 * adapter is a shared object, so TearDown resets it along with the tables.
 */
#include "app/proceeding/ProceedingAdapter.h"

#include "app/shell/Utility.h"
#include "logic/core/Settings.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"
#include "tests/logic/command/CommandTestSupport.h"
#include "tests/support/TestSupport.h"

#include <map>

namespace {

using namespace proceedingtables;
using H = ProceedingDataHandle;
using testserver::Response;

constexpr const char* kRestorePath = "/events/restore.json";
constexpr const char* kReadPath = "/events/read.json";
constexpr const char* kSureReadPath = "/events/sure_read.json";

// One event of a read or restore answer.
std::string eventJson(int id, const std::string& start = "2023-11-20T08:30:00Z",
                      const std::string& end = "2023-11-20T09:30:00Z", const std::string& position = "会议室")
{
    const std::string n = std::to_string(id);
    // The identifying values derive from the id: 7 gives uuid U-7, message id M-7 and a second
    // member with number 1397. The user's own number appears both as sponsor and as first member,
    // which lets a test see that the two are treated differently when stored.
    return R"({"event_id":")" + n + R"(","event_uuid":"U-)" + n + R"(","title":"事件)" + n + R"(","position":")"
        + position + R"(","type":"1","repeat":"不重复","remind":"0","repeate_count":"0","start_time":")" + start
        + R"(","end_time":")" + end + R"(","desc_text":"备注","last_read_time":"2023-11-14T08:00:00Z",)"
        + R"("last_modify_time":"2023-11-14T07:00:00Z","c_event_id":"0","client_mess_id":"M-)" + n
        + R"(","is_read":0,"status":"0","multi_persons":{"sponsor":{"number":")" + kSelfNo
        + R"(","display_name":"我"},"members":{"member":[{"number":")" + kSelfNo
        + R"(","display_name":"我自己"},{"number":"139)" + n + R"(","display_name":"成员甲)" + n + R"("}]}}})";
}

// The count is the total the server claims and is independent of the events on the page. A firstId
// above lastId, as in restorePage(45, 1, 0), gives an empty event list under a total of 45.
std::string restorePage(int count, int firstId, int lastId, int resultCode = 0)
{
    std::string events;
    for (int id = firstId; id <= lastId; ++id)
        events += (events.empty() ? "" : ",") + eventJson(id);
    return R"({"code":0,"msg":"ok","events":{"result_code":)" + std::to_string(resultCode) + R"(,"count":)"
        + std::to_string(count) + R"(,"event":[)" + events + "]}}";
}

// A missing key and a value that is not a string both give the marker text, which keeps them apart
// from a key that is present with an empty string.
std::string field(const platform::Notification& n, const std::string& key)
{
    auto found = n.userInfo.find(key);
    return found == n.userInfo.end() || !found->second.isString() ? "<none>" : found->second.string();
}

class ProceedingAdapterTest : public commandtest::CommandTest, protected TablesFixture {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // A fatal failure here makes the test framework skip the test body, but TearDown still
        // runs.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        setUpTables();
        // The names share one vector, so a test that expects a single kind of notification also
        // notices a stray one of another kind. Registering with this as the key lets one
        // removeObserver call drop them together.
        for (const char* name : { ProceedingAdapter::kReadNotification, ProceedingAdapter::kRestoreNotification,
                                  ProceedingAdapter::kDownloadNotification })
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posted.push_back(n); });
        // Default answer for acknowledgements, so a test that reads events only has to supply the
        // events themselves.
        server.route("GET", kSureReadPath, Response::json(R"({"code":0,"msg":"ok","event":{"return_code":0}})"));
    }

    void TearDown() override
    {
        // Presses the first button of one alert after another until no press succeeds, so no alert
        // stays open for the next test.
        while (ui::ScreenDriver::pressAlertButton(0)) { }
        // The observer's lambda holds a pointer to this fixture and must be gone before the
        // fixture is destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ProceedingAdapter::resetForTesting();
        tearDownTables();
        CommandTest::TearDown();
    }

    static ProceedingAdapter& adapter() { return *ProceedingAdapter::sharedProceedingAdapter(); }

    // Starts a restore as the events manager does and waits until it ends.
    void restore()
    {
        // The flag is also the wait condition below. Left true by an earlier restore, it would end
        // the pump before the first answer arrived.
        adapter().restoreFinished = false;
        adapter().initRestoreCount();
        adapter().eventRestore(ProceedingAdapter::restoreRequest(-1));
        // A timeout is recorded without leaving the helper, so the caller's own checks still run
        // and show how far the restore came.
        EXPECT_TRUE(test::pumpUntil([&] { return adapter().restoreFinished; }));
        test::pumpUntil([] { return false; }, 0.1); // a further page must not come
    }

    // Gives one entry per notification, in order of arrival. A notification without the key still
    // adds the marker text, so the length of the result also checks how many were posted.
    std::vector<std::string> posts(const std::string& key) const
    {
        std::vector<std::string> out;
        for (const auto& n : posted)
            out.push_back(field(n, key));
        return out;
    }

    // The server's list covers the whole test so far, so a test with several rounds has to
    // subtract the earlier requests.
    std::vector<testserver::Request> requestsTo(const std::string& path) const
    {
        std::vector<testserver::Request> out;
        for (const auto& request : server.requests())
            if (request.path == path)
                out.push_back(request);
        return out;
    }

    // Filled by the observer while the loop is pumped. Tests with several rounds clear it or count
    // on from the previous size.
    std::vector<platform::Notification> posted;
};

TEST_F(ProceedingAdapterTest, ARestoreOfTwentyFiveTakesTwoPagesOfTheSameWindow)
{
    // Both pages announce the total of 25. After page one 20 events have arrived, fewer than 25,
    // so a second page is due; its 5 events reach the total and no third request may follow.
    server.script("GET", kRestorePath, { Response::json(restorePage(25, 1, 20)), Response::json(restorePage(25, 21, 25)) });
    // The capture has to enclose the whole restore, because the last checks compare what went to
    // standard output with what went to the log file.
    testing::internal::CaptureStdout();
    restore();
    const std::string out = testing::internal::GetCapturedStdout();

    const auto requests = requestsTo(kRestorePath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].queryValue("since_id"), std::nullopt); // -1: the first page
    // 20 is the highest id on page one, and the next page continues from there.
    EXPECT_EQ(requests[1].queryValue("since_id"), "20");
    for (const auto& request : requests) {
        // The window is the 90 days up to 2023-11-15. Both pages must carry the same dates, or the
        // second would page through a different set of events.
        EXPECT_EQ(request.queryValue("from_time"), "2023-08-17");
        EXPECT_EQ(request.queryValue("to_time"), "2023-11-15");
        EXPECT_EQ(request.queryValue("count"), "20");
    }
    // The three counts differ in meaning: events on this page (20, 5), events received so far (20,
    // 25) and the total announced by the server (25, 25).
    EXPECT_EQ(posts("EventRestoreResponseCurrentCount"), (std::vector<std::string> { "20", "5" }));
    EXPECT_EQ(posts("EventRestoreCount"), (std::vector<std::string> { "20", "25" }));
    EXPECT_EQ(posts("EventRestoreResponseCount"), (std::vector<std::string> { "25", "25" }));
    EXPECT_EQ(posts("result_code"), (std::vector<std::string> { "0", "0" }));
    EXPECT_TRUE(adapter().restoreFinished);
    EXPECT_EQ(H::getMaxEventID(), 25);
    EXPECT_EQ(rows("SELECT count(*) FROM \"Proceeding_u1\"")[0][0], "25");

    // Member names and event ids are expected in the log file, while the names must not appear on
    // standard output.
    const std::string log = test::logFileText(getDocumentDir());
    EXPECT_NE(log.find("name2:成员甲7"), std::string::npos);
    EXPECT_NE(log.find("event_id:25"), std::string::npos);
    EXPECT_EQ(out.find("成员甲"), std::string::npos);
    EXPECT_EQ(out.find("name2:"), std::string::npos);
}

TEST_F(ProceedingAdapterTest, AResultCodeAnErrorAnEmptyPageOrRepeatedIdsEndTheRestore)
{
    // The two code lists hold one entry per expected notification, so their length also fixes how
    // many pages are announced.
    struct Case {
        const char* name;
        std::vector<Response> pages;
        std::size_t requests;
        std::vector<std::string> errorCodes;
        std::vector<std::string> resultCodes;
    };
    // Each case stays below its announced total, so reaching the total cannot be what ends the
    // restore. In the last one, ids 41 to 43 leave 42 of 45 events outstanding and a second
    // request goes out; the same ids come back, and no third may follow.
    const Case cases[] = {
        { "result code 1", { Response::json(restorePage(25, 31, 33, 1)) }, 1, { "0" }, { "1" } },
        { "HTTP 500", { Response::json("{}", 500) }, 1, { "-2" }, { "-1" } },
        { "an empty page below the total", { Response::json(restorePage(45, 1, 0)) }, 1, { "0" }, { "0" } },
        { "a page that repeats the last ids",
          { Response::json(restorePage(45, 41, 43)), Response::json(restorePage(45, 41, 43)) },
          2,
          { "0", "0" },
          { "0", "0" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server and one database, so only the growth since this point belongs
        // to the current case.
        const std::size_t before = requestsTo(kRestorePath).size();
        posted.clear();
        server.script("GET", kRestorePath, c.pages);
        restore();
        EXPECT_EQ(requestsTo(kRestorePath).size() - before, c.requests);
        EXPECT_EQ(posts("iErrorCode"), c.errorCodes);
        EXPECT_EQ(posts("result_code"), c.resultCodes);
        EXPECT_TRUE(adapter().restoreFinished);
    }
    // The repeated page stored its events once.
    EXPECT_EQ(rows("SELECT count(*) FROM \"Proceeding_u1\" WHERE event_id BETWEEN 41 AND 43")[0][0], "3");
}

TEST_F(ProceedingAdapterTest, AReadReplyIsAcknowledgedStoredOnceAndAnnounced)
{
    // Event 7 is already stored, under a title that differs from the one in the reply, so an
    // overwrite would show.
    H::insertWithID(7, "U-7", "旧", "旧处", "1", "不重复", 0, 0, "2023-11-20 08:30", "2023-11-20 09:30", "", "", "", 0,
                    "M-7", 0, 0, 0, "");
    // Event 7 is known and event 8 is new. Event 8 lies in 2013 and has an empty position, which
    // exercises the done flag and the placeholder text.
    server.route("GET", kReadPath,
                 Response::json(R"({"code":0,"msg":"ok","events":{"event":[)" + eventJson(7) + ","
                                + eventJson(8, "2013-05-06T08:30:00Z", "2013-05-06T09:30:00Z", "") + "]}}"));
    IProceeding::EvnetReadRequestStruct request;
    request.count = 20;
    ManagerModule::sharedManagerModule()->getIProceedingInstance()->eventRead(&adapter(), request);
    // Waits for both the notification and the two acknowledgements, as either may come last. The
    // extra pump afterwards gives a surplus one time to arrive before the exact counts are
    // checked.
    ASSERT_TRUE(test::pumpUntil([&] { return !posted.empty() && requestsTo(kSureReadPath).size() >= 2; }));
    test::pumpUntil([] { return false; }, 0.1);

    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, "EVENT_READ_NOTIFICATION");
    EXPECT_EQ(field(posted[0], "iErrorCode"), "0");
    EXPECT_EQ(field(posted[0], "strErrorMsg"), "ok");
    const auto receipts = requestsTo(kSureReadPath);
    ASSERT_EQ(receipts.size(), 2u);
    // The known event is acknowledged as well as the new one. Each receipt names its event by uuid
    // alone, in the order of the reply.
    for (std::size_t i = 0; i < receipts.size(); ++i) {
        EXPECT_EQ(receipts[i].queryValue("event_uuid"), i == 0 ? "U-7" : "U-8");
        EXPECT_EQ(receipts[i].queryValue("event_id"), std::nullopt);
        EXPECT_EQ(receipts[i].queryValue("c_event_id"), std::nullopt);
    }

    // The stored event stays as it was.
    EXPECT_EQ(rows("SELECT title FROM \"Proceeding_u1\" WHERE event_id = 7"),
              (std::vector<std::vector<std::string>> { { "旧" } }));
    // Times are stored to the minute without the T and Z: 2013-05-06T08:30:00Z becomes 2013-05-06
    // 08:30. The row counts as done because its end has passed.
    const auto stored = rows("SELECT position, start_time, end_time, last_read_time, doned, eventIdentifier "
                             "FROM \"Proceeding_u1\" WHERE event_id = 8");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "无");
    EXPECT_EQ(stored[0][1], "2013-05-06 08:30");
    EXPECT_EQ(stored[0][2], "2013-05-06 09:30");
    EXPECT_EQ(stored[0][3], "2023-11-14 08:00");
    EXPECT_EQ(stored[0][4], "1");
    // The identifier column is the link from the row to its calendar event, so the lookup proves
    // that both were written and belong together.
    const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(stored[0][5]);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->startDate, at(2013, 5, 6, 8, 30));
    EXPECT_EQ(event->endDate, at(2013, 5, 6, 9, 30));
    EXPECT_EQ(event->location, "无");
    EXPECT_EQ(event->title, "事件8");
    EXPECT_EQ(event->notes, "备注");
    EXPECT_EQ(event->alarmOffsets, std::vector<double> { -60 });

    // The sponsor stays although it is the user; the user as member does not.
    EXPECT_EQ(rows("SELECT number, type, status FROM \"ProceedingMember_u1\" WHERE event_id = 8 ORDER BY id"),
              (std::vector<std::vector<std::string>> { { kSelfNo, "0", "0" }, { "1398", "1", "0" } }));
    // The known event is skipped as a whole: the members in its reply are not added either.
    EXPECT_TRUE(rows("SELECT id FROM \"ProceedingMember_u1\" WHERE event_id = 7").empty());
}

TEST_F(ProceedingAdapterTest, WithoutCalendarOrParsableTimesTheRowHasNoCalendarEvent)
{
    IProceedingCallback::EventReadResponseStruct event;
    event.event_id = "5";
    event.title = "短时间";
    // Neither text contains a full date and time. They are expected in the row unchanged, with
    // doned 0 although the day is long past, and with no calendar event.
    event.start_time = "2013-05-06";
    event.end_time = "2013-05-06 09";
    ProceedingAdapter::storeEvent(event, true);
    EXPECT_EQ(rows("SELECT start_time, end_time, doned, eventIdentifier FROM \"Proceeding_u1\" WHERE event_id = 5"),
              (std::vector<std::vector<std::string>> { { "2013-05-06", "2013-05-06 09", "0", "" } }));

    // The times are complete now, as the reformatted start_time below shows, so the denied access
    // is what leaves the identifier empty.
    platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Denied);
    event.event_id = "6";
    event.start_time = "2023-11-20T08:30:00Z";
    event.end_time = "2023-11-20T09:30:00Z";
    ProceedingAdapter::storeEvent(event, true);
    EXPECT_EQ(rows("SELECT start_time, doned, eventIdentifier FROM \"Proceeding_u1\" WHERE event_id = 6"),
              (std::vector<std::vector<std::string>> { { "2023-11-20 08:30", "0", "" } }));
    EXPECT_TRUE(ShortcutHandle::shareStore()->eventsMatching(at(2023, 11, 20), at(2023, 11, 21), {}).empty());
}

TEST_F(ProceedingAdapterTest, TheDownloadInformationCarriesEveryKeyAlsoOnAFailure)
{
    // The reply's keys are matched as spelled here, including the space at the end of the result
    // code's key. The numbers 3, 17 and 42 are expected as strings in the notification.
    server.route("POST", "/app/downloadapp.json",
                 Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code ":3,"timeaspn":17,"uid":42,"desc":"说明",)"
                                R"("result":{"downloadversion":"2.0","downloadimg":"http://h/i.png",)"
                                R"("downloadurl":"http://h/app","downloadphone":"MTM5","downloademail":"YUBi"}}})"));
    adapter().appDownloadApp({});
    ASSERT_TRUE(test::pumpUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted.back().name, "APPDOWNLOADAPP_NOTIFICATION");
    EXPECT_EQ(posted.back().userInfo,
              (platform::Dictionary { { "iErrorCode", "0" }, { "strErrorMsg", "ok" }, { "return_code", "3" },
                                      { "timeaspn", "17" }, { "uid", "42" }, { "downloadversion", "2.0" },
                                      { "desc", "说明" }, { "downloadimg", "http://h/i.png" },
                                      { "downloadurl", "http://h/app" }, { "downloadphone", "MTM5" },
                                      { "downloademail", "YUBi" } }));

    // The same path now fails. The first notification is kept, so the wait is for a size of 2.
    server.route("POST", "/app/downloadapp.json", Response::json("{}", 500));
    adapter().appDownloadApp({});
    ASSERT_TRUE(test::pumpUntil([&] { return posted.size() == 2; }));
    const auto& failed = posted.back().userInfo;
    // The success case above has 11 keys as well, so an observer can read each of them without
    // first checking for an error.
    EXPECT_EQ(failed.size(), 11u);
    EXPECT_EQ(field(posted.back(), "iErrorCode"), "-2");
    EXPECT_EQ(field(posted.back(), "return_code"), "-1"); // a failure never reads as a success
    // An empty string here means the key is present; a missing key would give the marker text of
    // field().
    EXPECT_EQ(field(posted.back(), "downloadurl"), "");
}

} // namespace
