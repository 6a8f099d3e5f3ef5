/*
 * Creates the current user's two quick-reminder tables. The user id is read anew on each call, so
 * after a change of user both calls have to run again.
 */
#include "app/proceeding/ProceedingStores.h"

#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"

void ShortcutDataHandle::createShortcutTable()
{
    // IF NOT EXISTS leaves a table already there as it is, so a column added here does not reach
    // it.
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, shortcut_id VARCHAR(30), content TEXT, "
        "remind_time VARCHAR(20), read short, selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), "
        "column3 VARCHAR(60))",
        "Shortcut_" + Utility::getUserID());
}

void ShortcutDataHandle::createShortcutInviteMemberTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, shortcut_id VARCHAR(30), "
        "phone_number VARCHAR(20), display_name VARCHAR(20), selfNo VARCHAR(60), column1 VARCHAR(20), "
        "column2 VARCHAR(20), column3 VARCHAR(60))",
        "ShortcutInviteMember_" + Utility::getUserID());
}
