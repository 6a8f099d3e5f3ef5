/*
 * Ties the general SqlFacade to the blacklist writer by handing it two functions, one that gets
 * the writer and one that destroys it.
 */
#include "app/shell/BlackListDB.h"

#include "app/shell/SqlBlackListDabase.h"

namespace {

std::shared_ptr<SqlDabase> blackListInstance()
{
    return SqlBlackListDabase::Instance();
}

} // namespace

BlackListDB& BlackListDB::shareDB()
{
    // Built on the first call, once even if threads race.
    static BlackListDB facade;
    return facade;
}

BlackListDB::BlackListDB()
    : SqlFacade(&blackListInstance, &SqlBlackListDabase::Destroy)
{
}
