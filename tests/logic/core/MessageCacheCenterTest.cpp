/*
 * Checks a message cache kept in an SQLite file, where each entry has one time until which it may
 * be used and another until which it is stored. Tests add and look up entries through the cache
 * functions, passing the current time as decimal text so that expiry needs no waiting. CacheFile
 * opens the same database over a second connection to see or change the rows themselves. Lookups
 * are not free of effects: one made after the storage time deletes the row, so the order of calls
 * within a test matters.
 */
#include "logic/core/MessageCacheCenter.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Crypto.h"
#include "tests/support/TestSupport.h"

namespace {

const std::string kKey = "http://127.0.0.1/interface2/org/person_detail.json&id=7&token=SECRET-TOKEN&_get";
const std::string kT = "1700000000";

std::string at(long offset)
{
    return std::to_string(1700000000L + offset);
}

// Reads the cache file directly, beside the code under test.
class CacheFile {
public:
    // sqlite3_open creates a missing file, so let the cache make its database before using this
    // class. Most tests use a temporary object, whose connection closes again at the end of the
    // statement.
    CacheFile() { EXPECT_EQ(sqlite3_open((getDocumentDir() + "/msgCache.db").c_str(), &m_db), SQLITE_OK); }
    ~CacheFile() { sqlite3_close(m_db); }

    // Returns the first column of each row only. A NULL is shown as "<null>" to keep it apart from
    // an empty text, and the text is copied at once because SQLite's pointer is only valid until
    // the next step.
    std::vector<std::string> column(const std::string& sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            values.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        sqlite3_finalize(s);
        return values;
    }

    void exec(const std::string& sql) { EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }

private:
    sqlite3* m_db { nullptr };
};

// The cache functions take no handle and share their state, so the cache is closed on both sides
// of each test to keep one test's connection from reaching the next.
class MessageCacheTest : public ::testing::Test {
protected:
    void SetUp() override { MCC_close(); }
    void TearDown() override { MCC_close(); }

    struct Lookup {
        bool found;
        bool stale;
        std::string body;
    };
    static Lookup lookup(const std::string& key, const std::string& now)
    {
        // The body starts with a marker text, so a test can see whether the lookup wrote to it. A
        // stale entry must leave it as "untouched".
        Lookup result { false, false, "untouched" };
        result.found = MCC_getMsgFromCache(key, result.body, now, result.stale);
        return result;
    }
};

// Both times lie at +3600, and that second still counts as valid. At +3601 the lookup reports the
// entry as found but stale and removes it in the same call, so repeating the lookup finds nothing.
TEST_F(MessageCacheTest, HitsUntilTheUseExpiryThenDeletesPastTheStorageExpiry)
{
    EXPECT_EQ(MCC_addMsgToCache(kKey, "{\"code\":0}", kT, "3600", "3600"), 101);
    for (long offset : { 0L, 1800L, 3600L }) {
        const Lookup hit = lookup(kKey, at(offset));
        EXPECT_TRUE(hit.found) << offset;
        EXPECT_FALSE(hit.stale) << offset;
        EXPECT_EQ(hit.body, "{\"code\":0}") << offset;
    }
    const Lookup expired = lookup(kKey, at(3601));
    EXPECT_TRUE(expired.found);
    EXPECT_TRUE(expired.stale);
    EXPECT_EQ(expired.body, "untouched");
    EXPECT_FALSE(lookup(kKey, at(3601)).found);  // the row is gone
}

TEST_F(MessageCacheTest, FollowsThePlatformClock)
{
    EXPECT_EQ(MCC_getTimeNow_timespan(), kT);
    MCC_addMsgToCache(kKey, "body", MCC_getTimeNow_timespan(), "3600", "3600");
    platform::RunLoop::main().advance(3600);
    EXPECT_EQ(MCC_getTimeNow_timespan(), at(3600));
    EXPECT_FALSE(lookup(kKey, MCC_getTimeNow_timespan()).stale);
    platform::RunLoop::main().advance(1);
    EXPECT_TRUE(lookup(kKey, MCC_getTimeNow_timespan()).stale);
}

// The entry may be used until +10 and is stored until +100. At +50 it is stale but still occupies
// its key, so a new store returns 19, the value of SQLITE_CONSTRAINT, and the old body stays. Only
// the lookup at +101 removes the row, after which storing succeeds with 101, the value of
// SQLITE_DONE.
TEST_F(MessageCacheTest, StaleBetweenExpiriesKeepsTheRowAndRefusesANewStore)
{
    MCC_addMsgToCache(kKey, "old", kT, "10", "100");
    const Lookup stale = lookup(kKey, at(50));
    EXPECT_TRUE(stale.found);
    EXPECT_TRUE(stale.stale);
    EXPECT_EQ(stale.body, "untouched");
    EXPECT_EQ(MCC_addMsgToCache(kKey, "new", at(50), "10", "100"), 19);
    EXPECT_EQ(CacheFile().column("SELECT msg FROM CacheTable"), std::vector<std::string>{ "old" });
    EXPECT_TRUE(lookup(kKey, at(101)).stale);  // deleted now
    EXPECT_EQ(MCC_addMsgToCache(kKey, "new", at(101), "10", "100"), 101);
    EXPECT_EQ(lookup(kKey, at(101)).body, "new");
}

TEST_F(MessageCacheTest, BodiesUpToFortyThousandBytesAreStored)
{
    const std::string limit(40000, 'a');
    EXPECT_EQ(MCC_addMsgToCache("limit", limit, kT, "60", "60"), 101);
    EXPECT_EQ(lookup("limit", kT).body, limit);
    // One byte over the limit, 40001 in all, returns 0 and stores no row.
    EXPECT_EQ(MCC_addMsgToCache("over", limit + "a", kT, "60", "60"), 0);
    EXPECT_FALSE(lookup("over", kT).found);
}

// Storing, finding and deleting must each cope with the quotes: the last lookup misses only if the
// stale one before it deleted exactly this row.
TEST_F(MessageCacheTest, KeysWithQuotesWorkLikeAnyOther)
{
    const std::string key = "url?name=O'Brien\"&x='; DROP TABLE CacheTable; --";
    EXPECT_EQ(MCC_addMsgToCache(key, "quoted", kT, "60", "60"), 101);
    EXPECT_EQ(lookup(key, at(60)).body, "quoted");
    EXPECT_TRUE(lookup(key, at(61)).stale);
    EXPECT_FALSE(lookup(key, at(61)).found);
}

// The key carries a token that must not reach the disk. Lookups depend on the same digest, so
// changing the hash or its hex form would leave rows already stored unreachable.
TEST_F(MessageCacheTest, StoresOnlyADigestOfTheKey)
{
    MCC_addMsgToCache(kKey, "body", kT, "60", "60");
    const std::vector<std::string> keys = CacheFile().column("SELECT keyUrl FROM CacheTable");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], platform::Crypto::hexEncode(platform::Crypto::sha256(kKey)));
    EXPECT_EQ(keys[0].find("SECRET"), std::string::npos);
}

TEST_F(MessageCacheTest, NullBodyReadsAsEmpty)
{
    MCC_addMsgToCache(kKey, "body", kT, "60", "60");
    CacheFile().exec("UPDATE CacheTable SET msg = NULL");
    const Lookup hit = lookup(kKey, kT);
    EXPECT_TRUE(hit.found);
    EXPECT_FALSE(hit.stale);
    EXPECT_EQ(hit.body, "");
}

TEST_F(MessageCacheTest, FileIsPrivateInTheDataFolderWithItsTable)
{
    // A mere lookup has to create the file and its table. It must come before CacheFile is used,
    // which could otherwise create the file itself and without the private mode.
    EXPECT_FALSE(lookup(kKey, kT).found);
    const std::string path = getDocumentDir() + "/msgCache.db";
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(CacheFile().column("SELECT name FROM pragma_table_info('CacheTable')"),
              (std::vector<std::string>{ "keyUrl", "msg", "useExpiredTime", "storageExpiredTime", "column1",
                                         "column2", "column3", "column4" }));
}

// The sums are 4102444800 + 3600 = 4102448400 and 4102444800 + 9000000000 = 13102444800, both too
// large for a signed 32-bit number. They must also be compared as numbers: as text, "13102444800"
// sorts before "4102448401", and the stale lookup would delete a row that the last check still
// expects to find.
TEST_F(MessageCacheTest, ExpiriesAreSixtyFourBitDecimals)
{
    MCC_addMsgToCache(kKey, "body", "4102444800", "3600", "9000000000");  // year 2100
    EXPECT_EQ(CacheFile().column("SELECT useExpiredTime || ',' || storageExpiredTime FROM CacheTable"),
              std::vector<std::string>{ "4102448400,13102444800" });
    EXPECT_FALSE(lookup(kKey, "4102448400").stale);
    EXPECT_TRUE(lookup(kKey, "4102448401").stale);
    EXPECT_TRUE(lookup(kKey, "4102448401").found);
}

}  // namespace
