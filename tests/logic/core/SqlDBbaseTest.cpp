/*
 * Runs the SQLite wrapper against a real database file in the data folder. The fixture opens the
 * file and creates one table, and the tests then write through execute or insertFieldsValues and
 * read back through query, whose rows are texts keyed by their number counted from "1". Values are
 * bound as parameters, while table and column names cannot be bound and are checked and quoted
 * instead. Failures come back as false, 0 or an empty result, and the connection stays usable
 * after a failed statement. The last tests cover closing, bundle resources and the read-only open.
 */
#include "logic/core/SqlDBbase.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "tests/support/TestSupport.h"

namespace {

class SqlDBbaseTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so the tests can rely
    // on an open connection and the table.
    void SetUp() override
    {
        ASSERT_TRUE(db.openDataBase("wrapper.db"));
        ASSERT_TRUE(db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, score REAL, note TEXT)"));
    }

    SqlDBbase db;
};

TEST_F(SqlDBbaseTest, FileIsCreatedPrivateInTheDataFolder)
{
    const std::string path = getDocumentDir() + "/wrapper.db";
    EXPECT_EQ(SqlDBbase::dataFilePath("wrapper.db"), path);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask removes the file type bits, leaving the permissions: read and write for the owner
    // and nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(db.openDataBase("wrapper.db"));  // already open
}

TEST_F(SqlDBbaseTest, QueryRowsAreNumberedTextsInRowOrder)
{
    EXPECT_TRUE(db.query("SELECT * FROM t").empty());
    // Twelve rows are enough to tell numeric from alphabetic order, since "10" sorts before "2" as
    // text.
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE(db.execute("INSERT INTO t(id, name, score) VALUES(?, ?, ?)",
                               { std::to_string(i), "n" + std::to_string(i), "1.005" }));
    const SqlDBbase::Rows rows = db.query("SELECT id, name, score, note FROM t ORDER BY id");
    ASSERT_EQ(rows.size(), 12u);
    // The bound text 1.005 is stored as a number in the REAL column and read back with two
    // decimals. The nearest double lies just below 1.005, so it becomes 1.00 and not 1.01. The
    // NULL note reads as an empty text.
    EXPECT_EQ(rows.at("1"), (std::vector<std::string>{ "1", "n1", "1.00", "" }));
    EXPECT_EQ(rows.at("2")[1], "n2");
    EXPECT_EQ(rows.at("12")[1], "n12");
    std::string order;
    // Walking the map must give row order. A map with plain string order would give 1, 10, 11, 12,
    // 2 and so on.
    for (const auto& entry : rows)
        order += entry.first + ",";
    EXPECT_EQ(order, "1,2,3,4,5,6,7,8,9,10,11,12,");
    // The pattern matches ids 1, 10, 11 and 12, and the answer is 12, not the first match. Without
    // a match the answer is 0.
    EXPECT_EQ(db.queryIdWhere("t", "name LIKE ?", { "n1%" }), 12);
    EXPECT_EQ(db.queryIdWhere("t", "name = ?", { "none" }), 0);
}

TEST_F(SqlDBbaseTest, IntegersAbove32BitsReadBackExactly)
{
    // The id is 2^32 + 5, so a read through a 32-bit integer would give 5. The doubled value in
    // the query checks the same for a computed column.
    ASSERT_TRUE(db.execute("INSERT INTO t(id, name) VALUES(?, 'big')", { "4294967301" }));
    const SqlDBbase::Rows rows = db.query("SELECT id, id * 2 FROM t");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at("1")[0], "4294967301");
    EXPECT_EQ(rows.at("1")[1], "8589934602");
    // An empty condition searches the whole table.
    EXPECT_EQ(db.queryIdWhere("t", ""), 4294967301LL);
}

TEST_F(SqlDBbaseTest, ValuesAreBoundNeverPartOfTheStatement)
{
    // Pasted into the statement, this text would end the string literal and drop the table. As a
    // bound value it is stored and found again unchanged.
    const std::string hostile = "x'); DROP TABLE t; --";
    EXPECT_EQ(db.insertFieldsValues("t", { "id", "name" }, { "1", hostile }), 101);
    EXPECT_TRUE(db.isHasFieldValueFieldValue("t", "name", hostile));
    // A pasted value would have been cut down to x, so a match here would show that binding had
    // failed.
    EXPECT_FALSE(db.isHasFieldValueFieldValue("t", "name", "x"));
    EXPECT_TRUE(db.isHasFieldValueField1Value1Field2Value2("t", "id", "1", "name", hostile));
    EXPECT_FALSE(db.isHasFieldValueField1Value1Field2Value2("t", "id", "2", "name", hostile));
    EXPECT_EQ(db.query("SELECT name FROM t").at("1")[0], hostile);
}

TEST_F(SqlDBbaseTest, InsertReportsDoneThenTheExistingKey)
{
    // 101 is SQLITE_DONE and 19 is SQLITE_CONSTRAINT. An insert that could not be run at all
    // reports 0, as the last two calls of this test show.
    EXPECT_EQ(db.insertFieldsValues("t", { "id", "name" }, { "7", "first" }), 101);
    EXPECT_EQ(db.insertFieldsValues("t", { "id", "name" }, { "7", "second" }), 19);
    // The refused insert must leave the existing row alone and not replace it.
    EXPECT_EQ(db.query("SELECT name FROM t WHERE id = 7").at("1")[0], "first");
    EXPECT_EQ(db.insertFieldsValues("t", { "id", "name" }, { "8" }), 0);  // counts differ
    EXPECT_EQ(db.insertFieldsValues("missing", { "id" }, { "8" }), 0);
}

TEST_F(SqlDBbaseTest, IdentifiersOutsideTheSafeSetAreRefused)
{
    // An empty name, a space, both kinds of quote, a semicolon and a non-ASCII letter. Each is
    // tried as a table name and as a column name.
    for (const char* name : { "", "t x", "t\"", "t;", "t'", "表" }) {
        EXPECT_FALSE(SqlDBbase::quotedIdentifier(name)) << name;
        EXPECT_EQ(db.insertFieldsValues(name, { "id" }, { "1" }), 0) << name;
        EXPECT_EQ(db.insertFieldsValues("t", { name }, { "1" }), 0) << name;
        EXPECT_FALSE(db.isHasFieldValueFieldValue(name, "id", "1")) << name;
        EXPECT_EQ(db.queryIdWhere(name, ""), 0) << name;
    }
    // Letters, digits, underscore and hyphen pass. The quotes belong to the result, as SQL would
    // read a bare hyphen as a minus sign.
    EXPECT_EQ(*SqlDBbase::quotedIdentifier("Conv_user-1"), "\"Conv_user-1\"");
    db.CreateTableWithName("bad\"name");
    EXPECT_TRUE(db.query("SELECT name FROM sqlite_master WHERE name LIKE 'bad%'").empty());
}

TEST_F(SqlDBbaseTest, FailedStatementKeepsTheConnection)
{
    EXPECT_FALSE(db.execute("INSERT INTO nowhere VALUES(1)"));
    // SQLite itself would treat the unbound parameter as NULL and choose an id, so the wrapper has
    // to compare the counts to refuse this.
    EXPECT_FALSE(db.execute("INSERT INTO t(id) VALUES(?)", {}));  // unbound parameter count
    ASSERT_NE(db.getDataBase(), nullptr);
    EXPECT_TRUE(db.execute("INSERT INTO t(id, name) VALUES(1, 'kept')"));
    EXPECT_EQ(db.query("SELECT name FROM t").at("1")[0], "kept");
    EXPECT_TRUE(db.query("SELEC nonsense").empty());
}

TEST_F(SqlDBbaseTest, ClearTableComesBackWithIdNameSign)
{
    // Clearing does more than delete rows: the fixture's columns score and note are gone
    // afterwards, and the table has the three standard columns.
    db.ClearTableWithName("t");
    const SqlDBbase::Rows columns = db.query("SELECT name FROM pragma_table_info('t')");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns.at("1")[0], "id");
    EXPECT_EQ(columns.at("2")[0], "name");
    EXPECT_EQ(columns.at("3")[0], "sign");
    // The table name takes the place of %@. Of the two statements in the text just one is carried
    // out, so one of the two names is found.
    db.CreateTableBySqlWithTableName("CREATE TABLE %@(a TEXT); CREATE TABLE other(b)", "made");
    EXPECT_EQ(db.query("SELECT name FROM sqlite_master WHERE name IN ('made', 'other')").size(), 1u);
}

TEST_F(SqlDBbaseTest, CloseForgetsTheConnection)
{
    db.closeDataBase();
    EXPECT_EQ(db.getDataBase(), nullptr);
    EXPECT_FALSE(db.execute("SELECT 1"));
    EXPECT_TRUE(db.query("SELECT 1").empty());
    // Closing again without a connection must be accepted.
    db.closeDataBase();
}

TEST(SqlDBbasePaths, PlistResourcesOfTheBundle)
{
    const test::TempDir bundle;
    std::ofstream(bundle.file("Settings.plist")) << "<plist/>";
    // The bundle folder is shared by the whole process, so it is put back at the end. The checks
    // in between use EXPECT, which does not leave the test early and skip that step.
    const std::string previous = platform::DeviceRoot::bundleDirectory();
    platform::DeviceRoot::setBundleDirectory(bundle.path());
    EXPECT_EQ(SqlDBbase::PlistFilePath("Settings"), bundle.file("Settings.plist"));
    EXPECT_EQ(SqlDBbase::PlistFilePath("Missing"), std::nullopt);
    EXPECT_EQ(SqlDBbase::PlistFilePath("../Settings"), std::nullopt);
    platform::DeviceRoot::setBundleDirectory(previous);
}

}  // namespace

namespace {

TEST_F(SqlDBbaseTest, ReadOnlyOpenReadsAndNeverCreatesOrWrites)
{
    ASSERT_TRUE(db.execute("INSERT INTO t(id, name) VALUES(?, ?)", { "7", "seven" }));
    // Ends the writing connection first, so the reader opens the file by itself.
    db.closeDataBase();

    SqlDBbase reader;
    const std::string missing = getDocumentDir() + "/missing.db";
    // openReadOnly takes a full path, where openDataBase takes a file name. A failed open must not
    // leave a new file behind, which the stat call below checks.
    EXPECT_FALSE(reader.openReadOnly(missing));
    struct stat status {};
    EXPECT_NE(::stat(missing.c_str(), &status), 0);

    ASSERT_TRUE(reader.openReadOnly(SqlDBbase::dataFilePath("wrapper.db")));
    EXPECT_EQ(reader.query("SELECT name FROM t WHERE id = ?", { "7" }).at("1").at(0), "seven");
    EXPECT_FALSE(reader.execute("INSERT INTO t(id, name) VALUES(?, ?)", { "8", "eight" }));
    // The count proves that the refused insert changed nothing.
    EXPECT_EQ(reader.query("SELECT count(*) FROM t").at("1").at(0), "1");
}

} // namespace
