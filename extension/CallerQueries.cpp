/*
 * Answers the caller look-ups from two SQLite files: employee records from the database the
 * hand-off record names, and blacklist hits from a fixed file in the shared folder. An employee
 * look-up hashes the number into a search key, collects candidate ids, takes the first stored
 * record and then decodes and decrypts it. Connection and Statement own the SQLite handles and
 * become null on failure, so callers test them before use. A Connection must outlive the
 * Statements made on it, which declaring it first ensures.
 */
#include "extension/CallerData.h"

#include "extension/TextHelpers.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/SystemLog.h"
#include "platform/device/SqliteStatement.h"
#include "platform/security/Crypto.h"
#include "platform/text/Utf8.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace ringward {

namespace {

constexpr const char* kBlackListFileName = "myblacklist.sqlite3";
// Long enough to outlast a write the application is committing (so a
// blacklisted caller is not let through), short enough for a ringing phone.
constexpr int kBusyTimeoutMilliseconds = 100;

// Owns one prepared statement. SQL that does not compile leaves it null, so test it before calling
// bind or get.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

    bool bind(const std::vector<SqlValue>& values)
    {
        // SQLite treats an unbound parameter as NULL, which would quietly match nothing, so the
        // number of values must equal the number of parameters exactly.
        if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(m_statement))
            return false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
            const int index = static_cast<int>(i + 1);
            int rc;
            if (const auto* text = std::get_if<std::string>(&values[i]))
                rc = sqlite3_bind_text64(m_statement, index, text->data(), text->size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            else
                rc = sqlite3_bind_int64(m_statement, index, std::get<std::int64_t>(values[i]));
            if (rc != SQLITE_OK)
                return false;
        }
        return true;
    }

private:
    sqlite3_stmt* m_statement { nullptr };
};

// A read-only connection to an existing regular file, closed when it goes.
class Connection {
public:
    explicit Connection(const std::string& path)
    {
        struct stat status {};
        // lstat looks at a link itself and not at its target, so a link to a regular file fails
        // here, as do directories and absent paths. m_db then stays null.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            return;
        // No SQLITE_OPEN_CREATE and no URI names; a symbolic link is refused.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, and it must still be
            // closed to free its memory.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return;
        }
        // The caller database comes from the server: its schema may run no
        // function and change nothing, and every cell's size is checked.
        if (!platform::sqlite::harden(m_db)) {
            // When the restrictions cannot be applied the connection counts as not opened, so no
            // query runs without them.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, kBusyTimeoutMilliseconds);
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return m_db != nullptr; }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db { nullptr };
};

// Turns a cell into text by its stored type: 42 gives "42", 3.14159 gives "3.14" and NULL gives
// "".
std::string columnText(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", sqlite3_column_double(statement, column));
        return text;
    }
    case SQLITE_NULL:
        return {};
    default: {
        // Text and blobs are both taken as bytes with an explicit length, so embedded NULs
        // survive. A zero-length blob comes back as a null pointer and yields the empty text.
        const void* bytes = sqlite3_column_blob(statement, column);
        const int length = sqlite3_column_bytes(statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(length)) : std::string();
    }
    }
}

// Every row, or none when the statement fails at any step.
std::optional<RowSet> runQuery(sqlite3* db, const std::string& query, const std::vector<SqlValue>& values)
{
    Statement statement(db, query.c_str());
    if (!statement || !statement.bind(values))
        return std::nullopt;
    RowSet rows;
    const int columns = sqlite3_column_count(statement.get());
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            return rows;
        // An error part-way, such as a locked or damaged database, drops the rows already
        // gathered, so a caller never mistakes a partial result for a complete one.
        if (rc != SQLITE_ROW)
            return std::nullopt;
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(columnText(statement.get(), column));
        // The key is the row's ordinal: the first row finds an empty map and gets "1". The map
        // orders keys as text, so "10" comes before "2"; look rows up by ordinal instead of
        // relying on iteration order.
        rows.emplace(std::to_string(rows.size() + 1), std::move(row));
    }
}

// The caller database the hand-off record names, when that is a file directly
// inside the shared data folder; the record comes from outside the extension.
std::optional<std::string> callerDatabasePath(const HandOffRecord& record)
{
    if (!record.sql)
        return std::nullopt;
    // The trailing "/" is part of the comparison, so a sibling folder whose name merely begins
    // with "Document" does not match.
    const std::string folder = sharedDataFolder() + "/";
    const std::string& path = *record.sql;
    // The path must be longer than the prefix, which rules out the folder itself and keeps the
    // substr below within range.
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return std::nullopt;
    if (!platform::isPlainFileComponent(std::string_view(path).substr(folder.size())))
        return std::nullopt;
    return path;
}

// Returns a pointer because a Connection can be neither copied nor moved. Null covers a record
// without a path, a refused path and a file that does not open.
std::unique_ptr<Connection> openCallerDatabase(const HandOffRecord& record)
{
    const std::optional<std::string> path = callerDatabasePath(record);
    if (!path)
        return nullptr;
    auto connection = std::make_unique<Connection>(*path);
    if (!*connection)
        return nullptr;
    platform::SystemLog::write("打开私有数据库成功");
    return connection;
}

// The phone rows' record ids in stored order; none when the query fails.
std::optional<std::vector<std::int64_t>> candidateIds(sqlite3* db, const std::string& searchKey)
{
    Statement phones(db, "SELECT * FROM EmployeePhones WHERE phone_number = ? ORDER BY rowid");
    if (!phones || !phones.bind({ searchKey }))
        return std::nullopt;
    std::vector<std::int64_t> ids;
    for (;;) {
        const int rc = sqlite3_step(phones.get());
        if (rc == SQLITE_DONE)
            return ids;
        if (rc != SQLITE_ROW)
            return std::nullopt;
        // The record id is taken by position, as the second column of SELECT *, so the column
        // order of EmployeePhones matters. A table with a single column contributes no ids.
        if (sqlite3_column_count(phones.get()) >= 2)
            ids.push_back(sqlite3_column_int64(phones.get(), 1));
    }
}

// The first candidate's "employ_info" text; none when no candidate has one.
std::optional<std::string> firstRecord(sqlite3* db, const std::vector<std::int64_t>& ids)
{
    Statement info(db, "SELECT employ_info FROM EmployeeInfo WHERE _id = ?");
    if (!info)
        return std::nullopt;
    for (const std::int64_t id : ids) {
        // The one statement serves every id, and it must be reset before it can be bound again; on
        // the first pass the reset does nothing.
        sqlite3_reset(info.get());
        if (sqlite3_bind_int64(info.get(), 1, id) != SQLITE_OK)
            return std::nullopt;
        // An id without a row, or whose employ_info is not text, is passed over and the next
        // candidate is tried.
        if (sqlite3_step(info.get()) == SQLITE_ROW && sqlite3_column_type(info.get(), 0) == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(info.get(), 0)));
        }
    }
    return std::nullopt;
}

// DES-CBC under the first 8 bytes of MD5(info key), the same bytes as the IV.
// The empty text when the record does not decrypt to UTF-8.
std::string decryptRecord(const std::string& cipher, const std::string& infoKey)
{
    unsigned char digest[16];
    md5Encode2ByteArray(infoKey, digest);
    // MD5 yields 16 bytes, while a DES key and its block are 8 bytes each, so the first half
    // serves as both key and IV.
    const std::string key(reinterpret_cast<const char*>(digest), 8);
    std::optional<std::string> plain = platform::Crypto::desCbcDecrypt(key, key, cipher);
    if (!plain)
        return {};
    // The value from trim becomes the new length, which cuts the trailing filler before the UTF-8
    // check.
    plain->resize(trim(plain->data(), plain->size()));
    if (!platform::text::isValidUtf8(*plain))
        return {};
    return std::move(*plain);
}

} // namespace

RowSet queryMyDB(const std::string& query, const std::vector<SqlValue>& values)
{
    const std::optional<HandOffRecord> record = getContent();
    if (!record)
        return {};
    const std::unique_ptr<Connection> connection = openCallerDatabase(*record);
    if (!connection)
        return {};
    // A failed query and one without rows look the same to the caller: an empty set.
    return runQuery(connection->get(), query, values).value_or(RowSet {});
}

std::optional<std::string> queryEContactsByPhone(const char* number)
{
    if (!number)
        return std::nullopt;
    // One read of the hand-off file and one connection for the whole look-up.
    const std::optional<HandOffRecord> record = getContent();
    if (!record || !record->hasnKeyValue)
        return std::nullopt;
    // The key is the hex MD5 of the number's hex MD5 followed by the hand-off's hash key. Since
    // the digits are hashed as they stand, "555 0100" and "5550100" lead to different keys.
    const std::string searchKey = platform::Crypto::md5Hex(platform::Crypto::md5Hex(number) + *record->hasnKeyValue);
    const std::unique_ptr<Connection> connection = openCallerDatabase(*record);
    if (!connection)
        return std::nullopt;
    const std::optional<std::vector<std::int64_t>> ids = candidateIds(connection->get(), searchKey);
    if (!ids || ids->empty()) {
        platform::SystemLog::write("sql result is empty");
        return std::nullopt;
    }
    const std::optional<std::string> sealed = firstRecord(connection->get(), *ids);
    if (!sealed)
        return std::nullopt;
    const std::optional<std::string> cipher = platform::Crypto::base64DecodeStrict(*sealed);
    // A missing info key gives none, whereas a present key that fails to decrypt the record gives
    // the empty text from decryptRecord.
    if (!cipher || !record->infoKeyValue)
        return std::nullopt;
    return decryptRecord(*cipher, *record->infoKeyValue);
}

bool queryBlackNumberByPhone(const char* number)
{
    if (!number)
        return false;
    // The blacklist has a fixed name, so this look-up works without reading the hand-off file.
    const Connection connection(sharedDataFolder() + "/" + kBlackListFileName);
    if (!connection)
        return false;
    platform::SystemLog::write("打开私有黑名单数据库成功");
    Statement select(connection.get(), "SELECT id FROM BlackList WHERE number = ?");
    if (!select || !select.bind({ std::string(number) }))
        return false;
    platform::SystemLog::write("=================>查询");
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        // A NULL id, or text that is not a number, reads as 0 and does not count. The loop goes on
        // because a later row for the same number may still have a non-zero id.
        if (sqlite3_column_int64(select.get(), 0) != 0)
            return true;
    }
    return false;
}

} // namespace ringward
