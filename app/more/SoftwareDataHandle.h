#pragma once
// The table "Software" of the main database (one for all users): the
// applications the enterprise recommends. Rows come back as row records,
// dictionaries of the eleven column texts after "id", sorted by the integer
// value of sort_id. Every value is bound. Main thread.

#include "app/shell/SqlDabase.h"
#include "platform/core/Value.h"

#include <string>
#include <vector>

class SoftwareDataHandle {
public:
    SoftwareDataHandle() = delete;

    static constexpr const char* kTableName = "Software";
    // The row record's keys, in column order after "id".
    static const std::vector<std::string>& columnNames();

    static void createSoftwareTable();
    static bool insertWithSort_idSoftware_nameSoftware_sizeDownload_addressSoftware_iconSoftware_introductionRecommended_indexSoftware_selfNoColumn1Column2Column3(
        const std::string& sortId, const std::string& softwareName, const std::string& softwareSize,
        const std::string& downloadAddress, const std::string& softwareIcon, const std::string& softwareIntroduction,
        const std::string& recommendedIndex, const std::string& softwareSelfNo, const std::string& column1,
        const std::string& column2, const std::string& column3);
    // A row record; missing keys are stored as "".
    static bool insertRecord(const platform::Dictionary& record);
    static bool removeWithSort_id(const std::string& sortId);
    static bool removeAll();

    // Empty when the table is missing.
    static std::vector<platform::Dictionary> getSoftwares();
    static std::vector<platform::Dictionary> getSoftwaresWithSort_id(const std::string& sortId);
    // Ascending by the integer value of sort_id; a non-numeric one counts 0.
    static std::vector<platform::Dictionary> sortSoftwaresBySort_id(const SqlDabase::Rows& rows);
    static platform::Dictionary getDictionaryWithValue(const SqlDabase::Row& row);
    // The leading integer of a text ("12abc" is 12, "abc" 0), as the
    // platform's text reads one.
    static long long integerValue(const std::string& text);
};
