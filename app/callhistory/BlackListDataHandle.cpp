/*
 * Runs the reads and writes of the blocked numbers through one helper that gives a single
 * statement a session of its own. The SELECT and DELETE texts splice in the quoted table name and
 * leave the number to a bound value. Rows are copied out before the session ends, so sorting them
 * happens with the connection closed and the lock free. When the file cannot be opened, writes
 * give false, the lookup answers "not blocked" and the list is empty.
 */
#include "app/callhistory/BlackListDataHandle.h"

#include "app/shell/SqlBlackListDabase.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace {

const std::string& quotedTable()
{
    static const std::string quoted = *SqlDabase::quotedIdentifier(BlackListDataHandle::kTableName);
    return quoted;
}

// Open, `work`, close, with every other user of the connection held out for
// the whole sequence; `closed` when the file cannot be opened.
template <class Result, class Work>
Result inSession(Result closed, Work work)
{
    // The guard is declared after the pointer, so the lock is released before this reference to
    // the connection goes.
    const std::shared_ptr<SqlBlackListDabase> db = SqlBlackListDabase::Instance();
    const auto guard = db->lock();
    if (!db->openDataBase())
        return closed;
    Result result = work(static_cast<SqlDabase&>(*db));
    db->closeDataBase();
    return result;
}

std::int64_t idOf(const std::string& text)
{
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text must parse: "12" gives 12, while "12a", an empty text and a value too large
    // for 64 bits give 0.
    return error == std::errc() && end == text.data() + text.size() ? id : 0;
}

} // namespace

void BlackListDataHandle::createBlackListTable()
{
    inSession(false, [](SqlDabase& db) { return db.CreateTableBySqlWithTableName(kCreateTableSql, kTableName); });
}

bool BlackListDataHandle::insertBlackListMemberWithPhoneNumber(const std::string& number)
{
    return inSession(false, [&](SqlDabase& db) { return db.insertFieldsValues(kTableName, { "number" }, { number }); });
}

bool BlackListDataHandle::isExistBlackListWithNumber(const std::string& number)
{
    return inSession(false, [&](SqlDabase& db) {
        return !db.query("SELECT id FROM " + quotedTable() + " WHERE number = ?", { number }).empty();
    });
}

std::vector<std::string> BlackListDataHandle::getBlackListMembersWithPhoneNumbers()
{
    const SqlDabase::Rows rows =
        inSession(SqlDabase::Rows {}, [](SqlDabase& db) { return db.query("SELECT id, number FROM " + quotedTable()); });
    return sortBlackListByNumber(rows);
}

std::vector<std::string> BlackListDataHandle::sortBlackListByNumber(const SqlDabase::Rows& rows)
{
    // Holds pointers into `rows`, which must outlive it.
    std::vector<std::pair<std::int64_t, const SqlDabase::Row*>> byId;
    byId.reserve(rows.size());
    for (const auto& [ordinal, row] : rows)
        if (!row.empty())
            byId.emplace_back(idOf(row.front()), &row);
    // Ids compare as numbers, so 11 comes before 9, which text order would reverse; equal ids keep
    // their order in `rows`.
    std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> numbers;
    numbers.reserve(byId.size());
    // The number is the last column, so a query feeding this must select it last.
    for (const auto& entry : byId)
        numbers.push_back(entry.second->back());
    return numbers;
}

bool BlackListDataHandle::removeBlackListMemberWithPhoneNumber(const std::string& number)
{
    return inSession(false, [&](SqlDabase& db) {
        return db.execute("DELETE FROM " + quotedTable() + " WHERE number = ?", { number });
    });
}

void BlackListDataHandle::removeAll()
{
    inSession(false, [](SqlDabase& db) { return db.execute("DELETE FROM " + quotedTable()); });
}
