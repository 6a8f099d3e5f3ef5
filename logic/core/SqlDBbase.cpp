#include "logic/core/SqlDBbase.h"

#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/storage/Bundle.h"

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* raw = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

bool bindAll(sqlite3_stmt* s, const SqlDBbase::Values& values)
{
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(s))
        return false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        if (sqlite3_bind_text64(s, static_cast<int>(i + 1), v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8)
            != SQLITE_OK)
            return false;
    }
    return true;
}

std::string columnText(sqlite3_stmt* s, int column)
{
    char buf[64];
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
        std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<std::int64_t>(sqlite3_column_int64(s, column)));
        return buf;
    case SQLITE_FLOAT:
        std::snprintf(buf, sizeof buf, "%.2f", sqlite3_column_double(s, column));
        return buf;
    case SQLITE_NULL:
        return std::string();
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(s, column);
        const int size = sqlite3_column_bytes(s, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
    }
    default: {
        const unsigned char* text = sqlite3_column_text(s, column);
        const int size = sqlite3_column_bytes(s, column);
        return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
    }
    }
}

// The cache holds decrypted answers: the file is created private.
void createPrivateFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

std::string replacePlaceholder(const std::string& text, const std::string& with)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("%@", from)) != std::string::npos; from = at + 2)
        out.append(text, from, at - from).append(with);
    out.append(text, from, std::string::npos);
    return out;
}

}  // namespace

SqlDBbase::~SqlDBbase()
{
    if (dataBase)
        sqlite3_close_v2(dataBase);
}

bool SqlDBbase::openDataBase(const std::string& fileName)
{
    if (dataBase)
        return true;
    const std::string path = dataFilePath(fileName);
    logic::consoleLog("PATH:%s", path.c_str());
    createPrivateFile(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        logic::consoleLog("Failed to open database");
        return false;
    }
    dataBase = db;
    logic::consoleLog("打开数据库成功");
    return true;
}

void SqlDBbase::closeDataBase()
{
    if (dataBase) {
        sqlite3_close_v2(dataBase);
        dataBase = nullptr;
    }
    logic::consoleLog("关闭数据库成功");
}

bool SqlDBbase::execute(const std::string& sql, const Values& values)
{
    if (!dataBase)
        return false;
    logic::consoleLog("Execute SQL:%s", sql.c_str());
    Statement s = prepare(dataBase, sql);
    bool ok = s && bindAll(s.get(), values);
    if (ok) {
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        }
        ok = rc == SQLITE_DONE;
    }
    if (!ok) {
        RAVO_LOG_DETRC("sql:%s", sql.c_str());
        RAVO_LOG_ERROR("Error Execute SQL: %s", sqlite3_errmsg(dataBase));
    }
    return ok;
}

void SqlDBbase::insertSQL(const std::string& sql, const Values& values) { execute(sql, values); }
void SqlDBbase::deleteSQL(const std::string& sql, const Values& values) { execute(sql, values); }
void SqlDBbase::updateSQL(const std::string& sql, const Values& values) { execute(sql, values); }

SqlDBbase::Rows SqlDBbase::query(const std::string& sql, const Values& values)
{
    Rows rows;
    Statement s = prepare(dataBase, sql);
    if (!s || !bindAll(s.get(), values))
        return rows;
    const int columns = sqlite3_column_count(s.get());
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(columnText(s.get(), c));
        rows.emplace(std::to_string(rows.size() + 1), std::move(row));
    }
    return rows;
}

int SqlDBbase::insertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                                  const Values& values)
{
    std::optional<std::string> quotedTable = quotedIdentifier(table);
    std::string sql;
    bool namesOk = quotedTable && !fields.empty() && fields.size() == values.size();
    if (namesOk) {
        std::string names;
        std::string marks;
        for (const std::string& field : fields) {
            std::optional<std::string> quoted = quotedIdentifier(field);
            if (!quoted) {
                namesOk = false;
                break;
            }
            names += (names.empty() ? "" : ",") + *quoted;
            marks += marks.empty() ? "?" : ",?";
        }
        sql = "INSERT INTO " + *quotedTable + "(" + names + ") values(" + marks + ")";
    }
    Statement s = namesOk ? prepare(dataBase, sql) : nullptr;
    if (!s || !bindAll(s.get(), values)) {
        logic::consoleLog("Error: failed to insert:channels");
        return 0;
    }
    return sqlite3_step(s.get()) & 0xFF;
}

void SqlDBbase::CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName)
{
    if (std::optional<std::string> quoted = quotedIdentifier(tableName))
        execute(replacePlaceholder(sqlTemplate, *quoted));
}

void SqlDBbase::CreateTableWithName(const std::string& tableName)
{
    CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id VARCHAR(5) PRIMARY KEY, name VARCHAR(32), sign VARCHAR(2048))",
        tableName);
}

void SqlDBbase::ClearTableWithName(const std::string& tableName)
{
    CreateTableBySqlWithTableName("DROP TABLE IF EXISTS %@", tableName);
    CreateTableWithName(tableName);
}

std::int64_t SqlDBbase::queryIdWhere(const std::string& table, const std::string& where, const Values& values)
{
    std::optional<std::string> quoted = quotedIdentifier(table);
    if (!quoted)
        return 0;
    std::string sql = "SELECT id FROM " + *quoted;
    if (!where.empty())
        sql += " WHERE " + where;
    std::int64_t id = 0;
    for (const auto& entry : query(sql, values)) {
        if (entry.second.size() == 1)
            id = std::strtoll(entry.second[0].c_str(), nullptr, 10);
    }
    return id;
}

std::int64_t SqlDBbase::countWhere(const std::string& table, const std::vector<std::string>& fields,
                                   const Values& values)
{
    std::optional<std::string> quoted = quotedIdentifier(table);
    if (!quoted)
        return -1;
    std::string sql = "SELECT COUNT(*) FROM " + *quoted + " WHERE ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::optional<std::string> field = quotedIdentifier(fields[i]);
        if (!field)
            return -1;
        sql += (i ? " AND " : "") + *field + " = ?";
    }
    const Rows rows = query(sql, values);
    const auto first = rows.find("1");
    if (first == rows.end() || first->second.size() != 1)
        return -1;
    return std::strtoll(first->second[0].c_str(), nullptr, 10);
}

bool SqlDBbase::isHasFieldValueFieldValue(const std::string& table, const std::string& field,
                                          const std::string& value)
{
    const std::int64_t count = countWhere(table, { field }, { value });
    return count != -1 && count != 0;
}

bool SqlDBbase::isHasFieldValueField1Value1Field2Value2(const std::string& table,
                                                        const std::string& field1, const std::string& value1,
                                                        const std::string& field2, const std::string& value2)
{
    const std::int64_t count = countWhere(table, { field1, field2 }, { value1, value2 });
    return count != -1 && count != 0;
}

std::string SqlDBbase::dataFilePath(const std::string& fileName)
{
    return getDocumentDir() + "/" + fileName;
}

std::optional<std::string> SqlDBbase::PlistFilePath(const std::string& resourceName)
{
    std::string path = platform::Bundle::mainBundle().pathForResourceOfType(resourceName, "plist");
    if (path.empty())
        return std::nullopt;
    return path;
}

bool SqlDBbase::isJailbroken()
{
    return platform::DeviceRoot::isJailbroken();
}

void SqlDBbase::InsertWithArrayForSingle(const std::vector<std::string>&)
{
}

std::optional<std::string> SqlDBbase::quotedIdentifier(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-';
        if (!ok) {
            RAVO_LOG_ERROR("refused SQL identifier");
            return std::nullopt;
        }
    }
    return "\"" + name + "\"";
}
