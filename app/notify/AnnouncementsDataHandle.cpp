/*
 * Stores announcements in one table per user and reads them back as BroadcastModel objects. Apart
 * from createAnnouncementsTable, each operation first calls quotedTable, which makes the table and
 * checks its name, and gives its empty answer when there is no usable name. The name is joined
 * into the SQL because a table name cannot be bound; ids and field values are passed separately.
 */
#include "app/notify/AnnouncementsDataHandle.h"

#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"

#include "platform/text/DateFormatter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The column order matters: getAllAnnouncement reads the date as column 3, counting id as 0, and
// hands whole rows to the model. IF NOT EXISTS leaves an existing table as it is, so a column
// added here does not reach tables already made.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, broad_id INTEGER, broad_title VARCHAR(256), "
    "broad_date VARCHAR(64), broad_from VARCHAR(20), broad_kind VARCHAR(60), broad_href VARCHAR(128), "
    "broad_desc VARCHAR(128), read_flag INTEGER, timeaspn VARCHAR(32), extern1 VARCHAR(64), extern2 VARCHAR(64))";

// Built afresh on each call, so after a change of user the next operation works on the other
// table. User id "42" gives "Announcements_table_42".
std::string tableName()
{
    return "Announcements_table_" + Utility::getUserID();
}

// The quoted table name, or nothing when the user id cannot form one. The
// table is made first: an announcements answer may land before the sign-in
// has made the user's tables.
std::optional<std::string> quotedTable()
{
    AnnouncementsDataHandle::createAnnouncementsTable();
    return SqlDabase::quotedIdentifier(tableName());
}

} // namespace

void AnnouncementsDataHandle::createAnnouncementsTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(kCreateSql, tableName());
}

long long AnnouncementsDataHandle::getUnReadAnnouncementsCount()
{
    const auto table = quotedTable();
    if (!table)
        return 0;
    const auto rows = GlobalDB::shareDB().Query("SELECT COUNT(*) FROM " + *table + " WHERE read_flag = 0");
    // The count is the first column of the first row; the checks keep front() from being called on
    // an empty row.
    if (rows.empty() || rows.begin()->second.empty())
        return 0;
    return std::strtoll(rows.begin()->second.front().c_str(), nullptr, 10);
}

bool AnnouncementsDataHandle::isExistAnnouncements(const std::string& broadId)
{
    const auto table = quotedTable();
    if (!table)
        return false;
    return !GlobalDB::shareDB().Query("SELECT 1 FROM " + *table + " WHERE broad_id = ? LIMIT 1", { broadId }).empty();
}

bool AnnouncementsDataHandle::insertAnnouncements(const BroadcastModel& model)
{
    // Called to make the table and check the name; the insert below takes the plain name, not the
    // quoted one. Nothing in the table makes broad_id unique, so a caller that wants one row per
    // announcement asks isExistAnnouncements first.
    if (!quotedTable())
        return false;
    return GlobalDB::shareDB().InsertFieldsValues(
        tableName(),
        { "broad_id", "broad_title", "broad_date", "broad_from", "broad_kind", "broad_href", "broad_desc", "read_flag",
          "timeaspn" },
        { model.strBroadID, model.strBroadTitle, model.strBroadDate, model.strBroadFrom, model.strBroadKind,
          model.strBroadHref, model.strBroadDesc, model.bHaveRead ? "1" : "0", model.strTimeaspn });
}

bool AnnouncementsDataHandle::updateAnnouncementReadFlagReadFlag(const std::string& broadId, bool readFlag)
{
    const auto table = quotedTable();
    if (!table)
        return false;
    return GlobalDB::shareDB().UpdateSQL("UPDATE " + *table + " SET read_flag = ? WHERE broad_id = ?",
                                         { readFlag ? "1" : "0", broadId });
}

std::string AnnouncementsDataHandle::getTimespn()
{
    const auto table = quotedTable();
    if (!table)
        return "0";
    // The column is text, where "10" would sort before "9"; the cast compares the values as
    // numbers, so 9 comes first.
    const auto rows =
        GlobalDB::shareDB().Query("SELECT timeaspn FROM " + *table + " ORDER BY CAST(timeaspn AS INTEGER) ASC LIMIT 1");
    if (rows.empty() || rows.begin()->second.empty() || rows.begin()->second.front().empty())
        return "0";
    return rows.begin()->second.front();
}

std::vector<std::shared_ptr<BroadcastModel>> AnnouncementsDataHandle::getAllAnnouncement()
{
    std::vector<std::shared_ptr<BroadcastModel>> result;
    const auto table = quotedTable();
    if (!table)
        return result;
    // Reading in id order gives the stable sort its storing order for equal dates.
    const auto rows = GlobalDB::shareDB().Query("SELECT * FROM " + *table + " ORDER BY id");
    // Each date is parsed once; one that does not parse sorts as the oldest.
    const platform::text::DateFormatter formatter("yyyy-MM-dd HH:mm:ss");
    // Holds pointers into rows, so rows must stay alive and unchanged until the models are built.
    std::vector<std::pair<std::optional<double>, const SqlDabase::Row*>> dated;
    dated.reserve(rows.size());
    for (const auto& [key, row] : rows)
        dated.emplace_back(formatter.parse(SqlDabase::columnText(row, 3)), &row);
    // An empty optional compares less than any date, so unparsed dates come first here and last
    // after the backward walk. With A and C on the same date and B unparsed, stored as A, B, C,
    // the sort gives B, A, C and the result is C, A, B.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    result.reserve(dated.size());
    for (auto it = dated.rbegin(); it != dated.rend(); ++it) {
        auto model = std::make_shared<BroadcastModel>();
        model->reloadItemByDataArray(*it->second);
        result.push_back(std::move(model));
    }
    return result;
}

bool AnnouncementsDataHandle::removeAnnouncementWithid(const std::string& broadId)
{
    const auto table = quotedTable();
    if (!table)
        return false;
    return GlobalDB::shareDB().DeleteSQL("DELETE FROM " + *table + " WHERE broad_id = ?", { broadId });
}

// Only the current user's table is emptied; those of other user ids keep their rows.
bool AnnouncementsDataHandle::removeAll()
{
    const auto table = quotedTable();
    if (!table)
        return false;
    return GlobalDB::shareDB().DeleteSQL("DELETE FROM " + *table);
}
