/*
 * Translates between dictionaries and the rows of one table, holding no data of its own and
 * reaching the database through GlobalDB. Names and values are paired by position alone, so the
 * select, the insert and the column list have to keep the same order and change together. Reads
 * pass through one function that sorts the rows by number and turns them into dictionaries. The
 * table has to be created before rows are written.
 */
#include "app/more/SoftwareDataHandle.h"

#include "app/shell/GlobalDB.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// An existing table is kept as it is, so a column added here does not reach a database that
// already has the table. sort_id is text, which is why the database alone cannot order it by
// number.
constexpr const char* kSoftwareCreateSql =
    "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, sort_id VARCHAR(20), software_name VARCHAR(50), "
    "software_size VARCHAR(20), download_address VARCHAR(300), software_icon VARCHAR(100), "
    "software_introduction TEXT, recommended_index VARCHAR(20), software_selfNo VARCHAR(60), column1 VARCHAR(20), "
    "column2 VARCHAR(20), column3 VARCHAR(60))";

// sort_id has to stay first: the sort takes its key from the front of the row.
constexpr const char* kSoftwareSelect =
    "SELECT sort_id, software_name, software_size, download_address, software_icon, software_introduction, "
    "recommended_index, software_selfNo, column1, column2, column3 FROM \"Software\"";

} // namespace

const std::vector<std::string>& SoftwareDataHandle::columnNames()
{
    static const std::vector<std::string> names { "sort_id", "software_name", "software_size", "download_address",
        "software_icon", "software_introduction", "recommended_index", "software_selfNo", "column1", "column2",
        "column3" };
    return names;
}

void SoftwareDataHandle::createSoftwareTable()
{
    GlobalDB::shareDB().CreateTableBySqlWithTableName(kSoftwareCreateSql, kTableName);
}

// The arguments follow the order of columnNames; swapping two of them would store texts under the
// wrong columns without an error, as all are strings.
bool SoftwareDataHandle::
    insertWithSort_idSoftware_nameSoftware_sizeDownload_addressSoftware_iconSoftware_introductionRecommended_indexSoftware_selfNoColumn1Column2Column3(
        const std::string& sortId, const std::string& softwareName, const std::string& softwareSize,
        const std::string& downloadAddress, const std::string& softwareIcon, const std::string& softwareIntroduction,
        const std::string& recommendedIndex, const std::string& softwareSelfNo, const std::string& column1,
        const std::string& column2, const std::string& column3)
{
    return GlobalDB::shareDB().InsertFieldsValues(kTableName, columnNames(),
        { sortId, softwareName, softwareSize, downloadAddress, softwareIcon, softwareIntroduction, recommendedIndex,
          softwareSelfNo, column1, column2, column3 });
}

bool SoftwareDataHandle::insertRecord(const platform::Dictionary& record)
{
    SqlDabase::Values values;
    for (const std::string& name : columnNames()) {
        auto found = record.find(name);
        // A value that is not a string, such as a number, is stored as "" too. Pushing one text
        // per name keeps values and columns equally long.
        values.push_back(found != record.end() && found->second.isString() ? found->second.string()
                                                                           : std::string());
    }
    return GlobalDB::shareDB().InsertFieldsValues(kTableName, columnNames(), values);
}

// Deletes every row with this sort_id, as the column is not unique.
bool SoftwareDataHandle::removeWithSort_id(const std::string& sortId)
{
    return GlobalDB::shareDB().DeleteSQL("DELETE FROM \"Software\" WHERE sort_id = ?", { sortId });
}

bool SoftwareDataHandle::removeAll()
{
    return GlobalDB::shareDB().DeleteSQL("DELETE FROM \"Software\"");
}

// The database orders by text and puts "10" before "2"; the second sort puts 2 before 10.
std::vector<platform::Dictionary> SoftwareDataHandle::getSoftwares()
{
    return sortSoftwaresBySort_id(GlobalDB::shareDB().Query(std::string(kSoftwareSelect) + " ORDER BY sort_id"));
}

std::vector<platform::Dictionary> SoftwareDataHandle::getSoftwaresWithSort_id(const std::string& sortId)
{
    return sortSoftwaresBySort_id(
        GlobalDB::shareDB().Query(std::string(kSoftwareSelect) + " WHERE sort_id = ? ORDER BY sort_id", { sortId }));
}

long long SoftwareDataHandle::integerValue(const std::string& text)
{
    // Leading blanks and a sign are accepted, base 10 reads "010" as 10, and a number too large
    // stops at the limit of long long.
    return std::strtoll(text.c_str(), nullptr, 10);
}

std::vector<platform::Dictionary> SoftwareDataHandle::sortSoftwaresBySort_id(const SqlDabase::Rows& rows)
{
    std::vector<std::pair<long long, platform::Dictionary>> keyed;
    keyed.reserve(rows.size());
    for (const auto& entry : rows) {
        const SqlDabase::Row& row = entry.second;
        // The key is worked out once per row, not at each comparison; an empty row counts as 0.
        keyed.emplace_back(integerValue(row.empty() ? std::string() : row.front()), getDictionaryWithValue(row));
    }
    // Stable, so rows with equal numbers, such as "1" and "01", keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<platform::Dictionary> records;
    records.reserve(keyed.size());
    for (auto& entry : keyed)
        records.push_back(std::move(entry.second));
    return records;
}

platform::Dictionary SoftwareDataHandle::getDictionaryWithValue(const SqlDabase::Row& row)
{
    platform::Dictionary record;
    const auto& names = columnNames();
    // Goes by the names, not the row: a short row is filled up with "", extra values are dropped,
    // and the record has all the keys.
    for (std::size_t i = 0; i < names.size(); ++i)
        record[names[i]] = i < row.size() ? row[i] : std::string();
    return record;
}
