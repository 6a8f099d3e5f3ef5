/*
 * Checks that the blacklist store keeps a SQLite file of its own, opened and closed independently
 * of the main database. Cases write through the shared wrapper while the store is open, then read
 * back through that wrapper or through a separate read-only sqlite3 connection. The main database
 * is opened on its own with initData, so a case can hold one file open while the other is shut and
 * see that neither state leaks into the other.
 */
#include "app/shell/BlackListDB.h"

#include "ShellFixture.h"
#include "app/shell/GlobalDB.h"

#include <sqlite3.h>

namespace {

using shelltest::ShellTest;

class BlackListDBTest : public ShellTest {
protected:
    static std::string blackListFile() { return platform::DeviceRoot::dataDirectory() + "/myblacklist.sqlite3"; }

    // What the call-screening extension sees: its own connection to the file.
    static std::vector<std::string> numbersSeenFromOutside()
    {
        // A file that won't open and a table that doesn't exist both end as an empty list, so
        // callers compare with the exact numbers they expect.
        std::vector<std::string> numbers;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(blackListFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT phone FROM BlackList ORDER BY phone", -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW)
                    numbers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
            // Finalizing a null statement does nothing, so this also holds when the prepare
            // failed.
            sqlite3_finalize(statement);
        }
        // sqlite3_open_v2 can hand back a handle even when it fails, so the close sits outside the
        // success branch.
        sqlite3_close_v2(db);
        return numbers;
    }

    // The blacklist writer's pattern: open, one statement, close.
    static void addNumber(const std::string& number)
    {
        const auto store = SqlBlackListDabase::Instance();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(store->openDataBase());
        BlackListDB::shareDB().CreateTableBySqlWithTableName(
            "CREATE TABLE IF NOT EXISTS %@(phone TEXT PRIMARY KEY, name TEXT)", "BlackList");
        // phone is the primary key, so adding the same number twice to one file would fail here.
        EXPECT_TRUE(BlackListDB::shareDB().InsertFieldsValues("BlackList", { "phone", "name" }, { number, "" }));
        store->closeDataBase();
    }

    BlackListDB& blackList = BlackListDB::shareDB();
    GlobalDB& main = GlobalDB::shareDB();
};

TEST_F(BlackListDBTest, WritesItsOwnFileThatStaysReadableWhileClosed)
{
    addNumber("13800000001");
    addNumber("13800000002");
    EXPECT_FALSE(SqlBlackListDabase::Instance()->isOpen());
    EXPECT_EQ(numbersSeenFromOutside(), (std::vector<std::string> { "13800000001", "13800000002" }));
    // Writing to the blacklist must not create the main file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(platform::DeviceRoot::dataDirectory() + "/mynewdb.sqlite3"));
}

TEST_F(BlackListDBTest, OpeningAndClosingItNeverTouchesTheMainDatabase)
{
    ASSERT_TRUE(main.initData());
    ASSERT_TRUE(main.Execute("CREATE TABLE t(a)"));
    addNumber("10086");
    EXPECT_TRUE(SqlDabase::Instance()->isOpen());
    EXPECT_TRUE(main.Execute("INSERT INTO t VALUES(1)"));

    // The roles are now swapped: the main file is shut while the blacklist is open, so a shared
    // handle would show up in either query.
    SqlDabase::Instance()->closeDataBase();
    EXPECT_TRUE(SqlBlackListDabase::Instance()->openDataBase());
    EXPECT_EQ(blackList.Query("SELECT phone FROM BlackList").at("1").at(0), "10086");
    EXPECT_TRUE(main.Query("SELECT a FROM t").empty()) << "the main file is closed";

    blackList.destroyDB();
    ASSERT_TRUE(main.initData());
    // The row inserted before the main file was closed is still there after reopening.
    EXPECT_EQ(main.Query("SELECT a FROM t").at("1").at(0), "1");
    EXPECT_TRUE(blackList.Query("SELECT phone FROM BlackList").empty()) << "a new blacklist wrapper starts closed";
}

TEST_F(BlackListDBTest, ASecondOpenKeepsTheHandleAndClosingWhenClosedOnlyLogs)
{
    const auto store = SqlBlackListDabase::Instance();
    EXPECT_TRUE(store->openDataBase());
    EXPECT_TRUE(store->openDataBase());
    // Both opens answer true but only the first logs, which shows that the second reused the open
    // handle.
    EXPECT_EQ(occurrences(console(), "打开数据库成功"), 1);
    EXPECT_EQ(occurrences(console(), "PATH:" + blackListFile()), 1);
    store->closeDataBase();
    store->closeDataBase();
    // The message counts calls, not real closes: the second close finds nothing open and still
    // logs it.
    EXPECT_EQ(occurrences(console(), "关闭数据库成功"), 2);
    EXPECT_FALSE(store->isOpen());
}

TEST_F(BlackListDBTest, LivesBesideTheMainDatabaseOnAJailbrokenPhone)
{
    makeJailbroken();
    ASSERT_TRUE(main.initData());
    addNumber("95555");
    const std::string folder = platform::DeviceRoot::homeDirectory() + "/Document";
    // The whole listing is compared, so an extra entry in the folder would fail too.
    EXPECT_EQ(entriesOf(folder), (std::vector<std::string> { "myblacklist.sqlite3", "mynewdb.sqlite3" }));
    EXPECT_EQ(numbersSeenFromOutside(), (std::vector<std::string> { "95555" }));
}

TEST_F(BlackListDBTest, ARejectedStatementLeavesBothFilesUsable)
{
    ASSERT_TRUE(main.initData());
    ASSERT_TRUE(SqlBlackListDabase::Instance()->openDataBase());
    EXPECT_FALSE(blackList.DeleteSQL("DELETE FROM NoSuchTable"));
    EXPECT_TRUE(SqlBlackListDabase::Instance()->isOpen());
    EXPECT_TRUE(SqlDabase::Instance()->isOpen());
    // This makes the generic table with an id column, not the phone table of addNumber, hence the
    // different fields in the insert below.
    blackList.CreateTableWithName("BlackList");
    EXPECT_TRUE(blackList.Query("SELECT * FROM BlackList").empty());
    EXPECT_TRUE(blackList.InsertFieldsValues("BlackList", { "id", "name" }, { "1", "x" }));
    EXPECT_EQ(blackList.Query("SELECT name FROM BlackList").at("1").at(0), "x");
    // The main file's schema has no such table, so the statements above went to the blacklist file
    // alone.
    EXPECT_TRUE(main.Query("SELECT name FROM sqlite_master WHERE name = 'BlackList'").empty());
}

} // namespace
