#include "app/projectteam/ProjectTeamStores.h"

#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"
#include "logic/push/Messager.h"

namespace {

const char* const kGroupTableSql =
    "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, group_id INTEGER, name VARCHAR(60), selfNo VARCHAR(60), "
    "column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60) )";
const char* const kTeamMessagesSql =
    "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, msg_id VARCHAR(50), group_id VARCHAR(30), "
    "sender VARCHAR(30), content TEXT, url VARCHAR(200), filename VARCHAR(100), filesize int, "
    "date VARCHAR(20), msg_type short, selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), "
    "column3 VARCHAR(60))";

std::string teamMessagesTable()
{
    return "TeamMessages_" + Utility::getUserID();
}

} // namespace

void InviteDataHandle::createContactsTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, contact_id INTEGER, user_name VARCHAR(60), "
        "phone_number VARCHAR(60), is_assistant INTEGER default 1, notification_method INTEGER default 2, "
        "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60) )",
        "InviteContacts");
}

void InviteDataHandle::createGroupTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(kGroupTableSql, "InviteGroup");
}

void InviteDataHandle::createGroupPersonTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, group_id INTEGER, number VARCHAR(20), "
        "display_name VARCHAR(20), selfNo VARCHAR(60) , column1 VARCHAR(20), column2 VARCHAR(20), "
        "column3 VARCHAR(60) )",
        "InviteGroupPerson");
}

void ProjectTeamDatabaseHandle::createGroupTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(kGroupTableSql, "ProjectGroup_" + Utility::getUserID());
}

void ProjectTeamDatabaseHandle::createGroupMembersTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, group_id VARCHAR(30), user_id VARCHAR(30), "
        "name VARCHAR(60), phone_number VARCHAR(20), selfNo VARCHAR(60), column1 VARCHAR(20), "
        "column2 VARCHAR(20), column3 VARCHAR(60))",
        "ProjectGroupMembers_" + Utility::getUserID());
}

void ProjectTeamDatabaseHandle::createTeamMessagesTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(kTeamMessagesSql, teamMessagesTable());
}

void ProjectTeamDatabaseHandle::createFavoriteContactsTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, user_id VARCHAR(30), name VARCHAR(60), "
        "phone_number VARCHAR(20), selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), "
        "column3 VARCHAR(60))",
        "FavoriteContacts");
}

void ProjectTeamDatabaseHandle::imageHandle(const platform::Dictionary& userInfo)
{
    const auto entry = userInfo.find("kMessageContent");
    if (entry == userInfo.end())
        return;
    const auto message = entry->second.objectAs<Messager>();
    const auto file = message ? std::dynamic_pointer_cast<MessagerContent90>(message->msg_content) : nullptr;
    if (!file)
        return;
    // A pushed file may come before the sign-in has made the user's tables.
    createTeamMessagesTable();
    const std::string table = teamMessagesTable();
    GlobalDB& db = GlobalDB::shareDB();
    if (!message->msg_id.empty()
        && SqlDabase::Instance()->isHasFieldValueFieldValue(table, "msg_id", message->msg_id))
        return;
    db.InsertFieldsValues(table, { "msg_id", "group_id", "sender", "url", "filename", "filesize", "msg_type" },
                          { message->msg_id, file->file_group_id, file->file_from, file->file_source_url,
                            file->file_name, std::to_string(file->file_size), std::to_string(message->msg_type) });
}
