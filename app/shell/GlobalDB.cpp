/*
 * Ties the facade to SqlDabase's Instance and Destroy functions, once per process.
 */
#include "app/shell/GlobalDB.h"

GlobalDB& GlobalDB::shareDB()
{
    static GlobalDB facade;
    return facade;
}

GlobalDB::GlobalDB()
    : SqlFacade(&SqlDabase::Instance, &SqlDabase::Destroy)
{
}
