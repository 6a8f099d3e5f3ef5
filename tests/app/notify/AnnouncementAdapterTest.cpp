/*
 * Sends the adapter's three requests to a scripted server and checks what comes of the answers: a
 * notification, rows in the user's table, a stored stamp or a sign-in alert. SetUp signs in a
 * user, makes his table and copies the watched notifications into posted, each with the stamp
 * stored at that moment. Answers arrive as the loop is pumped, so tests wait for a post or a
 * request count before reading results. Two adapters take part: the shared one behind
 * fetchAnnouncements, and the fixture's own, which notes the reports of contacts and commits.
 */
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/BroadcastModel.h"

#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "logic/core/FixedText.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/logic/command/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace commandtest;
using platform::Dictionary;
using platform::Value;
using testserver::Response;

// An absent key gives the null value, which is not equal to an empty text, so a check against ""
// also proves that the key is there. The result may refer into the notification and must not
// outlive it.
const Value& field(const platform::Notification& n, const std::string& key)
{
    auto found = n.userInfo.find(key);
    return found == n.userInfo.end() ? Value::null() : found->second;
}

using apptest::RecordingAppDelegate;

// The adapter, also noting every command that reported to it.
class KeyRecordingAdapter : public AnnouncementAdapter {
public:
    using AnnouncementAdapter::AnnouncementAdapter;

    void getPublicContactsCallback(const int& code, const std::string& message,
                                   const GetPublicContactsResponseStruct& response, const ICommand* command) override
    {
        // Noted before the base class handles the report, so an exchange that leads to a repeat is
        // counted like one that is posted.
        reported.push_back(command);
        AnnouncementAdapter::getPublicContactsCallback(code, message, response, command);
    }
    void commitPublicResCallback(const int& code, const std::string& message,
                                 const CommitPublicResResponseStruct& response, const ICommand* command) override
    {
        reported.push_back(command);
        AnnouncementAdapter::commitPublicResCallback(code, message, response, command);
    }

    // No command that reported keeps an entry.
    bool tableIsEmpty() const
    {
        // The pointers serve as keys only and are not followed here, since the commands behind
        // them may be gone.
        for (const ICommand* key : reported) {
            if (containsCommand(key))
                return false;
        }
        return true;
    }

    // Every exchange that reached a callback, in order. Counted per report,
    // not per distinct pointer: a finished command's address may be reused.
    std::vector<const ICommand*> reported;
};

constexpr const char* kUser = "u1";
// The user's id is part of the table's name, so it must match kUser. The inner quotes belong to
// the SQL identifier.
constexpr const char* kTable = "\"Announcements_table_u1\"";

class AnnouncementAdapterTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        // The id must be stored before the table is made, because the table belongs to whichever
        // user is signed in at that moment.
        platform::UserDefaults::standard().setObjectForKey(kUser, "kUserID");
        AnnouncementsDataHandle::createAnnouncementsTable();
        ui::Application::shared().setDelegate(delegate);
        for (const char* name : { AnnouncementAdapter::kAnnouncementNotification,
                                  AnnouncementAdapter::kPublicContactsNotification,
                                  AnnouncementAdapter::kCommitNotification }) {
            // The test object is the observer's key as well as the captured pointer, so TearDown
            // can remove all three observers with one call.
            platform::NotificationCenter::defaultCenter().addObserver(this, name, [this](const platform::Notification& n) {
                posted.push_back(n);
                // Reading the stamp inside the observer shows whether it was stored before the
                // post; a look after the test's wait could not tell the order.
                storedStampWhenPosted.push_back(
                    platform::UserDefaults::standard().stringForKey(AnnouncementAdapter::kResourcesTimestampKey));
            });
        }
    }

    void TearDown() override
    {
        // The centre outlives this test, so the observers must go first, or a later post would
        // call into a destroyed object. The lines after it clear the shared application, adapter
        // and database for the next test.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ui::Application::shared().reset();
        AnnouncementAdapter::resetForTesting();
        SqlDabase::Destroy();
        CommandTest::TearDown();
    }

    // Runs the loop until the server has seen `requests` requests and nothing
    // more can arrive.
    void settle(std::size_t requests)
    {
        // The count runs from the last clearRecords. The wait ends as soon as enough requests are
        // seen; the drain after it gives a surplus one time to arrive, so that an exact count
        // afterwards means something.
        EXPECT_TRUE(test::pumpUntil([&] { return server.requestCount() >= requests; }));
        drain();
    }

    static SqlDabase::Rows rows()
    {
        // The tests index a row by this column order: 0 is broad_id, 1 the title, 2 the read flag,
        // 3 the stamp.
        return GlobalDB::shareDB().Query(std::string("SELECT broad_id, broad_title, read_flag, timeaspn FROM ") + kTable
                                         + " ORDER BY id");
    }

    // Takes the items already joined by commas. The stamp goes out as a JSON number, while
    // notifications and the table show it as text.
    static std::string broadcastAnswer(const std::string& list, int resultCode = 0, int timestamp = 1700)
    {
        return R"({"code":0,"msg":"","zumet":{"result_code":)" + std::to_string(resultCode)
               + R"(,"userid":"u1","desc":"d","timestamp":)" + std::to_string(timestamp)
               + R"(,"result":{"broadcast":[)" + list + "]}}}";
    }

    static std::string item(const std::string& id, const std::string& status, const std::string& title = "t")
    {
        return R"({"broad_id":")" + id + R"(","broad_title":")" + title + R"(","read_status":")" + status + R"("})";
    }

    // Uses the shared adapter, so these fetches never show up in adapter.reported. It returns once
    // one more notification than before has come. A failed ASSERT leaves only this helper, not the
    // test that called it.
    void fetchAnnouncements(const std::string& answer)
    {
        server.route("*", "/org/broadcast.json", Response::json(answer));
        const std::size_t before = posted.size();
        INotify::GetBroadcastRequestStruct request;
        logic::setFixedText(request.timestamp, "0");
        AnnouncementAdapter::sharedAnnouncementAdapter()->getBroadcast(request);
        ASSERT_TRUE(test::pumpUntil([&] { return posted.size() > before; }));
    }

    // Built on the same notify instance that the manager module hands out, but separate from the
    // shared adapter.
    KeyRecordingAdapter adapter { ManagerModule::sharedManagerModule()->getINotifyInstance() };
    std::shared_ptr<RecordingAppDelegate> delegate = std::make_shared<RecordingAppDelegate>();
    std::vector<platform::Notification> posted;
    // Runs parallel to posted: the entry at an index is the stamp that was stored when that
    // notification came.
    std::vector<std::string> storedStampWhenPosted;
};

TEST_F(AnnouncementAdapterTest, NewAnnouncementsAreStoredOnceWithTheServersReadState)
{
    // Leading spaces, a sign and zeros are skipped, and the next character decides: " +0007" comes
    // to 7 and counts as read, "Yes" and "true" count by their first letter. "-0" and "000" have
    // nothing left and count as unread, as do "" and "no".
    const std::pair<const char*, const char*> statuses[] = {
        { "1", "1" }, { "0", "0" }, { "Yes", "1" }, { " +0007", "1" }, { "true", "1" },
        { "", "0" },  { "no", "0" }, { "-0", "0" }, { "000", "0" },
    };
    std::string list;
    // The ids run from 100 upwards, so the announcement 100 + i carries the status at index i.
    for (std::size_t i = 0; i < std::size(statuses); ++i)
        list += (i ? "," : "") + item(std::to_string(100 + i), statuses[i].first);
    fetchAnnouncements(broadcastAnswer(list));

    // This refers into posted, as models does below. Both are used only before the next fetch,
    // which appends to posted and may move its elements.
    const auto& n = posted.back();
    EXPECT_EQ(n.name, "annoucement_notification");
    for (auto [key, text] : { std::pair { "errorCode", "0" }, { "strErrorMsg", "" }, { "result_code", "0" },
                              { "desc", "d" }, { "userid", "u1" }, { "timestamp", "1700" } })
        EXPECT_EQ(field(n, key), Value(text)) << key;
    const auto& models = field(n, "broadcastList").array();
    ASSERT_EQ(models.size(), std::size(statuses));
    auto first = models[0].objectAs<BroadcastModel>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->strBroadID, "100");
    EXPECT_EQ(first->strBroadReadStatus, "1");
    // An item has no stamp of its own; it gets the one of the whole answer.
    EXPECT_EQ(first->strTimeaspn, "1700");

    auto stored = rows();
    ASSERT_EQ(stored.size(), std::size(statuses));
    std::size_t i = 0;
    for (const auto& [number, row] : stored) {
        SCOPED_TRACE(statuses[i].first);
        EXPECT_EQ(row[0], std::to_string(100 + i));
        EXPECT_EQ(row[2], statuses[i].second);
        EXPECT_EQ(row[3], "1700");
        ++i;
    }

    // Known ones are not stored again; only their read flag follows the server.
    fetchAnnouncements(broadcastAnswer(item("100", "0", "changed") + "," + item("101", "1") + "," + item("200", "1"), 0, 1800));
    // The second answer changed three things: 100 went from read to unread, 101 from unread to
    // read, and 200 is new. That makes one row more than before.
    stored = rows();
    ASSERT_EQ(stored.size(), std::size(statuses) + 1);
    // The title "changed" and the stamp 1800 were not taken over for a known announcement, only
    // the flag.
    EXPECT_EQ(stored.at("1"), (SqlDabase::Row { "100", "t", "0", "1700" }));
    EXPECT_EQ(stored.at("2")[2], "1");
    EXPECT_EQ(stored.rbegin()->second, (SqlDabase::Row { "200", "t", "1", "1800" }));
    // With 1700 and 1800 both stored, the smallest one is given.
    EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), "1700");
}

TEST_F(AnnouncementAdapterTest, AnAnswerBeforeTheSignInMadeTheTableIsStillStored)
{
    // The announcements request travels beside the policy request, whose
    // answer makes the user's tables; this answer came first.
    ASSERT_TRUE(GlobalDB::shareDB().Execute(std::string("DROP TABLE ") + kTable));
    fetchAnnouncements(broadcastAnswer(item("300", "0") + "," + item("301", "1") + "," + item("302", "0")));
    EXPECT_EQ(rows().size(), 3u);
    // 300 and 302 are unread, 301 is read.
    EXPECT_EQ(AnnouncementsDataHandle::getUnReadAnnouncementsCount(), 2);
    EXPECT_TRUE(AnnouncementsDataHandle::isExistAnnouncements("301"));
}

TEST_F(AnnouncementAdapterTest, AnEmptyOrFailedFetchPostsAnEmptyListAndStoresNothing)
{
    // This answer has no result at all, yet the notification must still carry a list, an empty
    // one, so that observers can read it without a check.
    fetchAnnouncements(R"({"code":0,"zumet":{"result_code":0,"timestamp":5}})");
    EXPECT_EQ(field(posted.back(), "broadcastList").size(), 0u);
    EXPECT_EQ(field(posted.back(), "timestamp"), Value("5"));

    // A network error is reported at once: announcements are never repeated.
    server.clearRecords();
    fetchAnnouncements("{}");
    // Replaces the route set by the fetch before, so the next request meets a server error.
    server.route("*", "/org/broadcast.json", Response::json("{}", 500));
    INotify::GetBroadcastRequestStruct request;
    adapter.getBroadcast(request);
    // The third post: one for each of the two fetches above and one for this failure.
    ASSERT_TRUE(test::pumpUntil([&] { return posted.size() == 3; }));
    settle(2);
    // One request for the "{}" answer and one for the error 500. A repeat would have made it
    // three.
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_EQ(posted.size(), 3u);
    EXPECT_EQ(field(posted.back(), "errorCode"), Value("-2"));
    EXPECT_EQ(field(posted.back(), "strErrorMsg"), Value("服务器请求失败"));
    EXPECT_EQ(field(posted.back(), "broadcastList").size(), 0u);
    EXPECT_TRUE(rows().empty());
}

TEST_F(AnnouncementAdapterTest, AnExpiredSignInRaisesTheAlertAndPostsNothing)
{
    // A result code of 2 stands for the expired sign-in. The contacts answer sends it as the text
    // "2", the other two as a number, and both forms must be understood.
    server.route("*", "/org/broadcast.json", Response::json(broadcastAnswer(item("1", "1"), 2)));
    server.route("*", "/org/orgpubliccontractlist.json", Response::json(R"({"code":0,"zumet":{"result_code":"2"}})"));
    server.route("*", "/org/public_res_commit.json", Response::json(R"({"code":0,"zumet":{"result_code":2}})"));
    adapter.getBroadcast({});
    adapter.getPublicContacts({});
    adapter.commitPublicRes({});
    ASSERT_TRUE(test::pumpUntil([&] { return delegate->alerts == 3; }));
    // Waits for late arrivals, so that the empty posted below is not just a matter of looking too
    // early.
    settle(3);
    EXPECT_EQ(delegate->alerts, 3);
    EXPECT_TRUE(posted.empty());
    // The answer did carry an announcement, and it must not be stored.
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(adapter.tableIsEmpty());
    // Three commands were answered, but the recording adapter overrides only the callbacks for
    // contacts and commits, so the announcements are not noted.
    EXPECT_EQ(adapter.reported.size(), 2u);

    // Without a delegate that offers the hook nothing happens at all.
    ui::Application::shared().reset();
    adapter.commitPublicRes({});
    // The records were not cleared, so this is the fourth request of the test. It is waited for to
    // make sure that the answer was really handled without a delegate.
    settle(4);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_TRUE(posted.empty());
}

TEST_F(AnnouncementAdapterTest, PublicContactsAndCommitsAreRepeatedOnceAfterANetworkError)
{
    // Both requests are captured by reference in the table below, so they must live as long as it
    // does. They carry values of their own, so that a repeat with an empty request would be
    // noticed.
    INotify::GetPublicContractsRequestStruct contacts;
    logic::setFixedText(contacts.timestamp, "42");
    INotify::CommitPublicResRequestStruct commit;
    logic::setFixedText(commit.title, "Desk");
    logic::setFixedText(commit.number0, "110");

    struct Case {
        const char* name;
        const char* path;
        std::function<void()> send;
        const char* notification;
        const char* codeKey;
    };
    // The two notifications name their error code differently, "errorCode" and "iErrorCode", so
    // each case brings its key.
    const Case cases[] = {
        { "public contacts", "/org/orgpubliccontractlist.json", [&] { adapter.getPublicContacts(contacts); },
          "GETPUBLICCONTACTS_NOTIFICATION", "errorCode" },
        { "commit", "/org/public_res_commit.json", [&] { adapter.commitPublicRes(commit); },
          "commitPublicRes_NOTIFICATION", "iErrorCode" },
    };
    const std::string success = R"({"code":0,"msg":"","zumet":{"result_code":0}})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two network errors: the second is reported.
        posted.clear();
        server.clearRecords();
        // The answers are used up in order: 500 for the first request, 503 for its repeat.
        server.script("*", c.path, { Response::json("{}", 500), Response::json("{}", 503) });
        c.send();
        ASSERT_TRUE(test::pumpUntil([&] { return !posted.empty(); }));
        settle(2);
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        // The repeat must be the same request again, in address as well as in body.
        EXPECT_EQ(requests[0].target, requests[1].target);
        EXPECT_EQ(requests[0].body, requests[1].body);
        // Two exchanges failed but only one notification came, so the first failure stayed inside
        // the adapter.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, c.notification);
        EXPECT_EQ(field(posted[0], c.codeKey), Value("-2"));
        // The entry that marks a repeat must be gone once the exchange is over. One left behind
        // could be met by a later command at the same address.
        EXPECT_TRUE(adapter.tableIsEmpty());

        // A network error, then an answer: only the answer is reported.
        posted.clear();
        server.clearRecords();
        // The repeat succeeds, so the 502 before it must leave no trace in what is posted.
        server.script("*", c.path, { Response::json("{}", 502), Response::json(success) });
        c.send();
        ASSERT_TRUE(test::pumpUntil([&] { return !posted.empty(); }));
        settle(2);
        EXPECT_EQ(server.requestCount(), 2u);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(field(posted[0], c.codeKey), Value("0"));
        EXPECT_TRUE(adapter.tableIsEmpty());

        // An unreadable answer is no network error: reported at once.
        posted.clear();
        server.clearRecords();
        server.script("*", c.path, { Response::text("<html>") });
        c.send();
        ASSERT_TRUE(test::pumpUntil([&] { return !posted.empty(); }));
        settle(1);
        EXPECT_EQ(server.requestCount(), 1u);
        // The code -1 marks an answer that could not be read, as opposed to -2 for a network
        // error, and only the latter earns a repeat.
        EXPECT_EQ(field(posted[0], c.codeKey), Value("-1"));
        EXPECT_TRUE(adapter.tableIsEmpty());
    }
    // Per case 2 + 2 + 1 exchanges, each reported once.
    EXPECT_EQ(adapter.reported.size(), 10u);
}

TEST_F(AnnouncementAdapterTest, CommitReportsAnAcceptedResourceAsZeroAndARefusedOneAsItsResultCode)
{
    struct Case {
        const char* zumet;
        const char* errorCode;
    };
    // The outer code is 0 in all three cases, so the reported code comes from the inner result. If
    // that has no result code, -1 is reported, not success.
    const Case cases[] = {
        { R"({"result_code":0,"desc":"ok"})", "0" },
        { R"({"result_code":5,"desc":"refused"})", "5" },
        { R"({"desc":"no result code"})", "-1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zumet);
        posted.clear();
        server.route("*", "/org/public_res_commit.json",
                     Response::json(std::string(R"({"code":0,"msg":"好","zumet":)") + c.zumet + "}"));
        adapter.commitPublicRes({});
        ASSERT_TRUE(test::pumpUntil([&] { return !posted.empty(); }));
        // The whole dictionary is compared, so no other key may be present. The message is the
        // outer "msg", not the inner "desc".
        EXPECT_EQ(posted[0].userInfo, (Dictionary { { "iErrorCode", c.errorCode }, { "StrErrorMsg", "好" } }));
    }
}

TEST_F(AnnouncementAdapterTest, PublicContactsStoreANewStampBeforePosting)
{
    // An older stamp is in place, so the test can tell a stamp that was kept from one that was
    // never there.
    platform::UserDefaults::standard().setObjectForKey("old", AnnouncementAdapter::kResourcesTimestampKey);
    server.script("*", "/org/orgpubliccontractlist.json",
                  { Response::json(R"({"code":0,"msg":"m","zumet":{"result_code":0,"userid":"u1","desc":"d",
                        "timeaspn":"","result":{"contacts":{"contact":[]}}}})"),
                    Response::json(R"({"code":0,"msg":"m","zumet":{"result_code":0,"userid":"u1","desc":"d",
                        "timeaspn":"900","result":{"contacts":{"contact":[{"title":"T","phone_number":"1",
                        "phone_number1":"2","phone_number2":"3","mail":"m@x"}]}}}})") });
    adapter.getPublicContacts({});
    ASSERT_TRUE(test::pumpUntil([&] { return posted.size() == 1; }));
    // Sent only after the first post, so the scripted answers and the recorded stamps keep the
    // same order.
    adapter.getPublicContacts({});
    ASSERT_TRUE(test::pumpUntil([&] { return posted.size() == 2; }));

    // The first answer has an empty stamp and leaves "old" alone. The second brings "900", which
    // was already stored when its notification came.
    EXPECT_EQ(storedStampWhenPosted, (std::vector<std::string> { "old", "900" }));
    // The notification passes on what the server sent, even though the empty stamp was not stored.
    EXPECT_EQ(field(posted[0], "timeaspn"), Value(""));
    const auto& n = posted[1];
    for (auto [key, text] : { std::pair { "errorCode", "0" }, { "strErrorMsg", "m" }, { "result_code", "0" },
                              { "desc", "d" }, { "userid", "u1" }, { "timeaspn", "900" } })
        EXPECT_EQ(field(n, key), Value(text)) << key;
    const auto& list = field(n, "contacts").array();
    ASSERT_EQ(list.size(), 1u);
    // The server left out desc, phone_number3 and phone_number4. They are still present as empty
    // texts, so readers find all eight keys.
    EXPECT_EQ(list[0].dictionary(), (Dictionary { { "title", "T" }, { "desc", "" }, { "phone_number", "1" },
                                                  { "phone_number1", "2" }, { "phone_number2", "3" },
                                                  { "phone_number3", "" }, { "phone_number4", "" },
                                                  { "mail", "m@x" } }));
    // The request sends the stamp it is given.
    EXPECT_EQ(server.lastRequest()->queryValue("timestamp"), "");
}

TEST_F(AnnouncementAdapterTest, TheStoreBindsItsValuesAndSendsTheSmallestStamp)
{
    // An empty table gives "0" and not an empty text.
    EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), "0");
    BroadcastModel model;
    // The quote would end the text early if the id were pasted into the SQL. Bound as a value, it
    // is found as a whole, and its beginning "it" finds nothing.
    model.strBroadID = "it's";
    model.strTimeaspn = "500";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model));
    EXPECT_TRUE(AnnouncementsDataHandle::isExistAnnouncements("it's"));
    EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements("it"));
    model.strBroadID = "2";
    model.strTimeaspn = "900";
    model.bHaveRead = true;
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model));
    EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), "500");
    model.strBroadID = "3";
    // Compared as text, "500" would come before "90" and stay the smallest; as numbers, 90 is.
    model.strTimeaspn = "90";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model));
    EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), "90");  // by number, not by text
    // The key "2" is the row's number in the table. It happens to equal the announcement's id,
    // because that one was inserted second.
    EXPECT_EQ(rows().at("2")[2], "1");
    ASSERT_TRUE(AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag("2", false));
    EXPECT_EQ(rows().at("2")[2], "0");

    // Another user has a table of his own.
    platform::UserDefaults::standard().setObjectForKey("u2", "kUserID");
    // SetUp made a table only for the first user. For the second, the store must answer as if it
    // were empty: nothing found, and the stamp "0".
    EXPECT_FALSE(AnnouncementsDataHandle::isExistAnnouncements("2"));
    EXPECT_EQ(AnnouncementsDataHandle::getTimespn(), "0");
}

} // namespace
