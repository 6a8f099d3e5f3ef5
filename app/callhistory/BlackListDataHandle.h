#pragma once
// The blocked numbers in "myblacklist.sqlite3", table "BlackList": the file
// the call-screening extension reads on every incoming call, so its layout
// (id first, then number and three reserved columns) is a contract and gets
// nothing added. Numbers are stored exactly as given and always bound.
//
// Every operation opens the blacklist connection, runs one statement and
// closes it again, all under the wrapper's lock, so the screen's loading
// thread and the main thread never end each other's statement. Any thread.

#include "app/shell/SqlDabase.h"

#include <string>
#include <vector>

class BlackListDataHandle {
public:
    static constexpr const char* kTableName = "BlackList";
    // "%@" is the quoted table name.
    static constexpr const char* kCreateTableSql =
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, number VARCHAR(20), column1 VARCHAR(20), "
        "column2 VARCHAR(20), column3 VARCHAR(60) )";

    BlackListDataHandle() = delete;

    static void createBlackListTable();
    // One new row with only the number set; no check for an existing one.
    // False when the row was not stored (no table, no file).
    static bool insertBlackListMemberWithPhoneNumber(const std::string& number);
    static bool isExistBlackListWithNumber(const std::string& number);
    // Newest first; empty before the table exists.
    static std::vector<std::string> getBlackListMembersWithPhoneNumbers();
    // Rows of (id, ..., number) ordered by id, largest first; their numbers.
    // An id that is not a number counts as 0.
    static std::vector<std::string> sortBlackListByNumber(const SqlDabase::Rows& rows);
    // Deletes every row holding the number. False when the statement did not
    // run (no table, no file); a number stored nowhere is still true.
    static bool removeBlackListMemberWithPhoneNumber(const std::string& number);
    static void removeAll();
};
