#pragma once
// The blacklist database "myblacklist.sqlite3": the facade of the blacklist
// table writer, independent of the main database. The writer opens the file
// around each operation and closes it again (SqlBlackListDabase), so that
// the call-screening extension can read it. Any thread.

#include "app/shell/SqlFacade.h"

class BlackListDB : public SqlFacade {
public:
    static BlackListDB& shareDB();

private:
    BlackListDB();
};
