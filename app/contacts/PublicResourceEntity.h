#pragma once
// One level of the enterprise's public numbers: the root of the category
// tree (type 4), a group (3), a category (2) or a public number (1). The
// children are entities one level down; a public number's children are its
// PhoneNumberEntity objects. Absent and empty differ: a category made from
// the tree has no list of children at all, and the parent's name is never
// set. A plain model object of the screen layer, built and read on the main
// thread.

#include "logic/more/IMoreCallback.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PublicResourceEntity : public platform::Object {
public:
    enum Type { PublicNumber = 1, Category = 2, Group = 3, Root = 4 };
    using Children = std::vector<std::shared_ptr<platform::Object>>;

    // Each takes what it needs of the record; the record stays the caller's.
    static std::shared_ptr<PublicResourceEntity> initWithGroup(const IMoreCallback::OrgPublicResCategoryGroupStruct& group);
    static std::shared_ptr<PublicResourceEntity> initWithCategory(const IMoreCallback::OrgPublicResCategoryStruct& category);
    // The phone entries split at "、", spaces removed, empty parts dropped.
    static std::shared_ptr<PublicResourceEntity> initWithContact(const IMoreCallback::OrgPublicPhoneItemStruct& contact);
    // A category holding one page of public numbers, in the page's order.
    static std::shared_ptr<PublicResourceEntity> initWithCategoryDatail(
        const IMoreCallback::OrgPublicPhoneNumberResponseStruct& page);

    // Takes a page's description and numbers as initWithCategoryDatail does;
    // the type and the other fields stay.
    void loadEntityWithCategory(const IMoreCallback::OrgPublicPhoneNumberResponseStruct& page);
    // Takes the other entity's description and children (the same entities).
    void loadEntityWithCategoryEntity(const PublicResourceEntity& other);

    const std::string& resourceId() const { return m_resourceId; }
    void setResourceId(std::string text) { m_resourceId = std::move(text); }
    const std::string& resourceName() const { return m_resourceName; }
    void setResourceName(std::string text) { m_resourceName = std::move(text); }
    const std::string& resourceDesc() const { return m_resourceDesc; }
    void setResourceDesc(std::string text) { m_resourceDesc = std::move(text); }
    const std::string& resourceParentId() const { return m_resourceParentId; }
    void setResourceParentId(std::string text) { m_resourceParentId = std::move(text); }
    // Nothing when unset.
    const std::optional<std::string>& resourceParentName() const { return m_resourceParentName; }
    void setResourceParentName(std::optional<std::string> text) { m_resourceParentName = std::move(text); }
    const std::string& resourceType() const { return m_resourceType; }
    void setResourceType(std::string text) { m_resourceType = std::move(text); }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    // Nothing when unset.
    const std::optional<std::string>& timestamp() const { return m_timestamp; }
    void setTimestamp(std::optional<std::string> timestamp) { m_timestamp = std::move(timestamp); }
    // Nothing when unset.
    const std::optional<Children>& detailArray() const { return m_detailArray; }
    void setDetailArray(std::optional<Children> children) { m_detailArray = std::move(children); }

private:
    std::string m_resourceId;
    std::string m_resourceName;
    std::string m_resourceDesc;
    std::string m_resourceParentId;
    std::optional<std::string> m_resourceParentName;
    std::string m_resourceType;
    int m_type { 0 };
    std::optional<std::string> m_timestamp;
    std::optional<Children> m_detailArray;
};
