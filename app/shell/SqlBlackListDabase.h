#pragma once
// The wrapper of the blacklist database "myblacklist.sqlite3": the main
// wrapper's code on a file of its own, with its own singleton and its own
// connection, so that opening, closing or a failed statement here never
// touches the main database. Kept closed between operations so that the
// call-screening extension can read the file. Any thread.

#include "app/shell/SqlDabase.h"

class SqlBlackListDabase : public SqlDabase {
public:
    static constexpr const char* kFileName = "myblacklist.sqlite3";

    static std::shared_ptr<SqlBlackListDabase> Instance();
    static std::shared_ptr<SqlBlackListDabase> ExistingInstance();
    static void Destroy();

    SqlBlackListDabase();
};
