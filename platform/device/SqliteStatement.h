#pragma once
// One prepared statement of the device stand-ins' own SQLite files (the
// event store, the address book): values are always bound, and a statement
// that cannot be prepared reads no row and runs nothing.

#include "platform/core/Files.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::sqlite {

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }

    Statement& bind(int index, const std::string& text)
    {
        if (m_statement)
            sqlite3_bind_text(m_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int index, const std::optional<std::string>& text)
    {
        return text ? bind(index, *text) : bindNull(index);
    }
    Statement& bind(int index, double value)
    {
        if (m_statement)
            sqlite3_bind_double(m_statement, index, value);
        return *this;
    }
    Statement& bind(int index, const std::optional<double>& value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }
    Statement& bind(int index, std::int64_t value)
    {
        if (m_statement)
            sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Statement& bindBlob(int index, const std::optional<std::string>& bytes)
    {
        if (m_statement && bytes)
            sqlite3_bind_blob(m_statement, index, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT);
        else if (m_statement)
            sqlite3_bind_null(m_statement, index);
        return *this;
    }
    Statement& bindNull(int index)
    {
        if (m_statement)
            sqlite3_bind_null(m_statement, index);
        return *this;
    }

    // True while a row is ready.
    bool step() { return m_statement && sqlite3_step(m_statement) == SQLITE_ROW; }
    // True when the statement ran to its end.
    bool run() { return m_statement && sqlite3_step(m_statement) == SQLITE_DONE; }

    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    // NULL reads as "".
    std::string text(int column) const
    {
        const auto* value = sqlite3_column_text(m_statement, column);
        return value ? std::string(reinterpret_cast<const char*>(value),
                                   static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                     : std::string();
    }
    std::optional<std::string> optionalText(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<std::string>(text(column));
    }
    std::optional<std::string> blob(int column) const
    {
        if (isNull(column))
            return std::nullopt;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)))
                     : std::string();
    }
    double real(int column) const { return sqlite3_column_double(m_statement, column); }
    std::optional<double> optionalReal(int column) const
    {
        return isNull(column) ? std::nullopt : std::optional<double>(real(column));
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(m_statement, column); }

private:
    sqlite3_stmt* m_statement { nullptr };
};

inline bool execute(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// For a file another party built (the server's caller database): its schema
// may run no function and change nothing, and every cell's size is checked
// as it is read. False when any of that could not be set.
inline bool harden(sqlite3* db)
{
    int applied = 0;
    return sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &applied) == SQLITE_OK && applied == 1
        && execute(db, "PRAGMA trusted_schema = OFF") && execute(db, "PRAGMA cell_size_check = ON");
}

// Runs `write` (a callable answering bool) in one IMMEDIATE transaction:
// true only when it and the commit succeed; otherwise nothing is kept.
template <class Write>
bool transaction(sqlite3* db, Write&& write)
{
    if (!execute(db, "BEGIN IMMEDIATE"))
        return false;
    if (write() && execute(db, "COMMIT"))
        return true;
    execute(db, "ROLLBACK");
    return false;
}

// Opens the stand-in's file at `path` (folder 0700, file 0600, both made
// private before SQLite sees them, so its journal takes the same mode) and
// runs `schema`. Null, with nothing left open, on any failure.
inline sqlite3* openPrivate(const std::string& path, int extraFlags, const char* schema)
{
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!Files::makePrivateDirectory(folder, 0700))
        return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    ::close(fd);
    ::chmod(path.c_str(), 0600);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | extraFlags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    if (!execute(db, schema)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace platform::sqlite
