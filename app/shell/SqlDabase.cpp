/*
 * Runs SQL on one SQLite file through a single connection, which must be opened before statements
 * can succeed. Statements that use the connection take a recursive lock first, so a caller may
 * hold that lock across several calls and still enter each of them. Table names are checked and
 * quoted before they are joined into SQL text, while values are bound separately. The main wrapper
 * sits in a shared holder that builds it on first request.
 */
#include "app/shell/SqlDabase.h"

#include "app/shell/NSLogEx.h"
#include "app/shell/SharedSingleton.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/storage/Bundle.h"

#include <sqlite3.h>

namespace {

using Trailing = logic::SqlConnection::Trailing;

SharedSingleton<SqlDabase>& mainStore()
{
    static SharedSingleton<SqlDabase> store;
    return store;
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

// Quietly: the connection may close while the process exits.
SqlDabase::~SqlDabase() = default;

// The lock lasts as long as the returned object, so the caller must keep it in a variable. The
// mutex is recursive, which lets the same thread call the other methods meanwhile.
std::unique_lock<std::recursive_mutex> SqlDabase::lock() const
{
    return std::unique_lock(m_mutex);
}

bool SqlDabase::openDataBase()
{
    const auto guard = lock();
    // A second open keeps the present connection, along with any transaction running on it.
    if (m_connection.handle())
        return true;
    const std::string path = dataFilePath(m_fileName);
    NSLOGEX("PATH:%s", path.c_str());
    if (!m_connection.open(path)) {
        NSLOGEX("Failed to open database");
        return false;
    }
    NSLOGEX("打开数据库成功");
    return true;
}

void SqlDabase::closeDataBase()
{
    const auto guard = lock();
    m_connection.close();
    NSLOGEX("关闭数据库成功");
}

bool SqlDabase::isOpen() const
{
    const auto guard = lock();
    return m_connection.handle() != nullptr;
}

bool SqlDabase::execute(const std::string& sql, const Values& values)
{
    const auto guard = lock();
    if (!m_connection.handle())
        return false;
    // A console line per statement costs more than the statement; debug only.
    if (ravo_log_enabled(RAVO_LOG_LEVEL_DEBUG))
        NSLOGEX("Execute SQL:%s", sql.c_str());
    // Without values the text runs as a script, so "BEGIN" or several statements joined by ";"
    // pass. With values, Trailing::Refuse rejects text after the first statement, since the values
    // belong to one statement only.
    const bool ok = values.empty() ? m_connection.runScript(sql) : m_connection.run(sql, values, Trailing::Refuse);
    // The connection stays open: one bad statement must not fail every later one.
    if (!ok)
        m_connection.logFailure(sql);
    return ok;
}

SqlDabase::Rows SqlDabase::query(const std::string& sql, const Values& values)
{
    const auto guard = lock();
    return m_connection.query(sql, values, Trailing::Refuse);
}

bool SqlDabase::insertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                                   const Values& values)
{
    const auto guard = lock();
    // An empty result means the insert gave no step code, and only that case is logged here. With
    // a code, SQLITE_DONE alone counts as stored; any other code returns false without a log line.
    const std::optional<int> step = m_connection.insert(table, fields, values);
    if (!step) {
        NSLOGEX("Error: failed to insert:channels");
        return false;
    }
    return *step == SQLITE_DONE;
}

bool SqlDabase::CreateTableWithName(const std::string& tableName)
{
    return CreateTableBySqlWithTableName(kGenericTableSql, tableName);
}

bool SqlDabase::CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName)
{
    // The name contacts becomes "contacts" with its double quotes and replaces "%@" in the
    // template. A refused name ends here, before any SQL runs.
    const std::optional<std::string> quoted = quotedIdentifier(tableName);
    return quoted && execute(logic::SqlConnection::fillTableName(sqlTemplate, *quoted));
}

bool SqlDabase::ClearTableWithName(const std::string& tableName)
{
    // Held over both steps so that no other thread using this wrapper finds the table gone between
    // the drop and the create. A failed drop skips the create.
    const auto guard = lock();
    return CreateTableBySqlWithTableName("DROP TABLE IF EXISTS %@", tableName) && CreateTableWithName(tableName);
}

std::int64_t SqlDabase::queryIdWhere(const std::string& table, const std::string& where, const Values& values)
{
    // A refused name gives 0, the same answer as no matching row, so callers cannot tell the two
    // apart.
    const std::optional<std::string> quoted = quotedIdentifier(table);
    if (!quoted)
        return 0;
    const auto guard = lock();
    return m_connection.lastInteger("SELECT id FROM " + *quoted + " " + where, values);
}

bool SqlDabase::isHasFieldValueFieldValue(const std::string& table, const std::string& field,
                                          const std::string& value)
{
    const auto guard = lock();
    return m_connection.countWhere(table, { field }, { value }) > 0;
}

bool SqlDabase::isHasFieldValueField1Value1Field2Value2(const std::string& table, const std::string& field1,
                                                        const std::string& value1, const std::string& field2,
                                                        const std::string& value2)
{
    const auto guard = lock();
    return m_connection.countWhere(table, { field1, field2 }, { value1, value2 }) > 0;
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
    return logic::SqlConnection::quotedIdentifier(name);
}
