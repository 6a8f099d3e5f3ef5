#pragma once
// The main database "mynewdb.sqlite3": the facade every data handle of the
// screen layer uses. Opened at start-up and kept open; tables are made per
// user ("Session_" + user id) by the data handles. Every operation is
// serialised by the wrapper's lock, so workers may use it too; results that
// a screen needs are still posted to the main thread by the caller.

#include "app/shell/SqlFacade.h"

class GlobalDB : public SqlFacade {
public:
    static GlobalDB& shareDB();

private:
    GlobalDB();
};
