/*
 * Stores and reads the three invite tables through the shared database wrapper, with no state of
 * its own. List reads run a fixed column list, and the row converters pick values out by position,
 * so a SELECT list, its sort column and its converter must change together. Writes bind their
 * values and drop the wrapper's result, except replaceContacts, which groups its statements in one
 * transaction and tells the caller whether it committed. The create methods must have run before
 * the tables are used. Groups and members are linked only by group_id, with no foreign key, so a
 * caller keeps the two tables in step.
 */
#include "app/invite/InviteDataHandle.h"

#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* kGroupTable = "InviteGroup";
constexpr const char* kPersonTable = "InviteGroupPerson";
constexpr const char* kContactsTable = "InviteContacts";

// The column order is a contract with the converters: name is at 1 and group_id at 2. The id at 0
// is fetched but not passed on.
constexpr const char* kGroupSelection = "SELECT id, name, group_id FROM \"InviteGroup\"";
constexpr const char* kPersonSelection = "SELECT id, display_name, group_id, number FROM \"InviteGroupPerson\"";
constexpr const char* kContactSelection =
    "SELECT id, contact_id, user_name, phone_number, is_assistant, notification_method FROM \"InviteContacts\"";

GlobalDB& db() { return GlobalDB::shareDB(); }

// Shorthand for reading one column as text; it gives "" for a missing column, so short rows do not
// break the sort or the converters.
constexpr auto at = &SqlDabase::columnText;

// The rows ordered by the text of their name column (plain byte order, which
// for UTF-8 is code-point order), each turned into its dictionary.
template <class Convert>
InviteDataHandle::DictionaryList sortedByName(const InviteDataHandle::Rows& rows, std::size_t nameColumn,
                                              Convert convert)
{
    // Sorting pointers avoids copying rows. They point into `rows`, which the caller keeps alive
    // until the dictionaries are built.
    std::vector<const InviteDataHandle::Row*> ordered;
    ordered.reserve(rows.size());
    for (const auto& [number, row] : rows)
        ordered.push_back(&row);
    // Stable, so rows with equal names keep the order in which `rows` yields them.
    std::stable_sort(ordered.begin(), ordered.end(), [nameColumn](const auto* a, const auto* b) {
        return at(*a, nameColumn) < at(*b, nameColumn);
    });
    InviteDataHandle::DictionaryList out;
    out.reserve(ordered.size());
    for (const auto* row : ordered)
        out.push_back(convert(*row));
    return out;
}

// Integers are handed over as text. The columns they meet are declared INTEGER, so SQLite converts
// "7" to 7 when storing it and when comparing it in a WHERE clause.
std::string text(int value) { return std::to_string(value); }

// "INSERT ... values(?, ...), ..." for `rows` new contacts.
std::string contactsInsert(std::size_t rows)
{
    std::string sql = "INSERT INTO \"InviteContacts\"(contact_id, user_name, phone_number, is_assistant, "
                      "notification_method, selfNo) values";
    // Only the first group goes without a leading comma: two rows give
    // "(?,?,?,?,?,?),(?,?,?,?,?,?)". Zero rows would leave "values" with nothing after it, which
    // is not valid SQL, so callers pass at least 1.
    for (std::size_t i = 0; i < rows; ++i)
        sql += i ? ",(?,?,?,?,?,?)" : "(?,?,?,?,?,?)";
    return sql;
}

} // namespace

// Groups

void InviteDataHandle::createGroupTable()
{
    // IF NOT EXISTS makes a repeated call harmless, but it also means a changed column list does
    // not reach a table that already exists. The id is filled in by SQLite when an insert leaves
    // it out, and the VARCHAR lengths are not enforced.
    db().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, group_id INTEGER, name VARCHAR(60), "
        "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60) )",
        kGroupTable);
}

// There is no uniqueness on group_id, so inserting the same group twice leaves two rows, and a
// later rename or removal by group_id affects both.
void InviteDataHandle::insertWithNameName(int groupId, const std::string& name)
{
    db().InsertFieldsValues(kGroupTable, { "group_id", "name", "selfNo" },
                            { text(groupId), name, Utility::getSelfPhoneNo() });
}

// Removes only the group row; its members stay until removeMembersByGroupID is called.
void InviteDataHandle::removeWithGroup_id(int groupId)
{
    db().DeleteSQL("DELETE FROM \"InviteGroup\" WHERE group_id = ?", { text(groupId) });
}

void InviteDataHandle::updateGroupNameWithGroupID(const std::string& name, int groupId)
{
    db().UpdateSQL("UPDATE \"InviteGroup\" SET name = ? WHERE group_id = ?", { name, text(groupId) });
}

// Empties the groups table but leaves the members, which deleteGroupPersonTable clears.
void InviteDataHandle::removeAll()
{
    db().DeleteSQL("DELETE FROM \"InviteGroup\"");
}

InviteDataHandle::DictionaryList InviteDataHandle::getGroups()
{
    // The order callers see is set by sortGroupsByName, not by the ORDER BY in the statement.
    return sortGroupsByName(db().Query(std::string(kGroupSelection) + " Order by name ASC"));
}

InviteDataHandle::DictionaryList InviteDataHandle::getGroupWithGroup_id(int groupId)
{
    return sortGroupsByName(
        db().Query(std::string(kGroupSelection) + " WHERE group_id = ? Order by name ASC", { text(groupId) }));
}

InviteDataHandle::DictionaryList InviteDataHandle::sortGroupsByName(const Rows& rows)
{
    return sortedByName(rows, 1, getGroupDictionaryWithValue);
}

InviteDataHandle::Dictionary InviteDataHandle::getGroupDictionaryWithValue(const Row& row)
{
    return { { "name", at(row, 1) }, { "group_id", at(row, 2) } };
}

// Members

void InviteDataHandle::createGroupPersonTable()
{
    db().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, group_id INTEGER, number VARCHAR(20), "
        "display_name VARCHAR(20), selfNo VARCHAR(60) , column1 VARCHAR(20), column2 VARCHAR(20), "
        "column3 VARCHAR(60) )",
        kPersonTable);
}

void InviteDataHandle::insertGroupPersonWithGroup_idNumberDisplay_name(int groupId, const std::string& number,
                                                                       const std::string& displayName)
{
    db().InsertFieldsValues(kPersonTable, { "group_id", "number", "display_name", "selfNo" },
                            { text(groupId), number, displayName, Utility::getSelfPhoneNo() });
}

InviteDataHandle::DictionaryList InviteDataHandle::getGroupPersonsWithGroup_id(int groupId)
{
    return sortGroupPersonsByName(db().Query(
        std::string(kPersonSelection) + " WHERE group_id = ? Order by display_name ASC", { text(groupId) }));
}

InviteDataHandle::DictionaryList InviteDataHandle::sortGroupPersonsByName(const Rows& rows)
{
    return sortedByName(rows, 1, getGroupPersonsDictionaryWithValue);
}

InviteDataHandle::Dictionary InviteDataHandle::getGroupPersonsDictionaryWithValue(const Row& row)
{
    return { { "display_name", at(row, 1) }, { "group_id", at(row, 2) }, { "number", at(row, 3) } };
}

void InviteDataHandle::removeMembersByGroupID(int groupId)
{
    db().DeleteSQL("DELETE FROM \"InviteGroupPerson\" WHERE group_id = ?", { text(groupId) });
}

// Both conditions are needed because one number can be a member of several groups; this takes it
// out of the given group only.
void InviteDataHandle::deleteMemberByGroupIDNumber(int groupId, const std::string& number)
{
    db().DeleteSQL("DELETE FROM \"InviteGroupPerson\" WHERE group_id = ? AND number = ?", { text(groupId), number });
}

void InviteDataHandle::deleteGroupPersonTable()
{
    db().DeleteSQL("DELETE FROM \"InviteGroupPerson\"");
}

int InviteDataHandle::selectMemberCountWith(int groupId)
{
    const Rows rows =
        db().Query("SELECT COUNT(group_id) count FROM \"InviteGroupPerson\" WHERE group_id = ?", { text(groupId) });
    // COUNT yields one row even for a group without members, so an empty result means the query
    // failed. Both cases return 0, and the caller cannot tell them apart.
    return rows.empty() ? 0 : std::atoi(at(rows.begin()->second, 0).c_str());
}

// Contacts

void InviteDataHandle::createContactsTable()
{
    // The defaults 1 and 2 repeat kNewIsAssistant and kNewNotificationMethod. Inserts that leave
    // the flags out rely on them, so the constants and this text must change together.
    db().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, contact_id INTEGER, user_name VARCHAR(60), "
        "phone_number VARCHAR(60), is_assistant INTEGER default 1, notification_method INTEGER default 2, "
        "selfNo VARCHAR(60) , column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60) )",
        kContactsTable);
    // Rows are found by number: for every cell shown and every look-up answer.
    db().Execute("CREATE INDEX IF NOT EXISTS \"InviteContacts_phone_number\" ON \"InviteContacts\"(phone_number)");
}

// Ids and flags are left empty because replaceContacts fills them in. Its result is dropped, so a
// failed import is not reported here.
void InviteDataHandle::insertContactsWithArray(const platform::Array& contacts)
{
    std::vector<ContactRecord> added;
    added.reserve(contacts.size());
    for (const platform::Value& contact : contacts)
        added.push_back({ {}, contact["nameKey"].string(), contact["phoneNumber"].string(), {}, {} });
    replaceContacts(std::move(added), {});
}

std::optional<std::vector<InviteDataHandle::ContactRecord>>
InviteDataHandle::replaceContacts(std::vector<ContactRecord> written, const std::vector<std::string>& removedNumbers)
{
    // Rows go in by statements of many rows: SQLite's cost per statement
    // outweighs its cost per row. At most two texts, prepared once each.
    constexpr std::size_t kRowsPerStatement = 64;
    // Built once and reused for each full batch; only a shorter last batch needs a text of its
    // own.
    static const std::string full = contactsInsert(kRowsPerStatement);
    const std::string selfNo = Utility::getSelfPhoneNo();
    // Overwrites whatever ids and flags the caller passed. Ids restart at 0 on each call, so
    // contact_id is a position within one call and not a key for the whole table.
    for (std::size_t i = 0; i < written.size(); ++i) {
        written[i].contactId = std::to_string(i);
        written[i].isAssistant = text(kNewIsAssistant);
        written[i].notificationMethod = text(kNewNotificationMethod);
    }
    const bool committed = db().runInTransaction([&](SqlDabase& store) {
        SqlDabase::Values values;
        // For 130 contacts the batches start at 0, 64 and 128 and hold 64, 64 and 2 rows. With no
        // contacts the loop is skipped and only the removals run.
        for (std::size_t first = 0; first < written.size(); first += kRowsPerStatement) {
            const std::size_t rows = std::min(kRowsPerStatement, written.size() - first);
            values.clear();
            for (std::size_t i = first; i < first + rows; ++i) {
                const ContactRecord& row = written[i];
                // The order must match the column list in contactsInsert, since the values are
                // bound by position.
                values.insert(values.end(), { row.contactId, row.userName, row.phoneNumber, row.isAssistant,
                                              row.notificationMethod, selfNo });
            }
            // Returning false abandons the transaction, so the batches already executed are not
            // kept either.
            if (!store.execute(rows == kRowsPerStatement ? full : contactsInsert(rows), values))
                return false;
        }
        // Removals come after the inserts, so a number that is in both lists loses its new row as
        // well as its old ones.
        for (const std::string& number : removedNumbers) {
            if (!store.execute("DELETE FROM \"InviteContacts\" WHERE phone_number = ?", { number }))
                return false;
        }
        return true;
    });
    // An empty optional means nothing was stored; an empty vector means the commit succeeded with
    // no rows added.
    if (!committed)
        return std::nullopt;
    return written;
}

void InviteDataHandle::insertContactsWithContact_idUser_namePhone_number(int contactId, const std::string& userName,
                                                                         const std::string& phoneNumber)
{
    // Names three columns only: the flags take the table's defaults, 1 and 2, and selfNo stays
    // NULL.
    db().InsertFieldsValues(kContactsTable, { "contact_id", "user_name", "phone_number" },
                            { text(contactId), userName, phoneNumber });
}

void InviteDataHandle::updateContactsWithPhone_numberIs_assistantNotification_method(const std::string& phoneNumber,
                                                                                      int isAssistant,
                                                                                      int notificationMethod)
{
    // The index on phone_number is not unique, so each row with this number is changed. The number
    // must match the stored text exactly.
    db().UpdateSQL("UPDATE \"InviteContacts\" SET is_assistant = ?, notification_method = ? WHERE phone_number = ?",
                   { text(isAssistant), text(notificationMethod), phoneNumber });
}

void InviteDataHandle::updateContactsWithPhone_numberNotification_method(const std::string& phoneNumber,
                                                                         int notificationMethod)
{
    db().UpdateSQL("UPDATE \"InviteContacts\" SET notification_method = ? WHERE phone_number = ?",
                   { text(notificationMethod), phoneNumber });
}

InviteDataHandle::DictionaryList InviteDataHandle::selectAllContacts()
{
    return sortContactsByName(db().Query(kContactSelection));
}

std::vector<InviteDataHandle::ContactRecord> InviteDataHandle::selectAllContactRecords()
{
    // Leaves out id, so each column sits one place lower than in kContactSelection: user_name is
    // at 1 here and at 2 there.
    Rows rows = db().Query(
        "SELECT contact_id, user_name, phone_number, is_assistant, notification_method FROM \"InviteContacts\"");
    std::vector<Row*> ordered;
    ordered.reserve(rows.size());
    for (auto& [number, row] : rows)
        ordered.push_back(&row);
    // The sort must finish before the loop below moves the texts out, because it compares the
    // names inside the rows.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Row* a, const Row* b) { return at(*a, 1) < at(*b, 1); });
    std::vector<ContactRecord> records;
    records.reserve(ordered.size());
    for (Row* row : ordered) {
        // Pads a short row with empty texts so that indexes 0 to 4 exist. The rows belong to this
        // call, so their texts can be moved instead of copied.
        row->resize(5);
        records.push_back({ std::move((*row)[0]), std::move((*row)[1]), std::move((*row)[2]), std::move((*row)[3]),
                            std::move((*row)[4]) });
    }
    return records;
}

InviteDataHandle::DictionaryList InviteDataHandle::selectContactsPhone_number(const std::string& phoneNumber)
{
    return sortContactsByName(db().Query(std::string(kContactSelection) + " WHERE phone_number = ?", { phoneNumber }));
}

InviteDataHandle::DictionaryList InviteDataHandle::selectContactsWithUser_namePhone_number(
    const std::string& userName, const std::string& phoneNumber)
{
    return sortContactsByName(db().Query(std::string(kContactSelection) + " WHERE user_name = ? AND phone_number = ?",
                                         { userName, phoneNumber }));
}

InviteDataHandle::DictionaryList InviteDataHandle::selectUnassistantContacts()
{
    // New contacts are stored with is_assistant 1, so they appear here until an update sets the
    // flag to 0.
    return sortContactsByName(db().Query(std::string(kContactSelection) + " WHERE is_assistant != 0"));
}

void InviteDataHandle::removeContactWithPhone_number(const std::string& phoneNumber)
{
    db().DeleteSQL("DELETE FROM \"InviteContacts\" WHERE phone_number = ?", { phoneNumber });
}

InviteDataHandle::DictionaryList InviteDataHandle::sortContactsByName(const Rows& rows)
{
    // Column 2 is user_name, because id and contact_id come before it.
    return sortedByName(rows, 2, getContactsDictionaryWithValue);
}

InviteDataHandle::Dictionary InviteDataHandle::getContactsDictionaryWithValue(const Row& row)
{
    return { { "contact_id", at(row, 1) },
             { "user_name", at(row, 2) },
             { "phone_number", at(row, 3) },
             { "is_assistant", at(row, 4) },
             { "notification_method", at(row, 5) } };
}
