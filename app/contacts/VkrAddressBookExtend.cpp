// The bridge's device people as directory entities: the entity list, its
// first-letter index and the owner of a number among the entities.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Only this exact prefix is taken off. A number stored as "86138..." or "0086138..." is kept
// whole.
constexpr std::string_view kChinaPrefix = "+86";
constexpr const char* kDepartmentKey = "depart";

// The numbers a call's number is matched against: each phone value of a
// device contact, a stored "+86" prefix dropped.
std::vector<std::string_view> lookUpNumbersOf(const std::shared_ptr<ContactEntityData>& entity)
{
    // The result holds views into the contact's strings, not copies. The caller turns each one
    // into a std::string before storing it as a map key.
    std::vector<std::string_view> numbers;
    const auto contact = entity ? entity->detailAs<ContactLocationPersonData>() : nullptr;
    if (!contact || !contact->phones())
        return numbers;
    for (const platform::Value& phone : *contact->phones()) {
        if (!phone["value"].isString())
            continue;
        std::string_view value = phone["value"].string();
        // One leading prefix goes: "+8613800000000" is listed as "13800000000", while a number
        // without it is listed unchanged.
        if (value.starts_with(kChinaPrefix))
            value.remove_prefix(kChinaPrefix.size());
        numbers.push_back(value);
    }
    return numbers;
}

} // namespace

// Returns the cached entity list, building it first if there is none or an update was asked for.
// The number map is built in the same pass, so getPropertyForCallHistory finds nobody until this
// has run once.
std::vector<std::shared_ptr<ContactEntityData>> VkrAddressBook::allContactEntity()
{
    RAVO_LOG_DETRC("ENTER");
    bool rebuild = false;
    {
        std::lock_guard lock(m_mutex);
        rebuild = m_bNeedUpdateContactEntityArray || !m_contactEntityArray;
    }
    if (rebuild) {
        // Built without the lock: the readers below take it themselves.
        ContactEntityList built;
        for (const Record& person : allContacts())
            built.push_back(ContactEntityData::initLocalContactWithPhoneKey(person, *this));
        // Maps each number to a position in the new list. try_emplace keeps the first owner: if
        // entities 0 and 3 share a number, it stays with 0.
        std::unordered_map<std::string, std::size_t> entityOfNumber;
        for (std::size_t index = 0; index < built.size(); ++index)
            for (const std::string_view number : lookUpNumbersOf(built[index]))
                entityOfNumber.try_emplace(std::string(number), index);
        // List and map are replaced under one lock because the map holds positions in that very
        // list. A reader seeing one new and one old would pick the wrong person.
        std::lock_guard lock(m_mutex);
        m_contactEntityArray = std::move(built);
        m_entityOfNumber = std::move(entityOfNumber);
    }
    ContactEntityList entities;
    {
        std::lock_guard lock(m_mutex);
        // Copies the list but shares the entities, so the caller can walk it without holding the
        // lock.
        entities = *m_contactEntityArray;
    }
    RAVO_LOG_DETRC("LEAVE");
    return entities;
}

// Groups the entities already cached under their first letter. It does not build the list: if
// allContactEntity has not filled it, no letters or groups are added.
void VkrAddressBook::InitIndexWithContacts(std::vector<std::string>* keys,
                                           std::map<std::string, ContactEntityList>* indexMap)
{
    if (!keys || !indexMap)
        return;
    RAVO_LOG_DETRC("ENTER");
    std::optional<ContactEntityList> entities;
    {
        std::lock_guard lock(m_mutex);
        entities = m_contactEntityArray;
    }
    if (entities) {
        for (char letter = 'A'; letter <= 'Z'; ++letter)
            keys->push_back(std::string(1, letter));
        // "#" has to be the last key, since the loop below takes keys->back() as the group for
        // names that match no letter.
        keys->push_back("#");
        (*indexMap)[kDepartmentKey] = {};
        for (const std::shared_ptr<ContactEntityData>& entity : *entities) {
            if (!entity)
                continue;
            std::string key;
            if (entity->type() == ContactEntityData::Department) {
                key = kDepartmentKey;
            } else {
                key = Utility::getPinyinFirstLetter(entity->name().value_or(std::string()));
                if (std::find(keys->begin(), keys->end(), key) == keys->end())
                    key = keys->back();
            }
            (*indexMap)[key].push_back(entity);
        }
    }
    // Letters that received no entity are dropped and the rest keep their order. The department
    // group is in the map but not in the keys, so a caller must ask for it by its own key.
    std::erase_if(*keys, [indexMap](const std::string& key) { return !indexMap->contains(key); });
    RAVO_LOG_DETRC("LEAVE");
}

// Looks the number up exactly as given. Because the map's keys have lost their "+86", the caller
// must pass a number without it. Gives nullopt if the list is not built or nobody owns the number.
std::optional<platform::Dictionary> VkrAddressBook::getPropertyForCallHistory(const std::string& number)
{
    std::shared_ptr<ContactEntityData> entity;
    {
        std::lock_guard lock(m_mutex);
        if (!m_contactEntityArray)
            return std::nullopt;
        const auto found = m_entityOfNumber.find(number);
        if (found == m_entityOfNumber.end())
            return std::nullopt;
        // Taking a shared pointer keeps the entity alive after the lock is released, even if
        // another thread replaces the list meanwhile.
        entity = (*m_contactEntityArray)[found->second];
    }
    // An entity gets into the number map only through lookUpNumbersOf, which requires a contact
    // with phones, so neither is checked again here.
    const auto contact = entity->detailAs<ContactLocationPersonData>();
    return ownerProperties(entity->name().value_or(std::string()), *contact->phones(),
                           contact->mails().value_or(platform::Array {}), contact->organization(),
                           contact->department(), contact->station());
}
