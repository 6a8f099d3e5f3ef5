#include "app/shell/SqlDabase.h"

#include "app/shell/NSLogEx.h"
#include "app/shell/SharedSingleton.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/storage/Bundle.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

SharedSingleton<SqlDabase>& mainStore()
{
    static SharedSingleton<SqlDabase> store;
    return store;
}

bool isBlank(const char* text)
{
    for (; text && *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
            return false;
    }
    return true;
}

// One statement with its values bound; null when SQLite refuses it, the
// parameter count differs, or text follows the statement.
Statement prepareBound(sqlite3* db, const std::string& sql, const SqlDabase::Values& values)
{
    if (!db)
        return nullptr;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    Statement statement(raw);
    if (!statement || !isBlank(tail) || sqlite3_bind_parameter_count(raw) != static_cast<int>(values.size()))
        return nullptr;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& value = values[i];
        if (sqlite3_bind_text64(raw, static_cast<int>(i + 1), value.data(), value.size(), SQLITE_TRANSIENT,
                                SQLITE_UTF8)
            != SQLITE_OK)
            return nullptr;
    }
    return statement;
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
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
    }
    default: {
        const unsigned char* text = sqlite3_column_text(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                    : std::string();
    }
    }
}

std::string fillTableName(const std::string& sqlTemplate, const std::string& quotedName)
{
    std::string sql;
    std::size_t from = 0;
    for (std::size_t at; (at = sqlTemplate.find("%@", from)) != std::string::npos; from = at + 2)
        sql.append(sqlTemplate, from, at - from).append(quotedName);
    sql.append(sqlTemplate, from, std::string::npos);
    return sql;
}

void logRefused(const std::string& sql, sqlite3* db)
{
    RAVO_LOG_DETRC("sql:%s", sql.c_str());
    RAVO_LOG_ERROR("Error Execute SQL: %s", db ? sqlite3_errmsg(db) : "no statement");
}

} // namespace

std::shared_ptr<SqlDabase> SqlDabase::Instance()
{
    return mainStore().get();
}

std::shared_ptr<SqlDabase> SqlDabase::ExistingInstance()
{
    return mainStore().peek();
}

void SqlDabase::Destroy()
{
    mainStore().reset();
}

SqlDabase::SqlDabase(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

SqlDabase::~SqlDabase()
{
    // Quietly: this may run while the process exits.
    if (m_dataBase)
        sqlite3_close_v2(m_dataBase);
}

std::unique_lock<std::recursive_mutex> SqlDabase::lock() const
{
    return std::unique_lock(m_mutex);
}

bool SqlDabase::openDataBase()
{
    const auto guard = lock();
    if (m_dataBase)
        return true;
    const std::string path = dataFilePath(m_fileName);
    NSLOGEX("PATH:%s", path.c_str());
    // Personal data: make the file private before SQLite first creates it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        NSLOGEX("Failed to open database");
        return false;
    }
    m_dataBase = db;
    NSLOGEX("打开数据库成功");
    return true;
}

void SqlDabase::closeDataBase()
{
    const auto guard = lock();
    if (m_dataBase) {
        sqlite3_close_v2(m_dataBase);
        m_dataBase = nullptr;
    }
    NSLOGEX("关闭数据库成功");
}

bool SqlDabase::isOpen() const
{
    const auto guard = lock();
    return m_dataBase != nullptr;
}

bool SqlDabase::execute(const std::string& sql, const Values& values)
{
    const auto guard = lock();
    if (!m_dataBase)
        return false;
    NSLOGEX("Execute SQL:%s", sql.c_str());
    bool ok = false;
    if (values.empty()) {
        ok = sqlite3_exec(m_dataBase, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    } else if (Statement statement = prepareBound(m_dataBase, sql, values)) {
        int step;
        while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        ok = step == SQLITE_DONE;
    }
    // The connection stays open: one bad statement must not fail every later one.
    if (!ok)
        logRefused(sql, m_dataBase);
    return ok;
}

SqlDabase::Rows SqlDabase::query(const std::string& sql, const Values& values)
{
    const auto guard = lock();
    Rows rows;
    Statement statement = prepareBound(m_dataBase, sql, values);
    if (!statement)
        return rows;
    const int columns = sqlite3_column_count(statement.get());
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column)
            row.push_back(columnText(statement.get(), column));
        rows.emplace(std::to_string(rows.size() + 1), std::move(row));
    }
    return rows;
}

bool SqlDabase::insertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                                   const Values& values)
{
    const auto guard = lock();
    const std::optional<std::string> quotedTable = quotedIdentifier(table);
    bool namesOk = quotedTable && !fields.empty() && fields.size() == values.size();
    std::string names;
    std::string marks;
    for (std::size_t i = 0; namesOk && i < fields.size(); ++i) {
        const std::optional<std::string> field = quotedIdentifier(fields[i]);
        namesOk = field.has_value();
        if (namesOk) {
            names += (i ? "," : "") + *field;
            marks += i ? ",?" : "?";
        }
    }
    Statement statement;
    if (namesOk)
        statement = prepareBound(m_dataBase, "INSERT INTO " + *quotedTable + "(" + names + ") values(" + marks + ")",
                                 values);
    if (!statement) {
        NSLOGEX("Error: failed to insert:channels");
        return false;
    }
    return sqlite3_step(statement.get()) == SQLITE_DONE;
}

bool SqlDabase::CreateTableWithName(const std::string& tableName)
{
    return CreateTableBySqlWithTableName(kGenericTableSql, tableName);
}

bool SqlDabase::CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName)
{
    const std::optional<std::string> quoted = quotedIdentifier(tableName);
    return quoted && execute(fillTableName(sqlTemplate, *quoted));
}

bool SqlDabase::ClearTableWithName(const std::string& tableName)
{
    const auto guard = lock();
    return CreateTableBySqlWithTableName("DROP TABLE IF EXISTS %@", tableName) && CreateTableWithName(tableName);
}

std::int64_t SqlDabase::queryIdWhere(const std::string& table, const std::string& where, const Values& values)
{
    const std::optional<std::string> quoted = quotedIdentifier(table);
    if (!quoted)
        return 0;
    std::int64_t id = 0;
    for (const auto& [number, row] : query("SELECT id FROM " + *quoted + " " + where, values)) {
        if (row.size() == 1)
            id = std::strtoll(row[0].c_str(), nullptr, 10);
    }
    return id;
}

std::int64_t SqlDabase::countWhere(const std::string& table, const std::vector<std::string>& fields,
                                   const Values& values)
{
    const std::optional<std::string> quoted = quotedIdentifier(table);
    if (!quoted)
        return 0;
    std::string sql = "SELECT COUNT(*) FROM " + *quoted + " WHERE ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::optional<std::string> field = quotedIdentifier(fields[i]);
        if (!field)
            return 0;
        sql += (i ? " AND " : "") + *field + " = ?";
    }
    const Rows rows = query(sql, values);
    const auto first = rows.find("1");
    return first == rows.end() || first->second.size() != 1 ? 0 : std::strtoll(first->second[0].c_str(), nullptr, 10);
}

bool SqlDabase::isHasFieldValueFieldValue(const std::string& table, const std::string& field,
                                          const std::string& value)
{
    return countWhere(table, { field }, { value }) > 0;
}

bool SqlDabase::isHasFieldValueField1Value1Field2Value2(const std::string& table, const std::string& field1,
                                                        const std::string& value1, const std::string& field2,
                                                        const std::string& value2)
{
    return countWhere(table, { field1, field2 }, { value1, value2 }) > 0;
}

std::string SqlDabase::dataFilePath(const std::string& name)
{
    return Utility::getDocumentsDirectory() + "/" + name;
}

std::string SqlDabase::PlistFilePath(const std::string& name)
{
    return platform::Bundle::mainBundle().pathForResourceOfType(name, "plist");
}

std::optional<std::string> SqlDabase::quotedIdentifier(std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    for (const char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
        if (!ok) {
            NSLOGEX("refused SQL identifier");
            return std::nullopt;
        }
    }
    return "\"" + std::string(name) + "\"";
}
