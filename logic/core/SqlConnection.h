#pragma once
// The statement layer under both SQLite wrappers: one connection, values
// bound as texts, rows read as texts (integers as 64-bit decimal), and
// run-time identifiers checked against [A-Za-z0-9_-]+ and double-quoted.
// Statements are prepared once and kept with the connection. Not
// synchronised: the wrapper that owns it serialises its calls.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace logic {

class SqlConnection {
public:
    // Decimal row numbers ordered as numbers, so iteration follows row order.
    struct RowOrder {
        bool operator()(const std::string& a, const std::string& b) const
        {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        }
    };
    using Row = std::vector<std::string>;
    // "1" for the first row -> its column texts: integers in decimal (64-bit),
    // reals "%.2f", NULL "", text and blobs as their bytes.
    using Rows = std::map<std::string, Row, RowOrder>;
    using Values = std::vector<std::string>;

    // What a statement followed by more SQL text does: only the first one
    // runs, or the whole text is refused.
    enum class Trailing { Ignore, Refuse };

    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Opens `path`, making the file private (0600) before SQLite first
    // creates it. True when a connection is open afterwards.
    bool open(const std::string& path);
    // Opens an existing file for reading only; a missing file stays missing.
    bool openReadOnly(const std::string& path);
    void close();
    sqlite3* handle() const { return m_db; }
    // Logs a refused statement with SQLite's text for it.
    void logFailure(const std::string& sql) const;

    // Fixed SQL text; several statements separated by ";" allowed.
    bool runScript(const std::string& sql);
    // One statement with `values` bound in order, stepped to its end.
    bool run(const std::string& sql, const Values& values, Trailing trailing);
    // The first step's result (SQLITE_DONE, SQLITE_CONSTRAINT, ...); none when
    // the statement cannot be built.
    std::optional<int> stepOnce(const std::string& sql, const Values& values, Trailing trailing);
    // Empty when the statement cannot be built.
    Rows query(const std::string& sql, const Values& values, Trailing trailing);

    // INSERT INTO "table"("a","b") values(?,?): the first step's result; none
    // for no fields, a count mismatch, a refused name or a refused statement.
    std::optional<int> insert(const std::string& table, const std::vector<std::string>& fields,
                              const Values& values);
    // The rows of `table` whose fields equal the values; 0 when the statement
    // cannot be built.
    std::int64_t countWhere(const std::string& table, const std::vector<std::string>& fields,
                            const Values& values);
    // The single column of the last row read as an integer; 0 when no row
    // has exactly one column.
    std::int64_t lastInteger(const std::string& sql, const Values& values);

    // The identifier double-quoted, or none when it is not [A-Za-z0-9_-]+.
    static std::optional<std::string> quotedIdentifier(std::string_view name);
    // Every "%@" of the template becomes `quotedName`.
    static std::string fillTableName(const std::string& sqlTemplate, const std::string& quotedName);

private:
    class Use;
    struct Cached {
        sqlite3_stmt* statement { nullptr };
        bool trailing { false };
    };
    // REQUIRES: the connection is open. Null when SQLite refuses the text.
    const Cached* prepared(const std::string& sql);
    void finalizeAll();

    sqlite3* m_db { nullptr };
    std::unordered_map<std::string, Cached> m_statements;
};

}  // namespace logic
