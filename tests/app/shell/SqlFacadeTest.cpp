/*
 * Checks that runInTransaction() commits the given work as a whole or leaves no trace of it. The
 * tests write through the shared database and then read the table through a second connection to
 * the same file, which sees only committed rows. After a success, a refusal, an exception or a
 * failed commit, a plain insert shows that no transaction was left open. The last test covers the
 * cases where no transaction can begin, and there the work must not be called.
 */
#include "app/shell/GlobalDB.h"

#include "ShellFixture.h"

#include <sqlite3.h>

#include <stdexcept>

namespace {

using shelltest::ShellTest;

class SqlFacadeTransactionTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base set-up destroys any wrapper left from an earlier test, so it has to run before
        // initData() opens the database.
        ShellTest::SetUp();
        ASSERT_TRUE(db.initData());
        // A plain CREATE TABLE fails when the table already exists, so each test must start on a
        // database without t.
        ASSERT_TRUE(db.Execute("CREATE TABLE t(v TEXT)"));
    }

    // The rows of t as another connection to the file sees them: only what
    // was committed.
    static std::vector<std::string> committed()
    {
        // The list also stays empty when the file cannot be opened or the query cannot be
        // prepared.
        std::vector<std::string> out;
        sqlite3* other = nullptr;
        const std::string path = SqlDabase::dataFilePath(SqlDabase::kFileName);
        if (sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(other, "SELECT v FROM t ORDER BY rowid", -1, &statement, nullptr) == SQLITE_OK)
                while (sqlite3_step(statement) == SQLITE_ROW)
                    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            // SQLite accepts a null statement here, so a failed prepare needs no branch of its
            // own.
            sqlite3_finalize(statement);
        }
        // SQLite can hand back a handle even when opening fails, so the close stands outside the
        // check.
        sqlite3_close_v2(other);
        return out;
    }

    static bool insert(SqlDabase& store, const std::string& value)
    {
        // The value is bound to the placeholder, not pasted into the SQL, so text with a quote
        // such as "orphan's row" needs no escaping.
        return store.execute("INSERT INTO t(v) VALUES(?)", { value });
    }

    GlobalDB& db = GlobalDB::shareDB();
};

TEST_F(SqlFacadeTransactionTest, WorkIsCommittedWholeOrRolledBackWhole)
{
    enum class Outcome { Done, Refused, Throws };
    struct Case {
        const char* name;
        Outcome outcome;
        bool result;
        std::vector<std::string> kept;
    };
    const std::vector<Case> cases {
        { "done", Outcome::Done, true, { "a", "b" } },
        { "work answers false", Outcome::Refused, false, {} },
        { "work throws", Outcome::Throws, false, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.Execute("DELETE FROM t"));
        // When the work throws, run() is left before the assignment, so this stays false, as the
        // third case expects.
        bool result = false;
        auto run = [&] {
            result = db.runInTransaction([&](SqlDabase& store) {
                insert(store, "a");
                insert(store, "b");
                // Inside, the rows are not committed yet.
                EXPECT_TRUE(committed().empty());
                if (c.outcome == Outcome::Throws)
                    throw std::runtime_error("work failed");
                return c.outcome == Outcome::Done;
            });
        };
        if (c.outcome == Outcome::Throws)
            EXPECT_THROW(run(), std::runtime_error);
        else
            run();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(committed(), c.kept);
        // No transaction is left open: a single statement commits at once.
        ASSERT_TRUE(db.Execute("INSERT INTO t(v) VALUES('after')"));
        EXPECT_EQ(committed().back(), "after");
    }
}

TEST_F(SqlFacadeTransactionTest, ARefusedCommitRollsBack)
{
    // A deferred foreign key is checked at COMMIT only.
    ASSERT_TRUE(db.Execute("PRAGMA foreign_keys = ON; CREATE TABLE parent(id INTEGER PRIMARY KEY); "
                           "CREATE TABLE child(p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    // Row 7 has no parent, yet the insert succeeds and the work answers true. Only the COMMIT
    // fails, which must turn the result to false and take the row in t away too.
    EXPECT_FALSE(db.runInTransaction([](SqlDabase& store) {
        return insert(store, "orphan's row") && store.execute("INSERT INTO child(p) VALUES(7)");
    }));
    EXPECT_TRUE(committed().empty());
    // This asks the writing connection itself, which would still show the row if its transaction
    // were open.
    EXPECT_TRUE(db.Query("SELECT * FROM child").empty());
    ASSERT_TRUE(db.Execute("INSERT INTO t(v) VALUES('after')"));
    EXPECT_EQ(committed(), std::vector<std::string> { "after" });
}

TEST_F(SqlFacadeTransactionTest, WithoutABeginTheWorkDoesNotRun)
{
    struct Case {
        const char* name;
        std::function<bool(const std::function<bool(SqlDabase&)>&)> around;
    };
    const std::vector<Case> cases {
        { "inside another transaction",
          [&](const auto& inner) {
              // Starts as true, so the false that comes back can only be the answer of the nested
              // call.
              bool innerResult = true;
              EXPECT_TRUE(db.runInTransaction([&](SqlDabase&) {
                  innerResult = db.runInTransaction(inner);
                  // The refused nested call does not spoil the outer transaction, which still
                  // commits and answers true.
                  return true;
              }));
              return innerResult;
          } },
        { "no connection",
          [&](const auto& inner) {
              // This case must stay last, because it closes the connection that the other one
              // needs.
              db.destroyDB();
              return db.runInTransaction(inner);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        EXPECT_FALSE(c.around([&](SqlDabase&) {
            ran = true;
            return true;
        }));
        EXPECT_FALSE(ran);
    }
}

} // namespace
