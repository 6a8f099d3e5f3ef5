// The bridge's device people as directory entities: the entity list, its
// first-letter index and the owner of a number among the entities.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kChinaPrefix = "+86";
constexpr const char* kDepartmentKey = "depart";

} // namespace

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
        std::lock_guard lock(m_mutex);
        m_contactEntityArray = std::move(built);
    }
    ContactEntityList entities;
    {
        std::lock_guard lock(m_mutex);
        entities = *m_contactEntityArray;
    }
    RAVO_LOG_DETRC("LEAVE");
    return entities;
}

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
    std::erase_if(*keys, [indexMap](const std::string& key) { return !indexMap->contains(key); });
    RAVO_LOG_DETRC("LEAVE");
}

std::optional<platform::Dictionary> VkrAddressBook::getPropertyForCallHistory(const std::string& number)
{
    std::optional<ContactEntityList> entities;
    {
        std::lock_guard lock(m_mutex);
        entities = m_contactEntityArray;
    }
    if (!entities)
        return std::nullopt;
    for (const std::shared_ptr<ContactEntityData>& entity : *entities) {
        const auto contact = entity ? entity->detailAs<ContactLocationPersonData>() : nullptr;
        if (!contact || !contact->phones())
            continue;
        for (const platform::Value& phone : *contact->phones()) {
            if (!phone["value"].isString())
                continue;
            std::string_view value = phone["value"].string();
            if (value.starts_with(kChinaPrefix))
                value.remove_prefix(kChinaPrefix.size());
            if (value != number)
                continue;
            return ownerProperties(entity->name().value_or(std::string()), *contact->phones(),
                                   contact->mails().value_or(platform::Array {}), contact->organization(),
                                   contact->department(), contact->station());
        }
    }
    return std::nullopt;
}
