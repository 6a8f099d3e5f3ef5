// The look-up, the directory query and the blacklist test over the files the
// application wrote, and what a long run of them leaves behind.

#include "RingwardFixture.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace ringwardtest {
namespace {

// Counts the entries of /proc/self/fd, where Linux lists the descriptors this process has open.
// The iterator's own descriptor on that directory is counted as well, so the figure serves to
// compare two calls, not to tell how many files are in use.
std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// A connection of the test's own to a database the extension only reads.
class Writer {
public:
    // Creates the file when it is absent. The ASSERT macros cannot be used in a constructor, so a
    // failed open is recorded and the test still goes on.
    explicit Writer(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~Writer() { sqlite3_close_v2(m_db); }
    // A failing statement ends run() alone; the calling test is marked as failed but carries on
    // with its next line.
    void run(const char* sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* m_db { nullptr };
};

TEST_F(RingwardTest, LookUpAnswersFromTheOneDirectory)
{
    struct Case {
        const char* what;
        std::string number;
        std::function<void(cJSON* zumet)> change; // of the hand-off document, or null
        // No value and an empty text are different answers: a wrong hash key gives the former, a
        // wrong info key the latter.
        std::optional<std::string> record;
        // Null leaves the log unchecked for the case.
        const char* logLine = nullptr;
    };
    // The inner function keeps just the pointer, which is enough because the names passed in are
    // string literals.
    const auto drop = [](const char* member) {
        return [member](cJSON* zumet) { cJSON_DeleteItemFromObjectCaseSensitive(zumet, member); };
    };
    const std::string zhangNumber = zhang().numbers[0];
    // Numbers match as stored, with no prefix added or taken off: 13800000001 is not found as
    // +8613800000001, nor +8613900000002 as 13900000002.
    const Case cases[] = {
        { "a hit", zhangNumber, nullptr, CallerDirectory::recordJson(zhang()), "打开私有数据库成功" },
        { "trailing blanks and NULs", kTrailing, nullptr, CallerDirectory::recordJson(zhang()) },
        { "+86 before a national number", "+86" + zhangNumber, nullptr, std::nullopt, "sql result is empty" },
        { "an international number stored", li().numbers[0], nullptr, CallerDirectory::recordJson(li()) },
        { "its national form", "13900000002", nullptr, std::nullopt, "sql result is empty" },
        { "an unknown number", "13000000000", nullptr, std::nullopt, "sql result is empty" },
        { "the empty number", "", nullptr, std::nullopt, "sql result is empty" },
        { "first candidate without a record", kSecondCandidate, nullptr,
          CallerDirectory::recordJson({ "vem005", "钱七", "人事部", "主管", {}, 0 }) },
        { "a record that is not Base64", kNotBase64, nullptr, std::nullopt },
        { "a wrong info key", zhangNumber,
          [](cJSON* zumet) { setMember(zumet, "infoKeyValue", "another key"); }, std::string() },
        { "a wrong hash key", zhangNumber, [](cJSON* zumet) { setMember(zumet, "hasnKeyValue", "another key"); },
          std::nullopt, "sql result is empty" },
        { "no sql", zhangNumber, drop("sql"), std::nullopt },
        { "no hash key", zhangNumber, drop("hasnKeyValue"), std::nullopt },
        { "no info key", zhangNumber, drop("infoKeyValue"), std::nullopt },
        { "a 4 KiB record", longRecord().numbers[0], nullptr, CallerDirectory::recordJson(longRecord()) },
        { "a number with quotes", quoted().numbers[0], nullptr, CallerDirectory::recordJson(quoted()) },
        { "quotes that would widen a query", quoted().numbers[0] + "' OR '1'='1", nullptr, std::nullopt },
    };
    // Without this check a shortened fixture record would quietly turn the 4 KiB case into an
    // ordinary hit.
    ASSERT_GT(CallerDirectory::recordJson(longRecord()).size(), 4096u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case's change; a case that has none would otherwise run on the
        // altered document.
        writeFile(handOffPath(), originalHandOff);
        if (c.change)
            rewriteHandOff(c.change);
        // Capture starts afresh here, so a line left by an earlier case cannot satisfy this one.
        platform::SystemLog::beginCapture();
        EXPECT_EQ(ringward::queryEContactsByPhone(c.number.c_str()), c.record);
        if (c.logLine) {
            EXPECT_TRUE(logged(c.logLine));
        }
    }
    // Tested apart from the table because a std::string member cannot hold a null pointer.
    EXPECT_EQ(ringward::queryEContactsByPhone(nullptr), std::nullopt);
}

TEST_F(RingwardTest, DirectoryQueryGivesRowsAsTexts)
{
    const std::string path = folder() + "/MYDB_mixed.sqlite";
    {
        // The inner block closes this connection, and so ends its hold on the file, before the
        // extension opens it.
        Writer writer(path);
        writer.run("CREATE TABLE Mixed(i INTEGER, r REAL, t TEXT, n);"
                   "INSERT INTO Mixed VALUES(42, 3.14159, '华', NULL);"
                   "INSERT INTO Mixed VALUES(-9000000000, 2.5, 'it''s', 7);"
                   "INSERT INTO Mixed VALUES(1, 0.125, 'x', 'y')");
    }
    rewriteHandOff([&](cJSON* zumet) { setMember(zumet, "sql", path); });

    // The bound 1 leaves out the third row, and the descending order puts 42 ahead of -9000000000.
    const ringward::RowSet rows = ringward::queryMyDB("SELECT i, r, t, n FROM Mixed WHERE i <> ? ORDER BY i DESC",
                                                      { std::int64_t { 1 } });
    // The key of a row is its position in the result, counted from 1, not a column. Reals come
    // with two decimals (3.14159 as 3.14, 2.5 as 2.50), NULL as an empty text, and integers beyond
    // 32 bits in full.
    const ringward::RowSet expected {
        { "1", { "42", "3.14", "华", "" } },
        { "2", { "-9000000000", "2.50", "it's", "7" } },
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(logged("打开私有数据库成功"));
    // The value is bound, not pasted into the statement, so its quote needs no doubling here as it
    // did in the INSERT.
    EXPECT_EQ(ringward::queryMyDB("SELECT t FROM Mixed WHERE t = ?", { std::string("it's") }),
              (ringward::RowSet { { "1", { "it's" } } }));

    struct Case {
        const char* what;
        std::string sql;
        std::string query;
        std::vector<ringward::SqlValue> values;
    };
    // 4096 bytes of one letter lack the header SQLite expects, so the file exists but is no
    // database.
    writeFile(folder() + "/MYDB_junk.sqlite", std::string(4096, 'j'));
    // Each failure shows as an empty row set. The value too many matters here: without it the same
    // SELECT would give three rows, so the empty answer means the query was refused.
    const Case failures[] = {
        { "a missing file", folder() + "/MYDB_missing.sqlite", "SELECT 1", {} },
        { "a junk file", folder() + "/MYDB_junk.sqlite", "SELECT 1 FROM sqlite_master", {} },
        { "a missing table", path, "SELECT * FROM NoSuchTable", {} },
        { "a value too few", path, "SELECT i FROM Mixed WHERE i = ?", {} },
        { "a value too many", path, "SELECT i FROM Mixed", { std::int64_t { 1 } } },
        { "a write", path, "DELETE FROM Mixed", {} },
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        rewriteHandOff([&](cJSON* zumet) { setMember(zumet, "sql", c.sql); });
        EXPECT_TRUE(ringward::queryMyDB(c.query, c.values).empty());
    }
    EXPECT_FALSE(std::filesystem::exists(folder() + "/MYDB_missing.sqlite")) << "no file is created";
    rewriteHandOff([&](cJSON* zumet) { setMember(zumet, "sql", path); });
    // A DELETE gives no rows even when it succeeds, so the empty answer above proves little; the
    // count of 3 shows that the rows are still there.
    EXPECT_EQ(ringward::queryMyDB("SELECT count(*) FROM Mixed"), (ringward::RowSet { { "1", { "3" } } }))
        << "the write was refused";
}

TEST_F(RingwardTest, TheDirectoryIsOpenedDistrustingItsSchemaAndCheckingCells)
{
    // Both settings belong to a connection and are not stored in the file, so they have to be
    // asked through queryMyDB itself. With trusted_schema at 0, SQLite restricts which functions
    // the schema of the file may call; cell_size_check at 1 adds checks on pages as they are read.
    const ringward::RowSet expected { { "1", { "0" } } };
    EXPECT_EQ(ringward::queryMyDB("PRAGMA trusted_schema"), expected);
    EXPECT_EQ(ringward::queryMyDB("PRAGMA cell_size_check"), (ringward::RowSet { { "1", { "1" } } }));
}

TEST_F(RingwardTest, BlacklistMatchesStoredNumbersExactly)
{
    createBlackList();
    blockNumber("1", "13800000000");
    blockNumber("2", "+8613900000000");
    // This number is stored, yet the answer expected below is no, because its row has id 0; the
    // rows with ids 1 to 3 count as blocked.
    blockNumber("0", "13700000000");
    blockNumber("3", "138'0\"00");

    struct Case {
        const char* number;
        bool blocked;
    };
    const Case cases[] = {
        { "13800000000", true },
        { "+8613800000000", false },
        { "+8613900000000", true },
        { "13900000000", false },
        { "13700000000", false }, // id 0
        { "138'0\"00", true },
        { "138'0\"00' OR '1'='1", false },
        { "' OR 1=1 --", false },
        { "", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        platform::SystemLog::beginCapture();
        EXPECT_EQ(ringward::queryBlackNumberByPhone(c.number), c.blocked);
        // Both lines are expected for a no as well as for a yes, so the log does not tell whether
        // the number was blocked.
        EXPECT_TRUE(logged("打开私有黑名单数据库成功"));
        EXPECT_TRUE(logged("=================>查询"));
    }
    EXPECT_FALSE(ringward::queryBlackNumberByPhone(nullptr));
    // The hand-off file plays no part.
    std::filesystem::remove(handOffPath());
    EXPECT_TRUE(ringward::queryBlackNumberByPhone("13800000000"));
}

TEST_F(RingwardTest, BlacklistWithoutFileOrTableSaysNo)
{
    platform::SystemLog::beginCapture();
    EXPECT_FALSE(ringward::queryBlackNumberByPhone("13800000000"));
    EXPECT_FALSE(std::filesystem::exists(blackListPath())) << "no file is created";
    EXPECT_FALSE(logged("打开私有黑名单数据库成功"));

    {
        // A sound database without the expected table: opening succeeds and is logged, but the
        // query line must stay out.
        Writer writer(blackListPath());
        writer.run("CREATE TABLE Other(id INTEGER, number TEXT); INSERT INTO Other VALUES(1, '13800000000')");
    }
    platform::SystemLog::beginCapture();
    EXPECT_FALSE(ringward::queryBlackNumberByPhone("13800000000"));
    EXPECT_TRUE(logged("打开私有黑名单数据库成功"));
    EXPECT_FALSE(logged("=================>查询"));

    std::filesystem::remove(blackListPath());
    writeFile(blackListPath(), std::string(4096, 'j'));
    EXPECT_FALSE(ringward::queryBlackNumberByPhone("13800000000"));
}

TEST_F(RingwardTest, BlacklistWaitsOutABriefWriteLock)
{
    // In SQLite's default journal mode an exclusive transaction keeps other connections from
    // reading, which is what makes the look-up wait.
    createBlackList();
    blockNumber("1", "13800000000");
    Writer writer(blackListPath());

    // Held for the whole call: the wait is bounded and the answer is no.
    writer.run("BEGIN EXCLUSIVE");
    // The COMMIT comes after this call on the same thread, so a look-up that waited without limit
    // would hang the test here.
    EXPECT_FALSE(ringward::queryBlackNumberByPhone("13800000000"));
    writer.run("COMMIT");

    // Released 50 ms into the call: still yes.
    writer.run("BEGIN EXCLUSIVE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        writer.run("COMMIT");
    });
    // The answer is kept and checked after the join, because the thread uses the writer and must
    // have ended before either goes out of scope.
    const bool blocked = ringward::queryBlackNumberByPhone("13800000000");
    release.join();
    EXPECT_TRUE(blocked);
}

TEST_F(RingwardTest, ManyCallsLeaveNoDescriptorAndNoSecretBehind)
{
    createBlackList();
    blockNumber("1", "13800000000");
    const std::string number = zhang().numbers[0];
    const std::string record = CallerDirectory::recordJson(zhang());
    // Warm up whatever the libraries open once for the process.
    ASSERT_EQ(ringward::queryEContactsByPhone(number.c_str()), record);
    ASSERT_TRUE(ringward::queryBlackNumberByPhone("13800000000"));
    // Taken after the first calls, so that files the libraries keep open for good are in both
    // counts.
    const std::size_t before = openDescriptors();
    // Hits and misses alternate on both databases, so a descriptor lost on any of the four paths
    // would add 1000 to the count.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(ringward::queryEContactsByPhone(number.c_str()), record);
        ASSERT_EQ(ringward::queryEContactsByPhone("13000000000"), std::nullopt);
        ASSERT_TRUE(ringward::queryBlackNumberByPhone("13800000000"));
        ASSERT_FALSE(ringward::queryBlackNumberByPhone("13000000000"));
    }
    EXPECT_EQ(openDescriptors(), before);

    // Every reader once more, with every failure path that writes a line.
    EXPECT_EQ(ringward::getTokenValue(), kToken);
    EXPECT_EQ(ringward::getHasnKeyValue(), kHashKey);
    EXPECT_FALSE(ringward::queryMyDB("SELECT employ_info FROM EmployeeInfo").empty());
    EXPECT_EQ(ringward::queryEContactsByPhone(kTrailing), record);
    writeFile(handOffPath(), originalHandOff + "garbage");
    EXPECT_EQ(ringward::getTokenValue(), std::nullopt);

    std::string written;
    for (const std::string& line : log())
        written += line + "\n";
    // Searching an empty text would find no secret and prove nothing.
    ASSERT_FALSE(written.empty());
    const std::string file = platform::Files::read(platform::SystemLog::path()).value_or("");
    EXPECT_EQ(file, written) << "the log file holds the lines the capture saw";
    // The last two entries are the first 24 bytes of the hand-off file, as stored and as decoded,
    // so that even a cut-off dump of its beginning is noticed.
    for (const std::string& secret : { std::string(kToken), std::string(kHashKey), std::string(kInfoKey), record,
                                       zhang().name, zhang().department, originalHandOff.substr(0, 24),
                                       platform::Crypto::base64Decode(originalHandOff).substr(0, 24) }) {
        SCOPED_TRACE(secret.substr(0, 40));
        EXPECT_EQ(written.find(secret), std::string::npos);
        EXPECT_EQ(file.find(secret), std::string::npos);
    }
}

} // namespace
} // namespace ringwardtest
