/*
 * Runs SQL on one SQLite connection and returns results as plain texts. The run, stepOnce and
 * query calls each create a Use, which fetches a statement from the cache through prepared, binds
 * the values and resets the statement when it goes out of scope. The insert and countWhere calls
 * build their SQL from checked identifiers and then take the same path, while runScript goes
 * straight to sqlite3_exec. Cached statements belong to the connection and are finalized before it
 * closes.
 */
#include "logic/core/SqlConnection.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "foundation/ravo_log.h"

namespace logic {

namespace {

// Enough for every statement a wrapper builds from its own tables; beyond it
// the cache starts again rather than growing with per-user table names.
constexpr std::size_t kMaxCachedStatements = 64;

// Judges what follows the first statement. Semicolons count as blank, so "SELECT 1; " has no
// trailing SQL, while a second statement or even a comment after it does.
bool isBlank(const char* text)
{
    return !text || std::string_view(text).find_first_not_of(" \t\n\r;") == std::string_view::npos;
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    char number[64];
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        std::snprintf(number, sizeof number, "%" PRId64,
                      static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
        return number;
    case SQLITE_FLOAT:
        std::snprintf(number, sizeof number, "%.2f", sqlite3_column_double(statement, column));
        return number;
    case SQLITE_NULL:
        return {};
    default: {
        // Text and blobs alike, as their bytes.
        const void* bytes = sqlite3_column_blob(statement, column);
        // Asked after sqlite3_column_blob, so the size belongs to the form that was fetched.
        // SQLite returns a null pointer for a zero-length blob, hence the test below.
        const int size = sqlite3_column_bytes(statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
    }
    }
}

// The quoted names joined by `separator`, each followed by `suffix`; none
// when a name is refused.
std::optional<std::string> quotedList(const std::vector<std::string>& names, const char* separator,
                                      const char* suffix)
{
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::optional<std::string> quoted = SqlConnection::quotedIdentifier(names[i]);
        if (!quoted)
            return std::nullopt;
        // The fields a and b with " AND " and " = ?" give "a" = ? AND "b" = ?, so placeholders
        // follow the order of the names.
        list += (i ? separator : "") + *quoted + suffix;
    }
    return list;
}

}  // namespace

// A kept statement with values bound for one use; reset when the use ends so
// that it holds no lock and no value between uses.
class SqlConnection::Use {
public:
    // Leaves the object empty when the connection is closed, SQLite refuses the text, trailing SQL
    // is not allowed, or the number of values differs from the number of placeholders. Two Uses of
    // one connection must not overlap: preparing another statement can empty the cache and
    // finalize the one still in use.
    Use(SqlConnection& connection, const std::string& sql, const Values& values, Trailing trailing)
    {
        const Cached* cached = connection.m_db ? connection.prepared(sql) : nullptr;
        if (!cached || (cached->trailing && trailing == Trailing::Refuse)
            || sqlite3_bind_parameter_count(cached->statement) != static_cast<int>(values.size()))
            return;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string& value = values[i];
            // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes, so the
            // statement does not depend on the caller's strings.
            if (sqlite3_bind_text64(cached->statement, static_cast<int>(i + 1), value.data(), value.size(),
                                    SQLITE_TRANSIENT, SQLITE_UTF8)
                != SQLITE_OK) {
                // The destructor skips an object without a statement, so values already bound have
                // to be dropped here.
                sqlite3_clear_bindings(cached->statement);
                return;
            }
        }
        // Set last, so a non-null pointer means that every value is bound.
        m_statement = cached->statement;
    }
    ~Use()
    {
        if (m_statement) {
            sqlite3_reset(m_statement);
            // A reset keeps the bound values, so they need their own call.
            sqlite3_clear_bindings(m_statement);
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    sqlite3_stmt* get() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }

private:
    sqlite3_stmt* m_statement { nullptr };
};

SqlConnection::~SqlConnection()
{
    close();
}

bool SqlConnection::open(const std::string& path)
{
    // The path is not compared with the open one; switching to another file needs close() first.
    if (m_db)
        return true;
    // Personal data: make the file private before SQLite first creates it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // The descriptor only serves to create the file. If that failed, SQLite's own open below
    // decides the result. The mode does not alter a file that already exists.
    if (fd >= 0)
        ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}

bool SqlConnection::openReadOnly(const std::string& path)
{
    if (m_db)
        return true;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    return true;
}

void SqlConnection::close()
{
    // Statements go first: sqlite3_close_v2 would otherwise keep the connection alive until the
    // last one is finalized.
    finalizeAll();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// Call it directly after the failure, since sqlite3_errmsg describes the latest call on the
// connection. Bound values are not part of the output.
void SqlConnection::logFailure(const std::string& sql) const
{
    RAVO_LOG_DETRC("sql:%s", sql.c_str());
    RAVO_LOG_ERROR("Error Execute SQL: %s", m_db ? sqlite3_errmsg(m_db) : "no statement");
}

// The key is the exact SQL text, so values belong in placeholders, not in the text. The returned
// pointer survives further insertions into the map but not finalizeAll.
const SqlConnection::Cached* SqlConnection::prepared(const std::string& sql)
{
    if (const auto found = m_statements.find(sql); found != m_statements.end())
        return &found->second;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Preparing succeeds with a null statement when the text is empty or only a comment; that
    // counts as refused too.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    // With 64 statements kept, a new 65th text finalizes them all and the cache restarts with that
    // one. The new statement is not in the map yet, so it survives.
    if (m_statements.size() >= kMaxCachedStatements)
        finalizeAll();
    return &m_statements.emplace(sql, Cached { raw, !isBlank(tail) }).first->second;
}

void SqlConnection::finalizeAll()
{
    for (auto& entry : m_statements)
        sqlite3_finalize(entry.second.statement);
    m_statements.clear();
}

// Bypasses the cache. Execution stops at the first error, and statements completed before it are
// not undone here.
bool SqlConnection::runScript(const std::string& sql)
{
    return m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqlConnection::run(const std::string& sql, const Values& values, Trailing trailing)
{
    const Use use(*this, sql, values, trailing);
    if (!use)
        return false;
    int step;
    // Rows are stepped over and dropped, so a statement that returns some still runs to its end.
    while ((step = sqlite3_step(use.get())) == SQLITE_ROW) {
    }
    return step == SQLITE_DONE;
}

std::optional<int> SqlConnection::stepOnce(const std::string& sql, const Values& values, Trailing trailing)
{
    const Use use(*this, sql, values, trailing);
    if (!use)
        return std::nullopt;
    // The code is read before the Use resets the statement, and is passed on so that callers can
    // tell a constraint conflict from other results.
    return sqlite3_step(use.get());
}

SqlConnection::Rows SqlConnection::query(const std::string& sql, const Values& values, Trailing trailing)
{
    Rows rows;
    const Use use(*this, sql, values, trailing);
    if (!use)
        return rows;
    const int columns = sqlite3_column_count(use.get());
    // The end of the data and an error both leave the loop; the rows read so far are returned.
    while (sqlite3_step(use.get()) == SQLITE_ROW) {
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(columnText(use.get(), column));
        // Each ordinal sorts after the ones before it.
        rows.emplace_hint(rows.end(), std::to_string(rows.size() + 1), std::move(row));
    }
    return rows;
}

std::optional<int> SqlConnection::insert(const std::string& table, const std::vector<std::string>& fields,
                                         const Values& values)
{
    const std::optional<std::string> quotedTable = quotedIdentifier(table);
    const std::optional<std::string> names = quotedList(fields, ",", "");
    if (!quotedTable || !names || fields.empty() || fields.size() != values.size())
        return std::nullopt;
    std::string sql = "INSERT INTO " + *quotedTable + "(" + *names + ") values(";
    for (std::size_t i = 0; i < fields.size(); ++i)
        sql += i ? ",?" : "?";
    return stepOnce(sql + ")", values, Trailing::Refuse);
}

std::int64_t SqlConnection::countWhere(const std::string& table, const std::vector<std::string>& fields,
                                       const Values& values)
{
    const std::optional<std::string> quoted = quotedIdentifier(table);
    // Without fields the text ends in a bare WHERE, which SQLite refuses, so the count is 0.
    const std::optional<std::string> conditions = quotedList(fields, " AND ", " = ?");
    if (!quoted || !conditions)
        return 0;
    return lastInteger("SELECT COUNT(*) FROM " + *quoted + " WHERE " + *conditions, values);
}

// Later rows overwrite earlier ones, which relies on RowOrder putting row "10" after row "9". Text
// that does not start with a number reads as 0.
std::int64_t SqlConnection::lastInteger(const std::string& sql, const Values& values)
{
    std::int64_t value = 0;
    for (const auto& [number, row] : query(sql, values, Trailing::Refuse)) {
        if (row.size() == 1)
            value = std::strtoll(row[0].c_str(), nullptr, 10);
    }
    return value;
}

// Placeholders cannot stand for table or column names, so those are checked here. The accepted
// characters exclude the double quote, so nothing needs escaping; the quotes let names such as
// 12-a work, which SQLite would not accept bare.
std::optional<std::string> SqlConnection::quotedIdentifier(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
        if (!ok) {
            RAVO_LOG_ERROR("refused SQL identifier");
            return std::nullopt;
        }
    }
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
    // "\"" + std::string(...).
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.append(1, '"').append(name).append(1, '"');
    return quoted;
}

std::string SqlConnection::fillTableName(const std::string& sqlTemplate, const std::string& quotedName)
{
    std::string sql;
    std::size_t from = 0;
    // Continues two characters past each match, behind the placeholder in the template, so
    // inserted names are never searched themselves.
    for (std::size_t at; (at = sqlTemplate.find("%@", from)) != std::string::npos; from = at + 2)
        sql.append(sqlTemplate, from, at - from).append(quotedName);
    sql.append(sqlTemplate, from, std::string::npos);
    return sql;
}

}  // namespace logic
