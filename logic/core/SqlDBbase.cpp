/*
 * Offers table-level operations on one SQLite file in the data folder, on top of SqlConnection.
 * Open the database before other statements: without a connection, execute returns false and the
 * queries return nothing or 0. Changes go through execute, which logs a failed statement; reads go
 * straight to the connection and report failure only as an empty result. Table names are checked
 * and quoted before they enter the SQL, while values travel as bound parameters.
 */
#include "logic/core/SqlDBbase.h"

#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/storage/Bundle.h"

bool SqlDBbase::openDataBase(const std::string& fileName)
{
    // A second open keeps the current file, whatever name is passed.
    if (m_connection.handle())
        return true;
    const std::string path = dataFilePath(fileName);
    logic::consoleLog("PATH:%s", path.c_str());
    if (!m_connection.open(path)) {
        logic::consoleLog("Failed to open database");
        return false;
    }
    logic::consoleLog("打开数据库成功");
    return true;
}

void SqlDBbase::closeDataBase()
{
    m_connection.close();
    logic::consoleLog("关闭数据库成功");
}

// Only the first statement of the text runs; anything after it is ignored and does not affect the
// result.
bool SqlDBbase::execute(const std::string& sql, const Values& values)
{
    if (!m_connection.handle())
        return false;
    // A console line per statement costs more than the statement; debug only.
    if (ravo_log_enabled(RAVO_LOG_LEVEL_DEBUG))
        logic::consoleLog("Execute SQL:%s", sql.c_str());
    const bool ok = m_connection.run(sql, values, logic::SqlConnection::Trailing::Ignore);
    if (!ok)
        m_connection.logFailure(sql);
    return ok;
}

// These three drop the result of execute, so a failure shows only in the log; call execute where
// the outcome matters.
void SqlDBbase::insertSQL(const std::string& sql, const Values& values) { execute(sql, values); }
void SqlDBbase::deleteSQL(const std::string& sql, const Values& values) { execute(sql, values); }
void SqlDBbase::updateSQL(const std::string& sql, const Values& values) { execute(sql, values); }

SqlDBbase::Rows SqlDBbase::query(const std::string& sql, const Values& values)
{
    return m_connection.query(sql, values, logic::SqlConnection::Trailing::Ignore);
}

int SqlDBbase::insertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                                  const Values& values)
{
    const std::optional<int> step = m_connection.insert(table, fields, values);
    if (!step) {
        logic::consoleLog("Error: failed to insert:channels");
        return 0;
    }
    // Keeps the primary result code, which SQLite stores in the low byte: 1555 (primary key
    // conflict) becomes 19, SQLITE_CONSTRAINT. Success is SQLITE_DONE, 101, whereas 0 means that
    // no statement ran.
    return *step & 0xFF;
}

// Works for any statement with a "%@" placeholder, as the DROP below shows. With a refused name
// nothing is executed.
void SqlDBbase::CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName)
{
    if (std::optional<std::string> quoted = quotedIdentifier(tableName))
        execute(logic::SqlConnection::fillTableName(sqlTemplate, *quoted));
}

void SqlDBbase::CreateTableWithName(const std::string& tableName)
{
    // An existing table of that name is left as it is, with its rows and its columns.
    CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id VARCHAR(5) PRIMARY KEY, name VARCHAR(32), sign VARCHAR(2048))",
        tableName);
}

void SqlDBbase::ClearTableWithName(const std::string& tableName)
{
    // The drop has to come first, since creating leaves an existing table alone. They are separate
    // calls because execute runs one statement per text.
    CreateTableBySqlWithTableName("DROP TABLE IF EXISTS %@", tableName);
    CreateTableWithName(tableName);
}

// The condition enters the SQL unchanged, so variable data belongs in `values` behind "?" marks.
// With several matches the last row's id is returned; the id "00042" reads as 42, and no match
// gives 0.
std::int64_t SqlDBbase::queryIdWhere(const std::string& table, const std::string& where, const Values& values)
{
    std::optional<std::string> quoted = quotedIdentifier(table);
    if (!quoted)
        return 0;
    return m_connection.lastInteger("SELECT id FROM " + *quoted + (where.empty() ? "" : " WHERE " + where), values);
}

// False covers both no matching row and a statement that could not be built.
bool SqlDBbase::isHasFieldValueFieldValue(const std::string& table, const std::string& field,
                                          const std::string& value)
{
    return m_connection.countWhere(table, { field }, { value }) > 0;
}

bool SqlDBbase::isHasFieldValueField1Value1Field2Value2(const std::string& table,
                                                        const std::string& field1, const std::string& value1,
                                                        const std::string& field2, const std::string& value2)
{
    return m_connection.countWhere(table, { field1, field2 }, { value1, value2 }) > 0;
}

std::string SqlDBbase::dataFilePath(const std::string& fileName)
{
    // The slash is added here because getDocumentDir returns the folder without one.
    return getDocumentDir() + "/" + fileName;
}

std::optional<std::string> SqlDBbase::PlistFilePath(const std::string& resourceName)
{
    std::string path = platform::Bundle::mainBundle().pathForResourceOfType(resourceName, "plist");
    // An empty path means the resource was not found, which callers receive as none.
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
    return logic::SqlConnection::quotedIdentifier(name);
}
