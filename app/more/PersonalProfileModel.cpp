/*
 * Converts a person dictionary to a record of optional fields and back. Reading a file goes
 * through initWithDic and writing one goes through dictionary(), so both directions use the same
 * keys, and an absent field leaves no key behind. The phone and call lists are read whole or not
 * at all: one entry of the wrong type makes its list absent.
 */
#include "app/more/PersonalProfileModel.h"
#include "app/shell/UserInfo.h"

#include "app/account/AccountAdapter.h"
#include "platform/storage/PropertyList.h"

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

struct TextKey {
    const char* key;
    std::optional<std::string> PersonalProfileModel::*field;
};

// Both initWithDic and dictionary() walk this table, so a text field added here is read and
// written alike; one left out is lost on the next write.
constexpr TextKey kTextKeys[] = {
    { "person_id", &PersonalProfileModel::strPersonID },
    { "id_code", &PersonalProfileModel::strIDCode },
    { "department", &PersonalProfileModel::strDepartment },
    { "email", &PersonalProfileModel::strEmail },
    { "place", &PersonalProfileModel::strPlace },
    { "station", &PersonalProfileModel::strStation },
    { "name", &PersonalProfileModel::strName },
    { "work_state", &PersonalProfileModel::strWorkState },
    { "work_state_start", &PersonalProfileModel::strWorkStateStart },
    { "work_state_end", &PersonalProfileModel::strWorkStateEnd },
    { "work_state_desc", &PersonalProfileModel::strWorkStateDesc },
};

// Null covers both a missing key and a value of another type. The pointer leads into the
// dictionary, so it is good only while that dictionary lives unchanged.
const Array* arrayUnderKey(const Dictionary& dictionary, const char* key)
{
    auto found = dictionary.find(key);
    if (found == dictionary.end() || !found->second.isArray())
        return nullptr;
    return &found->second.array();
}

// A list whose entries are not all texts is not a phone list.
std::optional<PersonalProfileModel::PhoneList> phoneList(const Dictionary& dictionary, const char* key)
{
    const Array* array = arrayUnderKey(dictionary, key);
    if (!array)
        return std::nullopt;
    PersonalProfileModel::PhoneList numbers;
    for (const Value& entry : *array) {
        if (!entry.isString())
            return std::nullopt;
        numbers.push_back(entry.string());
    }
    return numbers;
}

// An empty array gives a present but empty list, which is not the same as an absent one. With
// {"Desk": "12"} followed by {"Fax": 7}, the 7 is not a text, so the first entry is dropped too
// and the result is absent.
std::optional<PersonalProfileModel::CallList> callList(const Dictionary& dictionary, const char* key)
{
    const Array* array = arrayUnderKey(dictionary, key);
    if (!array)
        return std::nullopt;
    PersonalProfileModel::CallList calls;
    for (const Value& entry : *array) {
        if (!entry.isDictionary())
            return std::nullopt;
        std::map<std::string, std::string> call;
        for (const auto& [label, number] : entry.dictionary()) {
            if (!number.isString())
                return std::nullopt;
            call[label] = number.string();
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

Value phoneValue(const PersonalProfileModel::PhoneList& numbers)
{
    Array array;
    for (const std::string& number : numbers)
        array.emplace_back(number);
    return Value(std::move(array));
}

} // namespace

PersonalProfileModel PersonalProfileModel::initWithDic(const Dictionary& dictionary)
{
    PersonalProfileModel record;
    for (const TextKey& text : kTextKeys)
        record.*text.field = userInfoString(dictionary, text.key);
    record.mArrayPersonalPhones = phoneList(dictionary, "personal_phones");
    record.mArrayBusinessPhones = phoneList(dictionary, "business_phones");
    record.mArrayCalls = callList(dictionary, "calls");
    return record;
}

PersonalProfileModel PersonalProfileModel::initWithFile(const std::string& path)
{
    // A failed read and a root of another type both end in the empty record, so a caller cannot
    // tell them from a file with no known keys.
    std::optional<Value> root = platform::PropertyList::readFile(path);
    if (!root || !root->isDictionary())
        return {};
    return initWithDic(root->dictionary());
}

Dictionary PersonalProfileModel::dictionary() const
{
    Dictionary out;
    for (const TextKey& text : kTextKeys)
        if (const auto& value = this->*text.field)
            out[text.key] = *value;
    // A present but empty list is written as an empty array, so it reads back as present.
    if (mArrayPersonalPhones)
        out["personal_phones"] = phoneValue(*mArrayPersonalPhones);
    if (mArrayBusinessPhones)
        out["business_phones"] = phoneValue(*mArrayBusinessPhones);
    if (mArrayCalls) {
        Array calls;
        for (const auto& call : *mArrayCalls) {
            Dictionary entry;
            for (const auto& [label, number] : call)
                entry[label] = number;
            calls.emplace_back(std::move(entry));
        }
        out["calls"] = Value(std::move(calls));
    }
    return out;
}

bool PersonalProfileModel::profileWirteToFile() const
{
    // With an empty path the call fails before anything is written.
    const std::string path = AccountAdapter::profilePath();
    return !path.empty() && writeToPath(path);
}

bool PersonalProfileModel::writeToPath(const std::string& path) const
{
    return platform::PropertyList::writeFile(path, Value(dictionary()), 0600);
}
