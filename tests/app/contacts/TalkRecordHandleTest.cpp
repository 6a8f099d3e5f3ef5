// The call-log reader on real files in the test's device root: what it
// lists, the missed-call count and its notification, the stored timestamp,
// the frequently-called table, and a log it must never change.

#include "app/contacts/TalkRecordHandle.h"

#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/CallHistory.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace calllog_test {

namespace fs = std::filesystem;
using H = ProjectTeamDatabaseHandle;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kStart = 1699000000;

class CountingDelegate : public CallHistoryDelegate {
public:
    void refreshFavoriteContacts() override { ++refreshes; }
    int refreshes { 0 };
};

void seed(const std::vector<platform::CallHistoryRecord>& calls)
{
    std::string error;
    ASSERT_TRUE(platform::CallHistory::append(calls, &error)) << error;
}

std::string logPath() { return platform::CallHistory::pathForCurrentRoot(); }

std::vector<std::string> addresses(const CallRecordList& records)
{
    std::vector<std::string> out;
    for (const CallRecord& record : records)
        out.push_back(record.at("address"));
    return out;
}

std::optional<std::string> storedTimestamp()
{
    const platform::Value value = platform::UserDefaults::standard().objectForKey(TalkRecordHandle::kTimestampKey);
    if (value.isNull())
        return std::nullopt;
    return platform::UserDefaults::standard().stringForKey(TalkRecordHandle::kTimestampKey);
}

// address -> (numberOfCalls, totalCallDuration, date)
std::map<std::string, std::vector<std::string>> favourites()
{
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& row : H::selectAllFavoriteContacts())
        out[row.at("address").string()] = { row.at("numberOfCalls").string(), row.at("totalCallDuration").string(),
                                            row.at("date").string() };
    return out;
}

bool favouriteTableExists()
{
    return !GlobalDB::shareDB()
                .Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'FavoriteContacts'")
                .empty();
}

class TalkRecordHandleTest : public testing::Test {
protected:
    void SetUp() override
    {
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
    }
    void TearDown() override
    {
        SqlDabase::Destroy();
        TalkRecordHandle::resetSharedForTesting();
    }

    // The data folder moves with the marker: the main database follows.
    static void jailbreak()
    {
        fs::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
    }

    test::PinnedTimeZone zone;
    test::PostRecorder posts { { TalkRecordHandle::kUnacceptCallNotification } };
};

TEST_F(TalkRecordHandleTest, WithoutTheJailbreakMarkerNothingIsRead)
{
    seed({ { "13800138000", kStart, 0, 4 } });
    TalkRecordHandle reader;
    EXPECT_FALSE(reader.bCanReadTalkRecord());
    reader.reloadCallLogs();
    EXPECT_EQ(reader.callRecords(), nullptr);
    EXPECT_EQ(reader.unreadCount(), 0);
    EXPECT_TRUE(posts.posts.empty());
    EXPECT_EQ(storedTimestamp(), std::nullopt);
}

TEST_F(TalkRecordHandleTest, ListsTheLogNewestFirstAsTextsAndLeavesTheFileAsItWas)
{
    jailbreak();
    // A row the phone wrote oddly, oldest: texts where numbers belong.
    seed({});
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(logPath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO call (address, date, duration, flags, name) "
                               "VALUES ('x', 'soon', 'long', 'odd', '王五')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    seed({ { "10086", kStart, 12, 5 }, { "13800138000", kStart + 60, 0, 4 }, { "+8613900139000", kStart + 120, 30, 4 } });
    const std::string before = platform::Files::read(logPath()).value_or("");
    struct stat statBefore {};
    ASSERT_EQ(::stat(logPath().c_str(), &statBefore), 0);

    TalkRecordHandle reader;
    ASSERT_TRUE(reader.bCanReadTalkRecord());
    reader.reloadCallLogs();
    ASSERT_NE(reader.callRecords(), nullptr);
    const CallRecordList& records = *reader.callRecords();
    EXPECT_EQ(addresses(records), (std::vector<std::string> { "+8613900139000", "13800138000", "10086", "x" }));
    EXPECT_EQ(records[0].at("date"), std::to_string(kStart + 120));
    EXPECT_EQ(records[0].at("duration"), "30");
    EXPECT_EQ(records[0].at("flags"), "4");
    // The columns the reader never uses come along; NULL reads "".
    EXPECT_EQ(records[0].at("name"), "");
    EXPECT_EQ(records[0].at("read"), "1");
    EXPECT_TRUE(records[0].count("originalAddress"));
    EXPECT_EQ(records[3].at("date"), "soon");
    EXPECT_EQ(records[3].at("name"), "王五");
    // The odd row's numbers read 0: a new call of no kind, not missed.
    EXPECT_EQ(reader.unreadCount(), 1);
    EXPECT_EQ(storedTimestamp(), std::to_string(kStart + 120));
    EXPECT_EQ(favourites().at("x"), (std::vector<std::string> { "1", "0", "soon" }));
    // The list is the reader's own, not a copy.
    EXPECT_EQ(reader.callRecords().get(), &records);

    const auto parent = fs::path(logPath()).parent_path();
    for (const char* suffix : { "-journal", "-wal", "-shm" })
        EXPECT_FALSE(fs::exists(logPath() + suffix)) << suffix;
    struct stat statAfter {};
    ASSERT_EQ(::stat(logPath().c_str(), &statAfter), 0);
    EXPECT_EQ(platform::Files::read(logPath()).value_or(""), before);
    EXPECT_EQ(statAfter.st_size, statBefore.st_size);
    EXPECT_EQ(statAfter.st_mtim.tv_sec, statBefore.st_mtim.tv_sec);
    EXPECT_EQ(statAfter.st_mtim.tv_nsec, statBefore.st_mtim.tv_nsec);
    EXPECT_EQ(std::distance(fs::directory_iterator(parent), fs::directory_iterator()), 1);
}

TEST_F(TalkRecordHandleTest, CountsNewMissedCallsAndPostsOnlyForNewCalls)
{
    jailbreak();
    seed({ { "1", kStart, 0, 4 },            // missed
           { "2", kStart + 10, 30, 4 },      // answered
           { "3", kStart + 20, 0, 1769476 }, // shown missed, not counted
           { "4", kStart + 30, 0, 5 },       // outgoing
           { "5", kStart + 40, 0, 4 } });    // missed
    TalkRecordHandle reader;
    reader.reloadCallLogs();
    EXPECT_EQ(reader.unreadCount(), 2);
    EXPECT_EQ(posts.posts.size(), 1u);
    EXPECT_TRUE(posts.posts[0].userInfo.empty());
    EXPECT_EQ(storedTimestamp(), std::to_string(kStart + 40));

    // Nothing new: nothing posted, nothing counted.
    reader.reloadCallLogs();
    EXPECT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(reader.unreadCount(), 2);

    // New calls that were answered or outgoing post and add 0.
    seed({ { "6", kStart + 50, 15, 4 }, { "7", kStart + 60, 0, 65541 } });
    reader.reloadCallLogs();
    EXPECT_EQ(posts.posts.size(), 2u);
    EXPECT_EQ(reader.unreadCount(), 2);
    EXPECT_EQ(storedTimestamp(), std::to_string(kStart + 60));

    // A missed call dated exactly at the timestamp is not new.
    seed({ { "8", kStart + 60, 0, 4 } });
    reader.reloadCallLogs();
    EXPECT_EQ(posts.posts.size(), 2u);
    EXPECT_EQ(reader.unreadCount(), 2);

    // A new missed call counts; opening the tab clears the count.
    seed({ { "9", kStart + 70, 0, 4 } });
    reader.reloadCallLogs();
    EXPECT_EQ(posts.posts.size(), 3u);
    EXPECT_EQ(reader.unreadCount(), 3);
    reader.setHaveReadUnaccept();
    EXPECT_EQ(reader.unreadCount(), 0);

    // A new process counts only what the earlier one did not.
    TalkRecordHandle next;
    next.reloadCallLogs();
    EXPECT_EQ(next.unreadCount(), 0);
    EXPECT_EQ(posts.posts.size(), 3u);
}

TEST_F(TalkRecordHandleTest, WithoutATimestampMissedCallsWithoutADateAreNotCounted)
{
    jailbreak();
    // Oldest first: a missed call of date 0, one whose date is no number, then
    // a missed call with a date.
    seed({ { "1", 0, 0, 4 } });
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(logPath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "INSERT INTO call (address, date, duration, flags) VALUES ('2', 'soon', 0, 4)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    seed({ { "3", kStart, 0, 4 } });
    TalkRecordHandle reader;
    reader.reloadCallLogs();
    EXPECT_EQ(reader.unreadCount(), 1);
    EXPECT_EQ(storedTimestamp(), std::to_string(kStart));
}

TEST_F(TalkRecordHandleTest, EmptyMissingAndUnreadableLogs)
{
    jailbreak();
    auto delegate = std::make_shared<CountingDelegate>();

    // Missing: an empty list, the flag kept.
    TalkRecordHandle reader;
    reader.setCallHistoryDelegate(delegate);
    reader.reloadCallLogs();
    ASSERT_NE(reader.callRecords(), nullptr);
    EXPECT_TRUE(reader.callRecords()->empty());
    EXPECT_TRUE(reader.bCanReadTalkRecord());
    EXPECT_FALSE(fs::exists(logPath()));

    // Empty: nothing stored, posted or told.
    seed({});
    ASSERT_TRUE(fs::exists(logPath()));
    reader.reloadCallLogs();
    EXPECT_TRUE(reader.callRecords()->empty());
    EXPECT_EQ(storedTimestamp(), std::nullopt);
    EXPECT_TRUE(posts.posts.empty());
    EXPECT_EQ(delegate->refreshes, 0);

    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file of mode 000";
    seed({ { "1", kStart, 0, 4 } });
    ASSERT_EQ(::chmod(logPath().c_str(), 0), 0);
    reader.reloadCallLogs();
    EXPECT_FALSE(reader.bCanReadTalkRecord());
    EXPECT_TRUE(reader.callRecords()->empty());
    // For the rest of the process, even once the file is readable again.
    ASSERT_EQ(::chmod(logPath().c_str(), 0644), 0);
    reader.reloadCallLogs();
    EXPECT_TRUE(reader.callRecords()->empty());
    EXPECT_TRUE(posts.posts.empty());
}

TEST_F(TalkRecordHandleTest, EveryNewCallCountsForItsNumberInOneUpdate)
{
    jailbreak();
    ASSERT_FALSE(favouriteTableExists());
    auto delegate = std::make_shared<CountingDelegate>();
    const std::string quoted = "13'); DROP TABLE FavoriteContacts; --";
    // Read before any sign-in made the table.
    seed({ { "13800138000", kStart, 20, 4 },
           { quoted, kStart + kDay, 0, 4 },
           { "13800138000", kStart + 2 * kDay, 45, 5 },
           { "10086", kStart + 3 * kDay, 7, 99 } });
    TalkRecordHandle reader;
    reader.setCallHistoryDelegate(delegate);
    reader.reloadCallLogs();
    EXPECT_EQ(delegate->refreshes, 1);
    // A number first met in a read keeps the duration and date of its
    // newest call of that read.
    const std::string day2 = std::to_string(kStart + 2 * kDay);
    EXPECT_EQ(favourites(), (std::map<std::string, std::vector<std::string>> {
                                { "13800138000", { "2", "45", day2 } },
                                { quoted, { "1", "0", std::to_string(kStart + kDay) } },
                                { "10086", { "1", "7", std::to_string(kStart + 3 * kDay) } } }));

    // Nothing new: the table stays; the delegate still hears of the read.
    reader.reloadCallLogs();
    EXPECT_EQ(favourites().at("13800138000")[0], "2");
    EXPECT_EQ(delegate->refreshes, 2);

    // A known number only gains a call; a call at the timestamp counts not.
    seed({ { "10086", kStart + 3 * kDay, 60, 4 }, { "13800138000", kStart + 4 * kDay, 300, 4 } });
    reader.reloadCallLogs();
    EXPECT_EQ(favourites().at("13800138000"), (std::vector<std::string> { "3", "45", day2 }));
    EXPECT_EQ(favourites().at("10086")[0], "1");
    EXPECT_EQ(delegate->refreshes, 3);
}

TEST_F(TalkRecordHandleTest, TheSharedReaderIsMadeOnceWithTheJailbreakTestOfItsTime)
{
    const auto first = TalkRecordHandle::shareTalkRecordHandle();
    EXPECT_FALSE(first->bCanReadTalkRecord());
    jailbreak();
    EXPECT_TRUE(TalkRecordHandle::isJailbroken());
    EXPECT_EQ(TalkRecordHandle::shareTalkRecordHandle(), first);
    EXPECT_FALSE(first->bCanReadTalkRecord());
}

TEST_F(TalkRecordHandleTest, TheWalkFindsTheCallDatabaseUnderPrivateButFollowsNoLink)
{
    seed({ { "13800138000", kStart, 0, 4 } });
    TalkRecordHandle reader;
    ASSERT_FALSE(reader.bCanReadTalkRecord());
    const fs::path privateLog = platform::DeviceRoot::resolve("/private/var/wireless/Library/CallHistory");
    fs::create_directories(privateLog);

    // Not jailbroken: no walk.
    fs::copy_file(logPath(), privateLog / "call_history.db");
    reader.checkReadTalkRecord();
    EXPECT_FALSE(reader.bCanReadTalkRecord());
    fs::remove(privateLog / "call_history.db");

    // The apt marker lies under "private" too. A link is not followed.
    fs::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kAptMarker));
    fs::create_symlink(fs::path(logPath()).parent_path(), privateLog / "linked");
    fs::create_symlink(logPath(), privateLog / "call_history.sqlitedb");
    reader.checkReadTalkRecord();
    EXPECT_FALSE(reader.bCanReadTalkRecord());

    fs::copy_file(logPath(), privateLog / "call_history.db");
    reader.checkReadTalkRecord();
    EXPECT_TRUE(reader.bCanReadTalkRecord());
    ASSERT_NE(reader.callRecords(), nullptr);
    EXPECT_EQ(addresses(*reader.callRecords()), std::vector<std::string> { "13800138000" });
}

TEST(CallRecordFunctions, ClassifiesEachKindOfCall)
{
    struct Case {
        std::uint32_t flags;
        std::int32_t duration;
        const char* icon;
        bool red;
    };
    const Case cases[] = {
        { 4, 30, "incoming_icon.png", false }, { 4, 0, "missed_icon.png", true },
        { 4, -1, "missed_icon.png", true },    { 5, 0, "call_out_icon.png", false },
        { 65541, 9, "call_out_icon.png", false }, { 1769476, 30, "missed_icon.png", true },
        { 1769477, 0, "call_out_icon.png", false }, { 7, 0, "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codeToStatusImageName(c.flags, c.duration), c.icon) << c.flags << " " << c.duration;
        EXPECT_EQ(codeToColor(c.flags, c.duration), c.red ? gfx::Color::red() : gfx::Color::black())
            << c.flags << " " << c.duration;
    }
}

TEST(CallRecordFunctions, DatesAndNumbersOfCallRecords)
{
    test::PinnedTimeZone zone;
    // 2023-11-14T22:13:20Z is 06:13 on the 15th at UTC+8.
    EXPECT_EQ(timestamp2String("1700000000"), "11-15 06:13");
    EXPECT_EQ(timestamp2String(1700000000.0), "11-15 06:13");
    EXPECT_EQ(timestamp2NSDate("1700000000.5").secondsSinceEpoch, 1700000000.5);
    EXPECT_EQ(timestamp2NSDate("x").secondsSinceEpoch, 0);

    // The seconds, which the text lacks, are now's.
    const auto parsed = TalkRecordHandle::dateFromSelfString("2023-11-15 06:13");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->secondsSinceEpoch, 1700000000.0);
    const auto earlier = TalkRecordHandle::dateFromSelfString("2023-11-14 06:13");
    ASSERT_TRUE(earlier);
    EXPECT_EQ(earlier->secondsSinceEpoch, 1700000000.0 - kDay);
    EXPECT_EQ(TalkRecordHandle::dateFromSelfString("yesterday"), std::nullopt);

    const std::pair<const char*, std::int64_t> numbers[] = {
        { "1700000000", 1700000000 }, { " 42", 42 }, { "-3", -3 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 },
    };
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(callRecordInteger(text), value) << text;
}

} // namespace calllog_test
