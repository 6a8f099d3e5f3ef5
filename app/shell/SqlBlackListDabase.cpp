/*
 * Keeps the blacklist wrapper in a shared holder separate from the main one, so dropping either
 * leaves the other in place and current holders keep a dropped wrapper alive.
 */
#include "app/shell/SqlBlackListDabase.h"

#include "app/shell/SharedSingleton.h"

namespace {

SharedSingleton<SqlBlackListDabase>& blackListStore()
{
    static SharedSingleton<SqlBlackListDabase> store;
    return store;
}

} // namespace

std::shared_ptr<SqlBlackListDabase> SqlBlackListDabase::Instance()
{
    return blackListStore().get();
}

std::shared_ptr<SqlBlackListDabase> SqlBlackListDabase::ExistingInstance()
{
    return blackListStore().peek();
}

void SqlBlackListDabase::Destroy()
{
    blackListStore().reset();
}

SqlBlackListDabase::SqlBlackListDabase()
    : SqlDabase(kFileName)
{
}
