#pragma once
// One colleague as the profile's relationship row and the directory show
// him: nine optional texts read from a person dictionary by their keys.
// A value of another type than text under a key counts as absent.

#include "platform/core/Value.h"

#include <optional>
#include <string>

class ContactModel {
public:
    ContactModel() = default;
    static ContactModel initWithDictionary(const platform::Dictionary& dictionary);

    std::optional<std::string> strDepartment; // "department"
    std::optional<std::string> strPersonID; // "id"
    std::optional<std::string> strMainPhone; // "main_phone"
    std::optional<std::string> strName; // "name"
    std::optional<std::string> strPlace; // "place"
    std::optional<std::string> strStation; // "station"
    std::optional<std::string> strType; // "type"
    std::optional<std::string> strUserName; // "user_name"
    std::optional<std::string> strWorkState; // "work_state"
};

