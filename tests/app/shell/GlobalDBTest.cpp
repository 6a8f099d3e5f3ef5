/*
 * Exercises the main database wrapper against a real SQLite file: where the file is placed, how
 * rows come back as text, which statements and names are refused, and how values are bound.
 * GlobalDB calls and direct SqlDabase calls work on the same connection, so a case may open the
 * file through one and check it through the other. Statements need an open file, which initData,
 * openDataBase or the table-creating calls provide. Several checks read the console text, since
 * refusals and opens are also reported there.
 */
#include "app/shell/GlobalDB.h"

#include "ShellFixture.h"
#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

using shelltest::ShellTest;
using Row = SqlDabase::Row;

class GlobalDBTest : public ShellTest {
protected:
    static std::string mainFile() { return platform::DeviceRoot::dataDirectory() + "/mynewdb.sqlite3"; }

    static std::vector<std::string> columnNames(const std::string& table)
    {
        std::vector<std::string> names;
        for (const auto& [number, row] : GlobalDB::shareDB().Query("SELECT name FROM pragma_table_info(?)", { table }))
            names.push_back(row.at(0));
        return names;
    }

    static int tableCount()
    {
        // at throws when the query gives no row, so the file must be open before this is called.
        return std::stoi(GlobalDB::shareDB().Query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").at("1").at(0));
    }

    GlobalDB& db = GlobalDB::shareDB();
};

TEST_F(GlobalDBTest, OpensItsOneFilePrivatelyInTheDataFolderOnce)
{
    EXPECT_TRUE(db.initData());
    EXPECT_TRUE(db.initData());
    // The third open goes to the store directly; with the two above it must still add up to one
    // open in the log.
    EXPECT_TRUE(SqlDabase::Instance()->openDataBase());

    EXPECT_EQ(mainFile(), platform::DeviceRoot::documentsDirectory() + "/mynewdb.sqlite3");
    struct stat status {};
    ASSERT_EQ(::stat(mainFile().c_str(), &status), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(occurrences(console(), "打开数据库成功"), 1);
    EXPECT_EQ(occurrences(console(), "PATH:" + mainFile()), 1);
}

TEST_F(GlobalDBTest, FollowsTheJailbreakMarkerLikeTheLogicLibrary)
{
    for (const char* marker : { "/Applications/Cydia.app", "/private/var/lib/apt/" }) {
        SCOPED_TRACE(marker);
        // The marker of the previous round is removed so that each one is shown to be enough by
        // itself.
        std::filesystem::remove_all(platform::DeviceRoot::resolve("/Applications"));
        std::filesystem::remove_all(platform::DeviceRoot::resolve("/private"));
        // Dropping the wrapper closes the file, so initData below has to work out the path again.
        db.destroyDB();
        makeJailbroken(marker);

        ASSERT_TRUE(db.initData());
        const std::string expected = platform::DeviceRoot::homeDirectory() + "/Document/mynewdb.sqlite3";
        EXPECT_TRUE(std::filesystem::exists(expected));
        EXPECT_EQ(SqlDabase::dataFilePath("mynewdb.sqlite3"), expected);
        // Two separate path functions must agree, or the two libraries would use different
        // folders.
        EXPECT_EQ(Utility::getDocumentsDirectory(), getDocumentDir());
        EXPECT_FALSE(std::filesystem::exists(platform::DeviceRoot::documentsDirectory() + "/mynewdb.sqlite3"));
    }
}

TEST_F(GlobalDBTest, QueryRowsAreKeyedFromOneWithEveryColumnAsText)
{
    ASSERT_TRUE(db.initData());
    ASSERT_TRUE(db.Execute("CREATE TABLE t(i INTEGER, r REAL, s TEXT, n TEXT)"));
    // One call runs both INSERT statements when no values are bound.
    ASSERT_TRUE(db.Execute("INSERT INTO t VALUES(5000000000, 2.5, 'first', NULL);"
                           "INSERT INTO t VALUES(-7, 1.239, '第二', NULL)"));
    // Rows 3 to 11 take the count past nine, where plain text order would put "10" before "2".
    for (int i = 3; i <= 11; ++i)
        ASSERT_TRUE(db.Execute("INSERT INTO t(i) VALUES(?)", { std::to_string(i) }));

    const SqlDabase::Rows rows = db.Query("SELECT i, r, s, n FROM t ORDER BY rowid");
    ASSERT_EQ(rows.size(), 11u);
    // The integer is too large for 32 bits, the real gets two decimals (1.239 becomes "1.24" in
    // the next row), and NULL reads as an empty string.
    EXPECT_EQ(rows.at("1"), (Row { "5000000000", "2.50", "first", "" }));
    EXPECT_EQ(rows.at("2"), (Row { "-7", "1.24", "第二", "" }));
    EXPECT_EQ(rows.at("11").at(0), "11");
    std::string order;
    for (const auto& [number, row] : rows)
        order += number + "=" + row.at(0).substr(0, 2) + ",";
    // Each entry is the row number and the first two characters of column i, so row 1 with
    // 5000000000 shows as "1=50". Rows 10 and 11 come last, which proves numeric key order.
    EXPECT_EQ(order, "1=50,2=-7,3=3,4=4,5=5,6=6,7=7,8=8,9=9,10=10,11=11,");
}

TEST_F(GlobalDBTest, EmptyTablesBadStatementsAndAClosedFileGiveNoRows)
{
    EXPECT_TRUE(db.Query("SELECT 1").empty()) << "closed file";
    ASSERT_TRUE(db.initData());
    ASSERT_TRUE(db.Execute("CREATE TABLE t(a)"));
    EXPECT_TRUE(db.Query("SELECT * FROM t").empty());
    EXPECT_TRUE(db.Query("SELEKT * FROM t").empty());
    EXPECT_TRUE(db.Query("SELECT * FROM missing").empty());
    EXPECT_TRUE(db.Query("SELECT * FROM t WHERE a = ?", {}).empty()) << "parameter without a value";
    EXPECT_TRUE(db.Query("SELECT ?; DROP TABLE t", { "1" }).empty()) << "a second statement is refused";
    // The table survived, so the DROP after the first statement never ran.
    EXPECT_EQ(columnNames("t"), (std::vector<std::string> { "a" }));
}

TEST_F(GlobalDBTest, AFailedStatementAnswersNoAndTheNextOneWorks)
{
    ASSERT_TRUE(db.initData());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(db.Execute("CREATE TABLE"));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("sql:CREATE TABLE"), std::string::npos);
    EXPECT_NE(output.find("Error Execute SQL: "), std::string::npos);

    EXPECT_TRUE(SqlDabase::Instance()->isOpen());
    EXPECT_TRUE(db.Execute("CREATE TABLE t(a)"));
    EXPECT_TRUE(db.InsertSQL("INSERT INTO t VALUES(1)"));
    EXPECT_FALSE(db.UpdateSQL("UPDATE nothing SET a = 2"));
    // Success means that the statement ran, not that a row changed: no row has the value 9.
    EXPECT_TRUE(db.DeleteSQL("DELETE FROM t WHERE a = ?", { "9" }));
    EXPECT_EQ(db.Query("SELECT a FROM t").at("1").at(0), "1");
    EXPECT_EQ(occurrences(console(), "Execute SQL:CREATE TABLE t(a)"), 1);
}

TEST_F(GlobalDBTest, StatementsWithoutAnOpenFileAnswerNoUntilSomethingOpensIt)
{
    EXPECT_FALSE(db.Execute("CREATE TABLE t(a)"));
    EXPECT_FALSE(db.InsertFieldsValues("t", { "a" }, { "1" }));
    // A statement refused for want of an open file isn't logged as executed.
    EXPECT_EQ(occurrences(console(), "Execute SQL:"), 0);

    // Unlike Execute, creating a table opens the file by itself.
    db.CreateTableWithName("t");
    EXPECT_TRUE(SqlDabase::Instance()->isOpen());
    EXPECT_EQ(columnNames("t"), (std::vector<std::string> { "id", "name", "sign" }));
}

TEST_F(GlobalDBTest, InsertBindsEveryValueSoQuotesAreStoredVerbatim)
{
    // Holds both kinds of quote, a statement end and a comment mark, so pasting it into the SQL
    // text would break or alter the statement.
    const std::string hostile = "O'Brien \"q\"); DROP TABLE people; --";
    db.CreateTableWithName("people");
    EXPECT_TRUE(db.InsertFieldsValues("people", { "id", "name", "sign" }, { "1", hostile, "" }));
    EXPECT_FALSE(db.InsertFieldsValues("people", { "id", "name" }, { "1", "again" })) << "primary key taken";

    const SqlDabase::Rows rows = db.QueryAllWithTableName("people");
    // The refused duplicate neither added a row nor replaced the first one.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("1"), (Row { "1", hostile, "" }));
    EXPECT_TRUE(SqlDabase::Instance()->isHasFieldValueFieldValue("people", "name", hostile));
}

TEST_F(GlobalDBTest, InsertRefusesWhatCannotFormOneRow)
{
    db.CreateTableWithName("people");
    struct Case {
        const char* what;
        std::string table;
        std::vector<std::string> fields;
        SqlDabase::Values values;
    };
    const Case cases[] = {
        { "no fields", "people", {}, {} },
        { "fewer values", "people", { "id", "name" }, { "1" } },
        { "unknown column", "people", { "id", "age" }, { "1", "2" } },
        { "table name with SQL", "people(id) values('x');--", { "id" }, { "1" } },
        { "field name with SQL", "people", { "id) values('x');--" }, { "1" } },
        { "missing table", "nobody", { "id" }, { "1" } },
    };
    for (const Case& c : cases) {
        // Clearing the console makes the count below belong to this case alone.
        ConsoleBuffer::shareSingleton().clearConsole();
        EXPECT_FALSE(db.InsertFieldsValues(c.table, c.fields, c.values)) << c.what;
        EXPECT_EQ(occurrences(console(), "Error: failed to insert:channels"), 1) << c.what;
    }
    // None of the refused inserts left a partial row behind.
    EXPECT_TRUE(db.QueryAllWithTableName("people").empty());
}

TEST_F(GlobalDBTest, TableNamesAreCheckedAndQuoted)
{
    db.CreateTableWithName("keep");
    // The baseline for the loop: no call with a bad name may add or drop a table.
    const int tables = tableCount();
    for (const char* name : { "t; DROP TABLE keep", "a b", "", "x\"y", "../x", "名字" }) {
        SCOPED_TRACE(name);
        db.CreateTableWithName(name);
        db.CreateTableBySqlWithTableName("CREATE TABLE IF NOT EXISTS %@(k)", name);
        db.clearTableWithName(name);
        EXPECT_TRUE(db.QueryAllWithTableName(name).empty());
        EXPECT_TRUE(db.selectInfoWithIDAndTableName(false, "1", name).empty());
        EXPECT_FALSE(db.deleteByIDWithTableName("1", name));
        EXPECT_EQ(tableCount(), tables);
    }
    // Per-user names: base name, "_", user id.
    db.CreateTableBySqlWithTableName("CREATE TABLE IF NOT EXISTS %@(k TEXT)", "Session_user-42");
    // The hyphen is allowed, but SQL would read it as a minus in a bare name, so this works only
    // when the name is quoted.
    EXPECT_TRUE(db.InsertFieldsValues("Session_user-42", { "k" }, { "v" }));
    EXPECT_EQ(db.QueryAllWithTableName("Session_user-42").at("1"), (Row { "v" }));
    EXPECT_EQ(tableCount(), tables + 1);
}

TEST_F(GlobalDBTest, ClearingATableLeavesAnEmptyTableOfTheGenericSchema)
{
    db.CreateTableBySqlWithTableName("CREATE TABLE IF NOT EXISTS %@(a INTEGER, b TEXT, c REAL, d BLOB)", "other");
    ASSERT_TRUE(db.InsertFieldsValues("other", { "a", "b" }, { "1", "x" }));
    db.clearTableWithName("other");
    // Clearing does more than delete rows: the four columns a to d are gone and the generic three
    // have taken their place.
    EXPECT_EQ(columnNames("other"), (std::vector<std::string> { "id", "name", "sign" }));
    EXPECT_TRUE(db.QueryAllWithTableName("other").empty());
}

TEST_F(GlobalDBTest, GenericTableOperationsWorkByBoundId)
{
    db.CreateTableWithName("notes");
    ASSERT_TRUE(db.InsertFieldsValues("notes", { "id", "name", "sign" }, { "1", "n1", "s1" }));
    ASSERT_TRUE(db.InsertFieldsValues("notes", { "id", "name", "sign" }, { "2", "n2", "s2" }));

    EXPECT_EQ(db.selectInfoWithIDAndTableName(false, "2", "notes").at("1"), (Row { "2", "n2", "s2" }));
    // The same id finds nothing when the flag is true.
    EXPECT_TRUE(db.selectInfoWithIDAndTableName(true, "2", "notes").empty());
    // The whole string is compared as one id; pasted into the SQL, it would match every row.
    EXPECT_TRUE(db.selectInfoWithIDAndTableName(false, "2' OR '1'='1", "notes").empty());

    // The first element picks the row, and the others become name and sign in that order.
    EXPECT_TRUE(db.updateByArrayWithTableName({ "1", "new name", "it's new" }, "notes"));
    EXPECT_EQ(db.selectInfoWithIDAndTableName(false, "1", "notes").at("1"), (Row { "1", "new name", "it's new" }));
    // Two elements don't cover the three columns, so the update is refused.
    EXPECT_FALSE(db.updateByArrayWithTableName({ "1", "only name" }, "notes"));

    // No id equals this text, so nothing is deleted, yet the answer is true because the statement
    // ran.
    EXPECT_TRUE(db.deleteByIDWithTableName("1' OR '1'='1", "notes"));
    EXPECT_EQ(db.QueryAllWithTableName("notes").size(), 2u);
    EXPECT_TRUE(db.deleteByIDWithTableName("1", "notes"));
    EXPECT_EQ(db.QueryAllWithTableName("notes").size(), 1u);
}

TEST_F(GlobalDBTest, StoreLooksUpIdsAndFieldValuesWithBoundValues)
{
    const auto store = SqlDabase::Instance();
    ASSERT_TRUE(store->openDataBase());
    ASSERT_TRUE(store->execute("CREATE TABLE m(id INTEGER, a TEXT, b TEXT)"));
    ASSERT_TRUE(store->execute("INSERT INTO m VALUES(4, 'x', 'y'); INSERT INTO m VALUES(6000000000, 'x', 'z')"));

    // Both rows match, with ids 4 and then 6000000000, and the last one is returned. The value
    // also shows that ids are not cut to 32 bits.
    EXPECT_EQ(store->queryIdWhere("m", "WHERE a = ? ORDER BY rowid", { "x" }), 6000000000LL);
    EXPECT_EQ(store->queryIdWhere("m", "WHERE b = ?", { "y" }), 4);
    EXPECT_EQ(store->queryIdWhere("m", "WHERE a = ?", { "none" }), 0);
    // A refused table name gives the same 0 as no match, so callers can't tell the two apart.
    EXPECT_EQ(store->queryIdWhere("m x; --", ""), 0);

    EXPECT_TRUE(store->isHasFieldValueFieldValue("m", "b", "z"));
    EXPECT_FALSE(store->isHasFieldValueFieldValue("m", "b", "z' OR '1'='1"));
    EXPECT_TRUE(store->isHasFieldValueField1Value1Field2Value2("m", "a", "x", "b", "y"));
    // Both conditions must hold: b is 'y' in one row, but a is 'x' in both.
    EXPECT_FALSE(store->isHasFieldValueField1Value1Field2Value2("m", "a", "y", "b", "y"));
    // The field name is checked too; as raw SQL this condition would be true for every row.
    EXPECT_FALSE(store->isHasFieldValueFieldValue("m", "b = b OR 1", "q"));
}

TEST_F(GlobalDBTest, BoundValuesNeverReachTheLog)
{
    const std::string secret = "tok-3f9a1c";
    db.CreateTableWithName("creds");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(db.InsertFieldsValues("creds", { "id", "name", "sign" }, { "1", "n", secret }));
    EXPECT_TRUE(db.Execute("UPDATE creds SET sign = ? WHERE id = ?", { secret + "2", "1" }));
    // The failing path writes an error message, which must not carry the bound value either.
    EXPECT_FALSE(db.Execute("UPDATE creds SET nope = ? WHERE id = ?", { secret, "1" }));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find(secret), std::string::npos);
    // Standard output and the in-app console are separate places for log text, so both are
    // searched.
    EXPECT_EQ(console().find(secret), std::string::npos);
}

TEST_F(GlobalDBTest, WorkersAndTheMainThreadShareTheConnectionSafely)
{
    db.CreateTableBySqlWithTableName("CREATE TABLE IF NOT EXISTS %@(worker INTEGER, n INTEGER)", "events");
    constexpr int kWorkers = 4;
    constexpr int kRows = 40;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // w is copied because the loop changes it while threads run; failures is shared by
        // reference and outlives them, as they are joined below.
        workers.emplace_back([w, &failures] {
            for (int n = 0; n < kRows; ++n) {
                if (!GlobalDB::shareDB().InsertFieldsValues("events", { "worker", "n" },
                                                            { std::to_string(w), std::to_string(n) }))
                    ++failures;
                // Reads are mixed in with the writes so that queries also compete for the
                // connection.
                GlobalDB::shareDB().Query("SELECT COUNT(*) FROM events");
            }
        });
    }
    // The main thread inserts at the same time, under worker number -1.
    for (int n = 0; n < kRows; ++n)
        db.Execute("INSERT INTO events VALUES(?, ?)", { "-1", std::to_string(n) });
    for (std::thread& worker : workers)
        worker.join();

    EXPECT_EQ(failures.load(), 0);
    // Four workers and the main thread insert 40 rows each, so 200 are expected, and one lost
    // insert changes the count.
    EXPECT_EQ(db.Query("SELECT COUNT(*) FROM events").at("1").at(0), std::to_string((kWorkers + 1) * kRows));
    platform::RunLoop::main().poll(); // the workers' console lines arrive on the main thread
    EXPECT_EQ(occurrences(console(), "Error: failed to insert:channels"), 0);
}

TEST_F(GlobalDBTest, DestroyClosesTheFileAndALaterAccessMakesANewWrapper)
{
    ASSERT_TRUE(db.initData());
    // A weak pointer, since a shared one would keep the store alive and the expiry check could
    // never pass.
    std::weak_ptr<SqlDabase> first = SqlDabase::Instance();
    db.destroyDB();
    EXPECT_TRUE(first.expired());
    // Asking for the instance again makes a new store, but doesn't open its file.
    EXPECT_FALSE(SqlDabase::Instance()->isOpen());
    EXPECT_FALSE(db.Execute("CREATE TABLE t(a)"));
    ASSERT_TRUE(db.initData());
    // This succeeds only because the same statement above was refused and created nothing.
    EXPECT_TRUE(db.Execute("CREATE TABLE t(a)"));
}

TEST_F(GlobalDBTest, BlobsAndInvalidTextReadWithoutFailing)
{
    ASSERT_TRUE(db.initData());
    // The second value is invalid UTF-8: c3 starts a two-byte character, but 28 can't continue
    // one.
    ASSERT_TRUE(db.Execute("CREATE TABLE b(v); INSERT INTO b VALUES(x'00ff41'); INSERT INTO b VALUES(CAST(x'c328' AS TEXT))"));
    const SqlDabase::Rows rows = db.Query("SELECT v FROM b ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    // The length is given because the text starts with a zero byte. The literal is split since
    // "\xffA" would be read as a single hex escape.
    EXPECT_EQ(rows.at("1").at(0), std::string("\0\xff" "A", 3));
    // The invalid bytes come back unchanged, with 28 being the opening parenthesis.
    EXPECT_EQ(rows.at("2").at(0), "\xc3(");
}

TEST_F(GlobalDBTest, PlistPathsComeFromTheBundle)
{
    test::TempDir bundle;
    writeFile(bundle.file("Areas.plist"));
    platform::DeviceRoot::setBundleDirectory(bundle.path());
    EXPECT_EQ(db.getFilePath("Areas"), bundle.file("Areas.plist"));
    EXPECT_EQ(db.getFilePath("Missing"), "");
    // A name that steps out of the folder gives the same empty string as a missing file.
    EXPECT_EQ(db.getFilePath("../Areas"), "");
}

} // namespace
