/*
 * Appends call records to a SQLite database under the device root and reads them back through the
 * same class. The tables are also inspected directly with SQLite, so the layout on disk is checked
 * apart from the class that writes it. A second test blocks the database folder with a plain file
 * and expects an error text and an empty history.
 */
#include "platform/device/CallHistory.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

using platform::CallHistory;
using platform::CallHistoryRecord;

namespace {

std::set<std::string> columnsOf(const std::string& path, const char* table)
{
    // Stays empty when the database cannot be opened or the statement prepared, so the caller's
    // checks fail with the column name.
    std::set<std::string> columns;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // A table name cannot be bound as a parameter, so it is put into the text.
        const std::string sql = std::string("PRAGMA table_info(") + table + ")";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        }
        // Statements must be finalized before closing, or sqlite3_close refuses.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return columns;
}

TEST(CallHistoryTest, CallsAreAppendedInsideTheRootAndReadBackInOrder)
{
    // Reading before anything was appended gives an empty list.
    EXPECT_TRUE(CallHistory::readAll().empty());
    const std::string path = CallHistory::pathForCurrentRoot();
    EXPECT_EQ(path, platform::DeviceRoot::path() + "/var/wireless/Library/CallHistory/call_history.db");

    const std::vector<CallHistoryRecord> first { { "13900139000", 1765000000, 63, 4 },
                                                 { "+8613600136000", 1765000100, 0, 1769476 } };
    const std::vector<CallHistoryRecord> second { { "010-88881000", 1765000200, 0, 5 } };
    std::string error;
    ASSERT_TRUE(CallHistory::append(first, &error)) << error;
    // The second append must add to the first batch and not replace it.
    ASSERT_TRUE(CallHistory::append(second, &error)) << error;

    std::vector<CallHistoryRecord> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(CallHistory::readAll(), expected);
    const auto columns = columnsOf(path, CallHistory::kTable);
    // SQLite lists ROWID here only if the table declares it as a column of its own.
    for (const char* column : { "address", "date", "duration", "flags", "ROWID" })
        EXPECT_EQ(columns.count(column), 1u) << column;
    EXPECT_GT(columns.size(), 5u);
}

TEST(CallHistoryTest, AFileInTheWayIsAReasonNotACrash)
{
    const std::string folder = platform::DeviceRoot::resolve("/var/wireless/Library");
    // Creates just the parent, so that the name Library is still free for the plain file.
    ASSERT_TRUE(platform::Files::makeDirectories(folder.substr(0, folder.rfind('/'))));
    ASSERT_TRUE(platform::Files::writeAtomically(folder, "not a folder"));
    std::string error;
    EXPECT_FALSE(CallHistory::append({ { "1", 1, 0, 4 } }, &error));
    EXPECT_NE(error.find("call_history.db"), std::string::npos) << error;
    EXPECT_TRUE(CallHistory::readAll().empty());
}

} // namespace
