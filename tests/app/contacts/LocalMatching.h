#pragma once
// The directory search's matching of the phone's contacts as its rules
// state it, converting every name to pinyin at every search: what a list
// that keeps the converted forms must agree with.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/shell/Utility.h"

#include <optional>
#include <string>
#include <vector>

namespace contactstest {

inline std::vector<std::string> plainLocalMatches(const ContactEntityList& contacts, const std::string& key)
{
    std::vector<std::string> names;
    if (key.empty())
        return names;
    std::string upperKey = key;
    for (char& ch : upperKey)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    const auto holds = [](const std::optional<std::string>& text, const std::string& part) {
        return text && text->find(part) != std::string::npos;
    };
    for (const auto& entry : contacts) {
        bool matches = false;
        if (const auto person = entry->detailAs<ContactLocationPersonData>(); person && person->phones())
            for (const auto& phone : *person->phones())
                matches = matches || (phone["value"].isString() && holds(phone["value"].string(), key));
        const std::string name = entry->name().value_or("");
        matches = matches || holds(entry->name(), key) || holds(entry->main_number(), key)
            || (entry->name() && holds(Utility::pinyinFromChiniseString(name), upperKey))
            || (entry->name() && holds(Utility::getPinyinAllFirstLetter(name), upperKey));
        if (matches)
            names.push_back(name);
    }
    return names;
}

} // namespace contactstest
