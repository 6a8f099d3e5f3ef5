/*
 * Reads and writes the two per-user tables through the shared database wrapper, working out the
 * table name at call time. Reads go through shortcutRows, which hands back text rows in no order,
 * then through one of the two sort methods, which orders them by numeric ids and turns each row
 * into a dictionary by column position. The selection texts, the key lists and the sorting
 * therefore depend on one another and have to change together. Deleting by calendar event joins
 * the rows to ShortcutHandle, which handles the calendar side, and announces each removed row
 * through the notification centre.
 */
#include "app/proceeding/ShortcutDataHandle.h"

#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a column added here does not
// reach a user whose table was made earlier. The selection below leaves out selfNo and column1 to
// column3.
constexpr const char* kShortcutColumns =
    "(id INTEGER PRIMARY KEY, shortcut_id VARCHAR(40), shortcut_uuid VARCHAR(40), imei VARCHAR(60), "
    "title VARCHAR(200), repeat_condition VARCHAR(100), repeat_count short, remind_time VARCHAR(20), "
    "operate_time datetime, desc_text TEXT, extra_info VARCHAR(1000), word VARCHAR(200), remind_status VARCHAR(20), "
    "create_time datetime, update_time datetime, shortcut_remind_type VARCHAR(100), "
    "shortcut_eventIdentifier VARCHAR(100), selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), "
    "column3 VARCHAR(60))";

// shortcut_uuid ties a member row to its reminder; no foreign key backs it, so deleting a reminder
// does not touch these rows by itself.
constexpr const char* kInviteMemberColumns =
    "(id INTEGER PRIMARY KEY, shortcut_id VARCHAR(40), shortcut_uuid VARCHAR(40), phone_number VARCHAR(20), "
    "display_name VARCHAR(20), notice_type short, remind_type short, column1 VARCHAR(20), column2 VARCHAR(20), "
    "column3 VARCHAR(60))";

// Positions 1 to 16 of the reminder selection; position 0 is the row id.
constexpr const char* kShortcutKeys[] = { "update_time",    "shortcut_id",          "shortcut_uuid",
                                          "imei",           "title",                "repeat_condition",
                                          "repeat_count",   "remind_time",          "operate_time",
                                          "desc_text",      "extra_info",           "word",
                                          "create_time",    "shortcut_remind_type", "shortcut_eventIdentifier",
                                          "remind_status" };

// The order must match kShortcutKeys shifted by one: title is position 5 here and index 4 there. A
// column inserted in only one of the two puts every later value under the wrong key. The text ends
// in "FROM " because the quoted table name is appended to it.
constexpr const char* kShortcutSelection =
    "SELECT id, update_time, shortcut_id, shortcut_uuid, imei, title, repeat_condition, repeat_count, remind_time, "
    "operate_time, desc_text, extra_info, word, create_time, shortcut_remind_type, shortcut_eventIdentifier, "
    "remind_status FROM ";

// Positions 1 to 6 of the member selection.
constexpr const char* kInviteMemberKeys[] = { "shortcut_id", "shortcut_uuid", "phone_number",
                                              "user_name",   "notice_type",   "remind_type" };

// Position 4 reads display_name, but its key in kInviteMemberKeys is user_name, so callers must
// look the name up under user_name.
constexpr const char* kInviteMemberSelection =
    "SELECT id, shortcut_id, shortcut_uuid, phone_number, display_name, notice_type, remind_type FROM ";

GlobalDB& shortcutDb() { return GlobalDB::shareDB(); }

// Rows of `head` + the quoted table + `tail`; none for a table name that is
// not a plain identifier.
std::vector<ShortcutDataHandle::Row> shortcutRows(const std::string& tableName, const std::string& head,
                                                  const std::string& tail, const SqlDabase::Values& values = {})
{
    // The wrapper returns keyed rows; the key is dropped and only the row is moved out. Any ORDER
    // BY in the tail decides which rows a LIMIT picks, not the order of this result, which is why
    // the list getters sort again.
    std::vector<ShortcutDataHandle::Row> out;
    for (auto& [key, row] : shortcutDb().QueryOn(tableName, head, tail, values))
        out.push_back(std::move(row));
    return out;
}

// The leading integer of a text, as the stored texts are compared: "" and
// text without digits count 0.
long long leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

constexpr auto column = &SqlDabase::columnText;

// Fills a dictionary from a row that still has its row id in front: keys[0] takes position 1,
// keys[1] position 2, and so on. Each listed key is set, so code that reads these dictionaries
// with at() finds its key.
platform::Dictionary dictionaryOf(const ShortcutDataHandle::Row& row, const char* const* keys, std::size_t count)
{
    platform::Dictionary out;
    for (std::size_t i = 0; i < count; ++i)
        out[keys[i]] = column(row, i + 1);
    return out;
}

} // namespace

std::string ShortcutDataHandle::shortcutTableName() { return "Shortcut_" + Utility::getUserID(); }

std::string ShortcutDataHandle::inviteMemberTableName() { return "ShortcutInviteMember_" + Utility::getUserID(); }

void ShortcutDataHandle::createShortcutTable()
{
    // A table name becomes part of the statement text and cannot be bound like a value, so nothing
    // is created for a name that quotedIdentifier rejects.
    if (SqlDabase::quotedIdentifier(shortcutTableName()))
        shortcutDb().CreateTableBySqlWithTableName(std::string("CREATE TABLE IF NOT EXISTS %@") + kShortcutColumns,
                                                   shortcutTableName());
}

void ShortcutDataHandle::createShortcutInviteMemberTable()
{
    if (SqlDabase::quotedIdentifier(inviteMemberTableName()))
        shortcutDb().CreateTableBySqlWithTableName(
            std::string("CREATE TABLE IF NOT EXISTS %@") + kInviteMemberColumns, inviteMemberTableName());
}

void ShortcutDataHandle::
    insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
        const std::string& shortcut_uuid, const std::string& title, const std::string& repeat_condition,
        short repeat_count, const std::string& remind_time, const std::string& operate_time,
        const std::string& desc_text, const std::string& extra_info, const std::string& word,
        const std::string& shortcut_remind_type, const std::string& shortcut_eventIdentifier)
{
    // The clock is read once, so create_time and update_time of a new row are the same text.
    const std::string now = Utility::stringFromDateFormat(platform::Clock::now(), "yyyy-MM-dd HH:mm");
    // Columns and values pair up by position, 16 of each, so an addition must go to the same place
    // in both lists. shortcut_id is left out here and filled in later by
    // setShortcut_idWithShortcut_uuid.
    shortcutDb().InsertFieldsValues(
        shortcutTableName(),
        { "shortcut_uuid", "imei", "title", "repeat_condition", "repeat_count", "remind_time", "operate_time",
          "desc_text", "extra_info", "word", "remind_status", "create_time", "update_time", "shortcut_remind_type",
          "shortcut_eventIdentifier", "selfNo" },
        { shortcut_uuid, Utility::getDeviceUID(), title, repeat_condition, std::to_string(repeat_count), remind_time,
          operate_time, desc_text, extra_info, word, "1", now, now, shortcut_remind_type, shortcut_eventIdentifier,
          Utility::getSelfPhoneNo() });
}

// Links a locally made reminder to its server id, after which isExistShortcut_id can find it. A
// uuid without a row changes nothing.
void ShortcutDataHandle::setShortcut_idWithShortcut_uuid(const std::string& shortcut_id,
                                                         const std::string& shortcut_uuid)
{
    shortcutDb().ExecuteOn(shortcutTableName(), "UPDATE ", " SET shortcut_id = ? WHERE shortcut_uuid = ?",
                    { shortcut_id, shortcut_uuid });
}

// Stores the identifier that ifdeleteShoutCut later compares to find the reminders of a calendar
// event.
void ShortcutDataHandle::shortcut_eventIdentifierWithShortcut_uuid(const std::string& eventIdentifier,
                                                                   const std::string& shortcut_uuid)
{
    shortcutDb().ExecuteOn(shortcutTableName(), "UPDATE ", " SET shortcut_eventIdentifier = ? WHERE shortcut_uuid = ?",
                    { eventIdentifier, shortcut_uuid });
}

void ShortcutDataHandle::setRemindStatusWithShortcut_uuid(const std::string& status,
                                                          const std::string& shortcut_uuid)
{
    shortcutDb().ExecuteOn(shortcutTableName(), "UPDATE ", " SET remind_status = ? WHERE shortcut_uuid = ?",
                    { status, shortcut_uuid });
}

// Touches the database only. The calendar event stays, and the row holds the identifier needed to
// delete it, so a caller that wants both gone must read that identifier first.
void ShortcutDataHandle::removeWithShortcut_uuid(const std::string& shortcut_uuid)
{
    shortcutDb().ExecuteOn(shortcutTableName(), "DELETE FROM ", " WHERE shortcut_uuid = ?", { shortcut_uuid });
}

// The empty tail means no WHERE clause, so the whole table is emptied while the table itself
// remains. The identifiers of the mirrored events go with it; ShortcutHandle::deleteAll collects
// them beforehand.
void ShortcutDataHandle::removeAll() { shortcutDb().ExecuteOn(shortcutTableName(), "DELETE FROM ", ""); }

void ShortcutDataHandle::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
    const std::string& shortcut_id, const std::string& shortcut_uuid, const std::string& phone_number,
    const std::string& display_name, int notice_type, int remind_type)
{
    shortcutDb().InsertFieldsValues(
        inviteMemberTableName(),
        { "shortcut_id", "shortcut_uuid", "phone_number", "display_name", "notice_type", "remind_type" },
        { shortcut_id, shortcut_uuid, phone_number, display_name, std::to_string(notice_type),
          std::to_string(remind_type) });
}

void ShortcutDataHandle::removeShortcutInviteMembersWithWithShortcut_uuid(const std::string& shortcut_uuid)
{
    shortcutDb().ExecuteOn(inviteMemberTableName(), "DELETE FROM ", " WHERE shortcut_uuid = ?", { shortcut_uuid });
}

void ShortcutDataHandle::removeAllShortcutInviteMembers()
{
    shortcutDb().ExecuteOn(inviteMemberTableName(), "DELETE FROM ", "");
}

ShortcutDataHandle::List ShortcutDataHandle::getShortcutList()
{
    return sortShortcutsByUpdate_time(shortcutRows(shortcutTableName(), kShortcutSelection, ""));
}

ShortcutDataHandle::List ShortcutDataHandle::getShortcutListByCountLocation(int count, int location)
{
    // Our own integers, written into the statement.
    return sortShortcutsByUpdate_time(shortcutRows(shortcutTableName(), kShortcutSelection,
                                                   " ORDER BY id ASC LIMIT " + std::to_string(std::max(count, 0))
                                                       + " OFFSET " + std::to_string(std::max(location, 0))));
}

ShortcutDataHandle::List ShortcutDataHandle::getShortcutWithShortcut_uuid(const std::string& shortcut_uuid)
{
    return sortShortcutsByUpdate_time(
        shortcutRows(shortcutTableName(), kShortcutSelection, " WHERE shortcut_uuid = ?", { shortcut_uuid }));
}

bool ShortcutDataHandle::isExistShortcut_uuid(const std::string& shortcut_uuid)
{
    // One id is enough to answer, hence LIMIT 1. A table name that is not a plain identifier gives
    // no rows and so reads as "does not exist".
    return !shortcutRows(shortcutTableName(), "SELECT id FROM ", " WHERE shortcut_uuid = ? LIMIT 1", { shortcut_uuid })
                .empty();
}

bool ShortcutDataHandle::isExistShortcut_id(const std::string& shortcut_id)
{
    return !shortcutRows(shortcutTableName(), "SELECT id FROM ", " WHERE shortcut_id = ? LIMIT 1", { shortcut_id })
                .empty();
}

ShortcutDataHandle::List ShortcutDataHandle::getShortcutInviteMembersWithShortcut_uuid(const std::string& shortcut_uuid)
{
    return sortInviteMembersByDisplay_name(
        shortcutRows(inviteMemberTableName(), kInviteMemberSelection, " WHERE shortcut_uuid = ?", { shortcut_uuid }));
}

platform::Dictionary ShortcutDataHandle::getDictionaryWithValue(const Row& row)
{
    return dictionaryOf(row, kShortcutKeys, std::size(kShortcutKeys));
}

platform::Dictionary ShortcutDataHandle::getInviteMembersDictionaryWithValue(const Row& row)
{
    return dictionaryOf(row, kInviteMemberKeys, std::size(kInviteMemberKeys));
}

// Takes rows of kShortcutSelection, whose position 0 is the row id. Despite its name it orders by
// that id, so changing update_time does not move a reminder.
ShortcutDataHandle::List ShortcutDataHandle::sortShortcutsByUpdate_time(std::vector<Row> rows)
{
    // The wrapper's rows come unordered; the row id tells the newest.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // The ids are compared as numbers because as texts "9" would sort above "10".
        return leadingInteger(column(a, 0)) > leadingInteger(column(b, 0));
    });
    List out;
    for (const Row& row : rows)
        out.push_back(getDictionaryWithValue(row));
    return out;
}

// Expects rows of kInviteMemberSelection. The display name plays no part in the order.
ShortcutDataHandle::List ShortcutDataHandle::sortInviteMembersByDisplay_name(std::vector<Row> rows)
{
    // One reminder's members share a server id; their row ids keep the
    // order they were stored in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // A member without a server id counts as 0 and comes before those with a positive one. For
        // example, server id and row id pairs (7, 12), (7, 9) and ("", 20) come out as row ids 20,
        // 9, 12.
        const long long left = leadingInteger(column(a, 1));
        const long long right = leadingInteger(column(b, 1));
        if (left != right)
            return left < right;
        return leadingInteger(column(a, 0)) < leadingInteger(column(b, 0));
    });
    List out;
    for (const Row& row : rows)
        out.push_back(getInviteMembersDictionaryWithValue(row));
    return out;
}

void ShortcutDataHandle::ifdeleteShoutCut(const std::string& eventIdentifier)
{
    if (!eventIdentifier.empty()) {
        // The loop walks a list that was read in full beforehand, so deleting rows does not
        // disturb it.
        for (const platform::Dictionary& reminder : getShortcutList()) {
            if (reminder.at("shortcut_eventIdentifier").string() != eventIdentifier)
                continue;
            removeWithShortcut_uuid(reminder.at("shortcut_uuid").string());
            // Posted after the row is gone, so an observer that reloads at once no longer reads
            // it.
            platform::NotificationCenter::defaultCenter().post(kChangedNotification);
        }
    }
    // Runs even when no reminder matched, so an event made outside the reminders is deleted too.
    // deleteEvent returns at once for an empty identifier.
    ShortcutHandle::shareShortcutHandle()->deleteEvent(eventIdentifier);
}

bool ShortcutDataHandle::ifAlert(const std::string& eventIdentifier)
{
    if (eventIdentifier.empty())
        return false;
    // An identifier whose event no longer exists gives null and so false, the same answer as for
    // an event that does not repeat.
    const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(eventIdentifier);
    return event && event->hasRecurrenceRules();
}
