#pragma once
// The columns the invite tables must have, and a reader of a
// table's columns as SQLite reports them, for the table tests and the
// sign-in test.

#include "app/shell/SqlDabase.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace localtables {

struct Column {
    std::string name;
    std::string type;
    std::string defaultValue; // "" for none
    bool primaryKey { false };
    bool operator==(const Column&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Column& c)
{
    return out << c.name << ' ' << c.type << (c.defaultValue.empty() ? "" : " default " + c.defaultValue)
               << (c.primaryKey ? " pk" : "");
}

using Schema = std::vector<Column>;

// PRAGMA table_info of a table of the main database; empty when missing.
inline Schema columnsOf(const std::string& table)
{
    Schema out;
    for (const auto& [number, row] :
         SqlDabase::Instance()->query("SELECT name, type, dflt_value, pk FROM pragma_table_info(?)", { table }))
        out.push_back({ row.at(0), row.at(1), row.at(2), row.at(3) == "1" });
    return out;
}

inline Column key() { return { "id", "INTEGER", "", true }; }

inline Column integer(const char* name, const char* defaultValue = "")
{
    return { name, "INTEGER", defaultValue, false };
}

inline Column text(const char* name, int length)
{
    return { name, "VARCHAR(" + std::to_string(length) + ")", "", false };
}

inline Schema withSpares(Schema columns)
{
    columns.push_back(text("column1", 20));
    columns.push_back(text("column2", 20));
    columns.push_back(text("column3", 60));
    return columns;
}

inline std::vector<std::pair<std::string, Schema>> inviteTables()
{
    return {
        { "InviteGroup",
          withSpares({ key(), integer("group_id"), text("name", 60), text("selfNo", 60) }) },
        { "InviteGroupPerson",
          withSpares({ key(), integer("group_id"), text("number", 20), text("display_name", 20),
                       text("selfNo", 60) }) },
        { "InviteContacts",
          withSpares({ key(), integer("contact_id"), text("user_name", 60), text("phone_number", 60),
                       integer("is_assistant", "1"), integer("notification_method", "2"),
                       text("selfNo", 60) }) },
    };
}

} // namespace localtables
