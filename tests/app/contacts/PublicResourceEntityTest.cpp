/*
 * Checks how the service's answers about an organization's public numbers become a tree of
 * entities: groups hold categories, categories hold public numbers, and these hold phone entries.
 * The upper three levels share one class and differ by their type, while a phone entry has a class
 * of its own. An absent list of children and an empty one mean different things and are told apart
 * throughout. Loading into an existing entity replaces its description and its children only.
 */
#include "app/contacts/PhoneNumberEntity.h"
#include "app/contacts/PublicResourceEntity.h"

#include <gtest/gtest.h>

namespace {

using Item = IMoreCallback::OrgPublicPhoneNumberItemStruct;

// A public number's entries as "number/kind".
std::vector<std::string> entries(const PublicResourceEntity& entity)
{
    // An absent list reads as an empty one here, so a test that cares about the difference checks
    // detailArray itself.
    std::vector<std::string> out;
    for (const auto& child : entity.detailArray().value_or(PublicResourceEntity::Children {})) {
        // A child of another class shows up as "<other>" instead of vanishing, so a wrong child
        // makes the comparison fail.
        const auto number = std::dynamic_pointer_cast<PhoneNumberEntity>(child);
        out.push_back(number ? number->phoneNumber() + "/" + number->phoneType() : "<other>");
    }
    return out;
}

IMoreCallback::OrgPublicPhoneItemStruct publicNumber(std::string id, std::list<Item> numbers)
{
    // Must be built before `id` is moved into the struct: the id "5" gives the title "总机 5".
    const std::string title = "总机 " + id;
    return { std::move(id), "2", title, "描述", std::move(numbers) };
}

TEST(PublicResourceEntityTest, GroupsAndCategoriesTakeTheirIdsAsText)
{
    // The numeric ids become plain decimal text: 7 gives "7", 0 gives "0" and not an absent id,
    // and -3 keeps its sign.
    const auto group = PublicResourceEntity::initWithGroup({ 7, "区域", { { 0, "杭州", "7", "9" }, { -3, "宁波", "", "" } } });
    EXPECT_EQ(group->type(), PublicResourceEntity::Group);
    EXPECT_EQ(group->resourceId(), "7");
    EXPECT_EQ(group->resourceName(), "区域");
    EXPECT_EQ(group->resourceParentName(), std::nullopt);
    ASSERT_TRUE(group->detailArray());
    ASSERT_EQ(group->detailArray()->size(), 2u);

    const auto first = std::dynamic_pointer_cast<PublicResourceEntity>(group->detailArray()->at(0));
    const auto second = std::dynamic_pointer_cast<PublicResourceEntity>(group->detailArray()->at(1));
    // Stops the test before a failed cast is dereferenced.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->type(), PublicResourceEntity::Category);
    EXPECT_EQ(first->resourceId(), "0");
    EXPECT_EQ(first->resourceName(), "杭州");
    EXPECT_EQ(first->resourceParentId(), "7");
    EXPECT_EQ(second->resourceId(), "-3");
    // A category has no list until a page is loaded into it. The parent's name stays absent even
    // for the first one, whose parent id is "7".
    for (const auto& category : { first, second }) {
        EXPECT_EQ(category->detailArray(), std::nullopt);
        EXPECT_EQ(category->resourceParentName(), std::nullopt);
    }

    // A group that came with no categories has a list that is present but empty, unlike the absent
    // list of a category.
    const auto emptyGroup = PublicResourceEntity::initWithGroup({ 2, "类型", {} });
    ASSERT_TRUE(emptyGroup->detailArray());
    EXPECT_TRUE(emptyGroup->detailArray()->empty());
}

TEST(PublicResourceEntityTest, PhoneEntriesAreSplitAtTheIdeographicComma)
{
    struct Case {
        const char* name;
        std::list<Item> numbers;
        std::vector<std::string> expected;
    };
    // An item is cut at each "、", spaces are removed, also inside a number, and empty pieces are
    // dropped; each piece takes the kind of its item. So " 12 34 、56" gives "1234" and "56", and
    // an item of only spaces and commas gives nothing.
    const Case cases[] = {
        { "two joined then one", { { "0571-1、 0571-2", "电话" }, { "a@example.com", "邮箱" } },
          { "0571-1/电话", "0571-2/电话", "a@example.com/邮箱" } },
        { "spaces inside a number", { { " 12 34 、56", "电话" } }, { "1234/电话", "56/电话" } },
        { "empty", { { "", "电话" } }, {} },
        { "only spaces and commas", { { " 、 、、 ", "电话" }, { "9", "电话" } }, { "9/电话" } },
        { "trailing comma", { { "1、", "邮箱" } }, { "1/邮箱" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto entity = PublicResourceEntity::initWithContact(publicNumber("5", each.numbers));
        EXPECT_EQ(entity->type(), PublicResourceEntity::PublicNumber);
        // Holds for the empty item too: its list is there, with no entries.
        ASSERT_TRUE(entity->detailArray());
        EXPECT_EQ(entries(*entity), each.expected);
    }
    const auto entity = PublicResourceEntity::initWithContact(publicNumber("5", {}));
    EXPECT_EQ(entity->resourceId(), "5");
    EXPECT_EQ(entity->resourceName(), "总机 5");
    EXPECT_EQ(entity->resourceDesc(), "描述");
    EXPECT_EQ(entity->resourceType(), "2");
    EXPECT_EQ(entity->resourceParentName(), std::nullopt);
}

TEST(PublicResourceEntityTest, ACategoryTakesAPageOfNumbers)
{
    IMoreCallback::OrgPublicPhoneNumberResponseStruct page;
    page.result_code = 0;
    page.desc = "第一页";
    // Two public numbers make two children. The joined "120、119" stays within the second child as
    // two entries and does not add a third number to the page.
    page.contacts = { publicNumber("1", { { "110", "电话" } }), publicNumber("2", { { "120、119", "电话" } }) };

    const auto made = PublicResourceEntity::initWithCategoryDatail(page);
    EXPECT_EQ(made->type(), PublicResourceEntity::Category);
    EXPECT_EQ(made->resourceDesc(), "第一页");
    ASSERT_TRUE(made->detailArray());
    ASSERT_EQ(made->detailArray()->size(), 2u);
    const auto second = std::dynamic_pointer_cast<PublicResourceEntity>(made->detailArray()->at(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(entries(*second), (std::vector<std::string> { "120/电话", "119/电话" }));

    // Loading keeps the entity's own type and names.
    const auto category = PublicResourceEntity::initWithCategory({ 4, "医院", "7", "" });
    // Takes the description and the children from the page; the id "4" and the name are those the
    // category was made with.
    category->loadEntityWithCategory(page);
    EXPECT_EQ(category->type(), PublicResourceEntity::Category);
    EXPECT_EQ(category->resourceId(), "4");
    EXPECT_EQ(category->resourceName(), "医院");
    EXPECT_EQ(category->resourceDesc(), "第一页");
    ASSERT_TRUE(category->detailArray());
    EXPECT_EQ(category->detailArray()->size(), 2u);

    const auto group = PublicResourceEntity::initWithGroup({ 3, "G", {} });
    group->loadEntityWithCategoryEntity(*made);
    EXPECT_EQ(group->type(), PublicResourceEntity::Group);
    EXPECT_EQ(group->resourceName(), "G");
    EXPECT_EQ(group->resourceDesc(), "第一页");
    ASSERT_TRUE(group->detailArray());
    // Compares pointers: the children are shared between the two entities and not copied, so a
    // change to a child is seen through both.
    EXPECT_EQ(group->detailArray()->at(0), made->detailArray()->at(0));

    // A category without a list passes its absence on.
    const auto bare = PublicResourceEntity::initWithCategory({ 5, "学校", "7", "" });
    // The absent list replaces the two children loaded before, so afterwards the group looks as if
    // nothing had been loaded.
    group->loadEntityWithCategoryEntity(*bare);
    EXPECT_EQ(group->detailArray(), std::nullopt);
}

TEST(PhoneNumberEntityTest, TakesTheEntryAsItIs)
{
    // The spaces and the "、" survive here: splitting and trimming are done when a public number is
    // built, not by the entry.
    const auto entry = PhoneNumberEntity::initWithPhoneNumberl({ " 110、120 ", "电话" });
    EXPECT_EQ(entry->phoneNumber(), " 110、120 ");
    EXPECT_EQ(entry->phoneType(), "电话");
}

} // namespace
