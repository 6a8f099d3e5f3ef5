/*
 * Builds the entity tree of public numbers from the logic layer's records. A group record yields
 * its categories at once, while a category starts without children and gets them later, from a
 * page of contacts or from another entity already filled. The number texts of a contact pass
 * through appendSplitNumbers, so one record can become several children. Both load methods replace
 * the children that were there and do not append.
 */
#include "app/contacts/PublicResourceEntity.h"

#include "app/contacts/PhoneNumberEntity.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kNumberSeparator = "、";

// One entry per part of a number text that holds several, spaces removed,
// empty parts dropped; each keeps the kind.
void appendSplitNumbers(PublicResourceEntity::Children& out, const IMoreCallback::OrgPublicPhoneNumberItemStruct& item)
{
    std::string_view rest = item.phone_number;
    // The last part has no separator after it: find gives npos, substr then takes all that is
    // left, and the loop ends. "010 1、、020" gives "0101" and "020"; the empty middle part is
    // dropped.
    while (true) {
        const std::size_t cut = rest.find(kNumberSeparator);
        std::string part(rest.substr(0, cut));
        std::erase(part, ' ');
        if (!part.empty())
            out.push_back(PhoneNumberEntity::initWithPhoneNumberl({ part, item.kind }));
        if (cut == std::string_view::npos)
            break;
        // The separator takes several bytes, so the scan steps by its size, not by one.
        rest.remove_prefix(cut + kNumberSeparator.size());
    }
}

} // namespace

std::shared_ptr<PublicResourceEntity> PublicResourceEntity::initWithGroup(
    const IMoreCallback::OrgPublicResCategoryGroupStruct& group)
{
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setType(Group);
    entity->setResourceId(std::to_string(group.id));
    entity->setResourceName(group.name);
    Children categories;
    for (const auto& category : group.categorys)
        categories.push_back(initWithCategory(category));
    // Set even when empty: a group without categories has an empty list, not an absent one.
    entity->setDetailArray(std::move(categories));
    return entity;
}

std::shared_ptr<PublicResourceEntity> PublicResourceEntity::initWithCategory(
    const IMoreCallback::OrgPublicResCategoryStruct& category)
{
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setType(Category);
    entity->setResourceId(std::to_string(category.id));
    entity->setResourceName(category.name);
    entity->setResourceParentId(category.pid);
    return entity;
}

std::shared_ptr<PublicResourceEntity> PublicResourceEntity::initWithContact(
    const IMoreCallback::OrgPublicPhoneItemStruct& contact)
{
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setType(PublicNumber);
    entity->setResourceId(contact.id);
    entity->setResourceType(contact.type);
    entity->setResourceName(contact.title);
    entity->setResourceDesc(contact.desc);
    Children numbers;
    for (const auto& number : contact.numbers)
        appendSplitNumbers(numbers, number);
    entity->setDetailArray(std::move(numbers));
    return entity;
}

std::shared_ptr<PublicResourceEntity> PublicResourceEntity::initWithCategoryDatail(
    const IMoreCallback::OrgPublicPhoneNumberResponseStruct& page)
{
    auto entity = std::make_shared<PublicResourceEntity>();
    entity->setType(Category);
    entity->loadEntityWithCategory(page);
    return entity;
}

void PublicResourceEntity::loadEntityWithCategory(const IMoreCallback::OrgPublicPhoneNumberResponseStruct& page)
{
    setResourceDesc(page.desc);
    Children numbers;
    for (const auto& contact : page.contacts)
        numbers.push_back(initWithContact(contact));
    setDetailArray(std::move(numbers));
}

void PublicResourceEntity::loadEntityWithCategoryEntity(const PublicResourceEntity& other)
{
    setResourceDesc(other.resourceDesc());
    // A change to a shared child shows in both entities. When the other has no list, this one
    // loses its own.
    setDetailArray(other.detailArray());
}
