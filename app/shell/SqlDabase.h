#pragma once
// The screen layer's SQLite wrapper: one connection to one file of the data
// folder, result rows as texts, values bound as texts. Every operation takes
// the wrapper's lock, so any thread may call it; hold lock() to keep several
// operations together. Statements are logged to the console log.
//
// Fixed SQL may be run as raw text. Values from outside are always bound;
// table and field names must match [A-Za-z0-9_-]+ and are double-quoted,
// anything else is refused.

#include "logic/core/SqlConnection.h"

#include <cstdint>
#include <memory>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SqlDabase {
public:
    using Row = logic::SqlConnection::Row;
    // "1" for the first row -> its column texts: integers in decimal (64-bit),
    // reals "%.2f", NULL "", text and blobs as their bytes.
    using Rows = logic::SqlConnection::Rows;
    using Values = logic::SqlConnection::Values;

    // The text of a row's column, "" past the end of a short row.
    static const std::string& columnText(const Row& row, std::size_t index)
    {
        static const std::string empty;
        return index < row.size() ? row[index] : empty;
    }

    static constexpr const char* kFileName = "mynewdb.sqlite3";
    // "%@" stands for the quoted table name.
    static constexpr const char* kGenericTableSql =
        "CREATE TABLE IF NOT EXISTS %@(id VARCHAR(5) PRIMARY KEY, name VARCHAR(32), sign VARCHAR(2048))";

    // The main database's wrapper, made on first use.
    static std::shared_ptr<SqlDabase> Instance();
    // The main wrapper when it exists; never makes one.
    static std::shared_ptr<SqlDabase> ExistingInstance();
    // Drops the main wrapper: its file closes when the last holder lets go,
    // and the next Instance() makes a new one.
    static void Destroy();

    explicit SqlDabase(std::string fileName = kFileName);
    virtual ~SqlDabase();
    SqlDabase(const SqlDabase&) = delete;
    SqlDabase& operator=(const SqlDabase&) = delete;

    std::unique_lock<std::recursive_mutex> lock() const;

    // Opens the file (created 0600) unless a connection is open. True when a
    // connection is open afterwards.
    bool openDataBase();
    bool InitData() { return openDataBase(); }
    void closeDataBase();
    bool isOpen() const;

    // Without values: fixed SQL, several statements separated by ";" allowed.
    // With values: one statement whose "?" parameters take them in order.
    // False without a connection or when SQLite refuses; a refused statement
    // leaves the connection open.
    bool execute(const std::string& sql, const Values& values = {});
    void insertSQL(const std::string& sql, const Values& values = {}) { execute(sql, values); }
    void deleteSQL(const std::string& sql, const Values& values = {}) { execute(sql, values); }
    void updateSQL(const std::string& sql, const Values& values = {}) { execute(sql, values); }

    // Empty without a connection or when the statement cannot be prepared.
    Rows query(const std::string& sql, const Values& values = {});

    // INSERT INTO "table"("a","b") values(?,?) with the values bound in
    // order. True when the row was stored; false for no fields, a count
    // mismatch, a refused name or a statement SQLite rejects.
    bool insertFieldsValues(const std::string& table, const std::vector<std::string>& fields,
                            const Values& values);

    bool CreateTableWithName(const std::string& tableName);
    // Every "%@" of the template becomes the quoted table name.
    bool CreateTableBySqlWithTableName(const std::string& sqlTemplate, const std::string& tableName);
    // Drops the table and creates it again with the generic schema.
    bool ClearTableWithName(const std::string& tableName);

    // REQUIRES: `where` is the program's own clause ("WHERE x = ?"); outside
    // values go in `values`. The single column of the last row read as an
    // integer; 0 when no row has exactly one column.
    std::int64_t queryIdWhere(const std::string& table, const std::string& where, const Values& values = {});
    bool isHasFieldValueFieldValue(const std::string& table, const std::string& field, const std::string& value);
    bool isHasFieldValueField1Value1Field2Value2(const std::string& table, const std::string& field1,
                                                 const std::string& value1, const std::string& field2,
                                                 const std::string& value2);

    // Has no effect.
    void InsertWithArrayForSingle(const std::vector<std::string>&) { }

    const std::string& fileName() const { return m_fileName; }
    // The data folder + "/" + name.
    static std::string dataFilePath(const std::string& name);
    // The bundle resource "<name>.plist"; "" when missing.
    static std::string PlistFilePath(const std::string& name);
    // The name double-quoted, or nothing when it is not [A-Za-z0-9_-]+.
    static std::optional<std::string> quotedIdentifier(std::string_view name);

private:
    mutable std::recursive_mutex m_mutex;
    const std::string m_fileName;
    logic::SqlConnection m_connection; // guarded by m_mutex
};
