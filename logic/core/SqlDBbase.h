#pragma once
// The logic library's own small SQLite wrapper (it serves the response cache
// only). Values are always bound; table and field names must match
// [A-Za-z0-9_-]+ and are double-quoted, anything else is refused. Not
// reentrant: main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "logic/core/SqlConnection.h"

class SqlDBbase {
public:
    // Row number as decimal text ("1" for the first row) -> column texts.
    using Rows = logic::SqlConnection::Rows;
    using Values = logic::SqlConnection::Values;

    SqlDBbase() = default;
    SqlDBbase(const SqlDBbase&) = delete;
    SqlDBbase& operator=(const SqlDBbase&) = delete;

    // Opens (creating it 0600) the file of that name in the data folder.
    bool openDataBase(const std::string& fileName);
    // Opens the existing file at `path` for reading only, never creating it;
    // nothing is printed.
    bool openReadOnly(const std::string& path) { return m_connection.handle() || m_connection.openReadOnly(path); }
    void closeDataBase();
    sqlite3* getDataBase() const { return m_connection.handle(); }

    // One statement without result rows (text after it is not run). A
    // failing statement leaves the connection open.
    bool execute(const std::string& sql, const Values& values = {});
    void insertSQL(const std::string& sql, const Values& values = {});
    void deleteSQL(const std::string& sql, const Values& values = {});
    void updateSQL(const std::string& sql, const Values& values = {});

    // Integers as 64-bit decimal, reals as "%.2f", NULL as "", text and blobs
    // as their bytes. Empty when the statement cannot be prepared.
    Rows query(const std::string& sql, const Values& values = {});

    // The step result's low byte: 101 done, 19 when the key exists; 0 when
    // the statement cannot be built.
    int insertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                           const Values& values);

    // Every "%@" of the template becomes the quoted table name.
    void CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName);
    void CreateTableWithName(const std::string& tableName);
    // Drops the table and creates it again with the id, name, sign layout.
    void ClearTableWithName(const std::string& tableName);

    // REQUIRES: `where` is the program's own clause; its values are bound.
    // The id of the last selected row, 0 when none.
    std::int64_t queryIdWhere(const std::string& table, const std::string& where,
                              const Values& values = {});
    bool isHasFieldValueFieldValue(const std::string& table, const std::string& field,
                                   const std::string& value);
    bool isHasFieldValueField1Value1Field2Value2(const std::string& table,
                                                 const std::string& field1, const std::string& value1,
                                                 const std::string& field2, const std::string& value2);

    // The file of that name in the logic data folder.
    static std::string dataFilePath(const std::string& fileName);
    // The bundle resource "<name>.plist", or none.
    static std::optional<std::string> PlistFilePath(const std::string& resourceName);
    static bool isJailbroken();
    void InsertWithArrayForSingle(const std::vector<std::string>& values);

    // The identifier double-quoted, or none when it is not [A-Za-z0-9_-]+.
    static std::optional<std::string> quotedIdentifier(const std::string& name);

private:
    logic::SqlConnection m_connection;
};
