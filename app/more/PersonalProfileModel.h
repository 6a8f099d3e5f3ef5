#pragma once
// The signed-in user's own profile: one record shared by the profile screen
// and the work-status editor, which changes its work-state fields in place.
// Every field is optional. Read from a person dictionary (the profile cache
// file's root) and written back to that file. Main thread only.

#include "app/contacts/ContactModel.h"
#include "platform/core/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PersonalProfileModel {
public:
    using PhoneList = std::vector<std::string>;
    // One entry per number: its label -> the number.
    using CallList = std::vector<std::map<std::string, std::string>>;

    PersonalProfileModel() = default;
    // Each keyed field takes the value under its key when the value has the
    // field's type, else stays absent. "isDomain" and "manager" are not read.
    static PersonalProfileModel initWithDic(const platform::Dictionary& dictionary);
    // The record read from the property list at `path`; an empty record when
    // the file is missing or is not a property list with a dictionary root.
    static PersonalProfileModel initWithFile(const std::string& path);

    // The person dictionary of the present fields (no "isDomain", no "manager").
    platform::Dictionary dictionary() const;
    // Replaces the signed-in user's profile cache file with dictionary(),
    // atomically, readable by the owner only. False when there is no valid
    // signed-in user or the write fails.
    bool profileWirteToFile() const;
    bool writeToPath(const std::string& path) const;

    std::optional<std::string> strPersonID;
    std::optional<std::string> strIDCode;
    std::optional<std::string> strDepartment;
    std::optional<std::string> strEmail;
    std::optional<std::string> strPlace;
    std::optional<std::string> strStation;
    std::optional<std::string> strName;
    std::optional<std::string> strWorkState;
    std::optional<std::string> strWorkStateStart;
    std::optional<std::string> strWorkStateEnd;
    std::optional<std::string> strWorkStateDesc;
    std::optional<PhoneList> mArrayPersonalPhones;
    std::optional<PhoneList> mArrayBusinessPhones;
    std::optional<CallList> mArrayCalls;
    std::shared_ptr<ContactModel> manager;
};
