#pragma once
// What the call records tab hands to the call detail screen: the caller of
// one call, and the rows of the detail screen's table. Plain data.

#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ContactEntityData;

class callHistoryPersonInfor {
public:
    std::int32_t type { 0 };
    std::optional<std::string> name;
    std::optional<std::string> station;
    std::optional<std::string> department;
    std::optional<std::string> job;
    std::optional<std::string> place;
    // For a contact of the phone: {"emailLabel", "emailContent"} entries.
    std::optional<platform::Array> emails;
    std::optional<std::string> work_state;
    // For a contact of the phone: {"label", "value"} entries.
    std::optional<platform::Array> personal_phones;
    // The number exactly as the call log stores it.
    std::optional<std::string> callinPhoneNum;
    std::optional<std::string> duration; // "hh:mm:ss"
    std::optional<std::string> time;     // as the call's row shows it
    std::optional<std::string> organization;

    // "name:%@,station:%@,department:%@"; an absent text reads "(null)".
    std::string description() const;
};

class CallHistoryCellData {
public:
    // The detail screen's row kinds.
    enum Model : std::int32_t { Plain = 0, Email = 1, Phone = 2, Superior = 3, Subordinate = 4 };

    std::optional<std::string> label;
    std::optional<std::string> value;
    std::int32_t model { Plain };
    std::shared_ptr<ContactEntityData> cellDatasource;
};
