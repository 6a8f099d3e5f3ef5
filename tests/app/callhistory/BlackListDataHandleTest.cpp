// The blacklist file as the application keeps it and as the call-screening
// extension reads it: its layout, the operations on hostile numbers, order,
// duplicates, and the main thread writing while a worker lists.

#include "app/callhistory/BlackListDataHandle.h"

#include "tests/app/shell/ShellFixture.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace blacklist_table_test {

using Handle = BlackListDataHandle;
using Numbers = std::vector<std::string>;

// Checks the blacklist's SQLite file from both sides: through BlackListDataHandle, as the
// application uses it, and through plain SQLite connections, as another process would. A number is
// added by creating the table and then inserting; lists come back newest first, ordered by row id.
// The handle closes the file between operations, so the outside helpers can open it at any point
// of a test. The last test runs adds and lists on two threads at once.
std::string blackListFile()
{
    // Worked out at each call because the data directory changes when the device becomes
    // jailbroken.
    return platform::DeviceRoot::dataDirectory() + "/myblacklist.sqlite3";
}

// The extension's own read: every column of the rows holding the number,
// blocked when the first column of the last row is not 0; a file or table
// that is missing blocks nothing.
bool blockedByExtension(const std::string& number)
{
    sqlite3* db = nullptr;
    // Read-only opening creates nothing, so a missing file fails here instead of leaving an empty
    // one behind.
    if (sqlite3_open_v2(blackListFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must be closed all
        // the same. Closing a null one does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    bool blocked = false;
    sqlite3_stmt* statement = nullptr;
    // The first column is the row id, which is not 0 for the rows stored here, so any stored match
    // blocks. A missing table makes the preparation fail and leaves the answer false.
    if (sqlite3_prepare_v2(db, "SELECT * FROM BlackList WHERE number = ?", -1, &statement, nullptr) == SQLITE_OK) {
        // Bound as a value, so quotes and dashes in a number are compared as text and never read
        // as SQL.
        sqlite3_bind_text(statement, 1, number.c_str(), static_cast<int>(number.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            blocked = sqlite3_column_int64(statement, 0) != 0;
    }
    // The statement goes before its connection. Finalizing a null one, after a failed preparation,
    // is harmless.
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return blocked;
}

// Runs fixed SQL on a connection of its own, as another process would.
void runOutside(const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(blackListFile().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// "name type pk" per column of the table, in order.
Numbers tableLayout()
{
    Numbers columns;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(blackListFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // In each row of table_info column 1 is the name, 2 the type and 5 the place in the
        // primary key, which gives "id INTEGER 1". A missing table yields no rows, so an empty
        // result means there is no table.
        if (sqlite3_prepare_v2(db, "PRAGMA table_info(BlackList)", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                columns.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))) + " "
                                  + reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)) + " "
                                  + std::to_string(sqlite3_column_int(statement, 5)));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return columns;
}

class BlackListDataHandleTest : public shelltest::ShellTest {
protected:
    static bool add(const std::string& number)
    {
        // Inserting does not make the table, so it is created first. Doing this before each add
        // must leave the rows already there untouched.
        Handle::createBlackListTable();
        return Handle::insertBlackListMemberWithPhoneNumber(number);
    }
};

TEST_F(BlackListDataHandleTest, BeforeTheFirstAddNothingIsListedFoundOrDeleted)
{
    EXPECT_TRUE(Handle::getBlackListMembersWithPhoneNumbers().empty());
    EXPECT_FALSE(Handle::isExistBlackListWithNumber("13800138000"));
    EXPECT_FALSE(Handle::removeBlackListMemberWithPhoneNumber("13800138000"));
    // Has no result to check; it just has to get through without a table.
    Handle::removeAll();
    EXPECT_FALSE(Handle::insertBlackListMemberWithPhoneNumber("13800138000")) << "no table to take it";
    // None of the calls above may create the table as a side effect.
    EXPECT_TRUE(tableLayout().empty());
    EXPECT_FALSE(SqlBlackListDabase::Instance()->isOpen());
}

TEST_F(BlackListDataHandleTest, TheFirstAddMakesTheExtensionsTableInThePrivateDataFile)
{
    for (const bool jailbroken : { false, true }) {
        SCOPED_TRACE(jailbroken ? "jailbroken" : "sandboxed");
        if (jailbroken) {
            // The shared instance goes before the directory changes, so that the next use makes a
            // new one for the new place.
            SqlBlackListDabase::Destroy();
            makeJailbroken();
        }
        const std::string expected = jailbroken ? platform::DeviceRoot::homeDirectory() + "/Document"
                                                : platform::DeviceRoot::documentsDirectory();
        ASSERT_EQ(std::filesystem::path(blackListFile()).parent_path(), std::filesystem::path(expected));

        ASSERT_TRUE(add("13800138000"));
        // The extension reads columns by position, so their order matters as much as their names.
        EXPECT_EQ(tableLayout(), (Numbers { "id INTEGER 1", "number VARCHAR(20) 0", "column1 VARCHAR(20) 0",
                                            "column2 VARCHAR(20) 0", "column3 VARCHAR(60) 0" }));
        struct stat info {};
        ASSERT_EQ(stat(blackListFile().c_str(), &info), 0);
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_FALSE(SqlBlackListDabase::Instance()->isOpen()) << "closed for the extension between operations";
    }
}

TEST_F(BlackListDataHandleTest, NumbersAreStoredFoundListedAndRemovedExactlyAsGiven)
{
    const Numbers numbers { "13800138000", "+8613800138000", "1'3\"; --" };
    // Near misses matched by index: the first number without its plus sign, the quoted text cut
    // short, and the empty text. None may be found while its neighbour is stored.
    const Numbers others { "8613800138000", "1'3\"", "" };
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        ASSERT_TRUE(add(numbers[i]));
        EXPECT_TRUE(Handle::isExistBlackListWithNumber(numbers[i]));
        EXPECT_FALSE(Handle::isExistBlackListWithNumber(others[i]));
        EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers().front(), numbers[i]) << "the newest is first";
    }
    EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers(), (Numbers { numbers[2], numbers[1], numbers[0] }));

    for (const std::string& number : numbers) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(Handle::removeBlackListMemberWithPhoneNumber(number));
        EXPECT_FALSE(Handle::isExistBlackListWithNumber(number));
        const Numbers left = Handle::getBlackListMembersWithPhoneNumbers();
        EXPECT_EQ(std::count(left.begin(), left.end(), number), 0);
        // Puts the number back, so each pass starts with all three stored and the size at the end
        // is unchanged.
        ASSERT_TRUE(add(number));
        EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers().front(), number) << "added again, it is newest";
    }
    EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers().size(), numbers.size());

    Handle::removeAll();
    EXPECT_TRUE(Handle::getBlackListMembersWithPhoneNumbers().empty());
    for (const std::string& number : numbers)
        EXPECT_FALSE(Handle::isExistBlackListWithNumber(number));
    EXPECT_EQ(tableLayout().size(), 5u) << "the table stays";
    // Inserted without creating the table again, which works only if removeAll emptied it and did
    // not drop it.
    EXPECT_TRUE(Handle::insertBlackListMemberWithPhoneNumber("10086"));
}

TEST_F(BlackListDataHandleTest, DuplicatesAreListedAndOneDeleteRemovesThemAll)
{
    for (const char* number : { "111", "222", "111", "333", "111" })
        ASSERT_TRUE(add(number));
    // The exact reverse of the order of adding, with each repeat in its own place.
    EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers(), (Numbers { "111", "333", "111", "222", "111" }));

    ASSERT_TRUE(Handle::removeBlackListMemberWithPhoneNumber("111"));
    EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers(), (Numbers { "333", "222" }));
    ASSERT_TRUE(Handle::removeBlackListMemberWithPhoneNumber("333"));
    ASSERT_TRUE(add("444"));
    // SQLite gives a new row an id above the largest one present, so "444" ranks before "222" even
    // if the id of a deleted row is used again.
    EXPECT_EQ(Handle::getBlackListMembersWithPhoneNumbers(), (Numbers { "444", "222" }));
}

TEST_F(BlackListDataHandleTest, SortingReadsIdsAsNumbersNotAsText)
{
    // The first value of a row is its id and the last one the number. As text, falling order would
    // be 9, 2, 100, 10; as numbers it is 100, 10, 9, 2. A row with an empty id goes last and a row
    // without values is left out.
    const SqlDabase::Rows rows {
        { "1", { "9", "nine" } }, { "2", { "10", "ten" } }, { "3", { "2", "two" } },
        { "4", { "", "no id" } },  { "5", {} },               { "6", { "100", "x", "hundred" } },
    };
    EXPECT_EQ(Handle::sortBlackListByNumber(rows), (Numbers { "hundred", "ten", "nine", "two", "no id" }));
}

TEST_F(BlackListDataHandleTest, TheExtensionBlocksTheStoredTextOnly)
{
    EXPECT_FALSE(blockedByExtension("13800138000")) << "no file yet";
    Handle::createBlackListTable();
    EXPECT_FALSE(blockedByExtension("13800138000")) << "an empty table";

    ASSERT_TRUE(add("+8613800138000"));
    ASSERT_TRUE(add("1'3\"; --"));
    EXPECT_TRUE(blockedByExtension("+8613800138000"));
    EXPECT_FALSE(blockedByExtension("13800138000")) << "the twin without the prefix";
    EXPECT_TRUE(blockedByExtension("1'3\"; --"));
    // The beginning of a stored text is not enough; the whole text must match.
    EXPECT_FALSE(blockedByExtension("1'3"));

    ASSERT_TRUE(Handle::removeBlackListMemberWithPhoneNumber("+8613800138000"));
    EXPECT_FALSE(blockedByExtension("+8613800138000"));
    // Takes the table away but leaves the file, the other case in which the extension must block
    // nothing.
    runOutside("DROP TABLE BlackList");
    EXPECT_FALSE(blockedByExtension("1'3\"; --")) << "no table";
}

TEST_F(BlackListDataHandleTest, AWorkerListingWhileTheMainThreadAddsNeverSeesAFailedStatement)
{
    constexpr int kAdds = 1000;
    constexpr int kLists = 200;
    // Adding 10000 keeps all numbers equally long: 0 gives "139000010000" and 999 gives
    // "139000010999".
    auto numberOf = [](int i) { return "1390000" + std::to_string(10000 + i); };
    // Made before the worker starts, so that neither thread can meet a missing table.
    Handle::createBlackListTable();

    // Each list must be the newest k numbers, newest first, with k never
    // shrinking: a failed or torn read shows as a gap, a wrong order or a
    // shorter list.
    std::atomic<int> badLists { 0 };
    // The worker only counts bad lists, and the main thread checks the count after the join.
    std::thread worker([&] {
        std::size_t seen = 0;
        for (int l = 0; l < kLists; ++l) {
            const Numbers list = Handle::getBlackListMembersWithPhoneNumbers();
            bool good = list.size() >= seen;
            // A list of three must read numberOf(2), numberOf(1), numberOf(0). An empty list
            // passes only as long as no longer one has been seen.
            for (std::size_t i = 0; good && i < list.size(); ++i)
                good = list[i] == numberOf(static_cast<int>(list.size() - 1 - i));
            if (!good)
                ++badLists;
            // Updated after a bad list as well, so one short read is counted once and not again
            // for each list that follows.
            seen = list.size();
        }
    });
    int failedAdds = 0;
    for (int i = 0; i < kAdds; ++i)
        failedAdds += !Handle::insertBlackListMemberWithPhoneNumber(numberOf(i));
    // Has to come before the checks: the worker uses local variables of this test by reference.
    worker.join();

    EXPECT_EQ(failedAdds, 0);
    EXPECT_EQ(badLists.load(), 0);
    const Numbers all = Handle::getBlackListMembersWithPhoneNumbers();
    // Stops the test on a wrong size, since front and back below need a list that is not empty.
    ASSERT_EQ(all.size(), std::size_t(kAdds));
    EXPECT_EQ(all.front(), numberOf(kAdds - 1));
    EXPECT_EQ(all.back(), numberOf(0));
}

} // namespace blacklist_table_test
