/*
 * Runs the address-book bridge over people written to the device's book and checks its contact
 * nodes, its letter index and its owner look-up by phone number. The working order is store,
 * updateAllContacts to reload the people, allContactEntity to build the list, and only then
 * InitIndexWithContacts or getPropertyForCallHistory. Those last two answer from the latest built
 * list, so a reload alone doesn't change what the look-up finds. The last test runs reloads and
 * index builds on a worker thread while the main thread keeps looking up one number.
 */
#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactLocationPersonData.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/Utility.h"
#include "tests/app/contacts/AddressBookFixture.h"

#include <atomic>
#include <thread>

namespace {

using platform::Array;
using platform::Dictionary;
using Index = std::map<std::string, ContactEntityList>;

class VkrAddressBookExtendTest : public contactstest::AddressBookFixture {
protected:
    // The entities' names under each key of a fresh index.
    std::map<std::string, std::vector<std::string>> indexedNames(std::vector<std::string>& keys)
    {
        Index index;
        bridge.InitIndexWithContacts(&keys, &index);
        std::map<std::string, std::vector<std::string>> names;
        for (const auto& [key, nodes] : index) {
            // Makes an entry even for a key without nodes, so that the empty "depart" group still
            // shows up in the result.
            names[key];
            for (const auto& node : nodes)
                names[key].push_back(node->name().value_or("<absent>"));
        }
        return names;
    }

    VkrAddressBook bridge;
};

TEST_F(VkrAddressBookExtendTest, EveryPersonBecomesADeviceContactNode)
{
    store({ { "三", "张", { { "mobile", "138 0013-8000" }, { "work", "010 1234" } },
              { { "work", "zs@example.com" }, { "home", "zs@home.example" } }, "远景科技" },
            { "无号", "", {} } });
    bridge.updateAllContacts();

    const ContactEntityList nodes = bridge.allContactEntity();
    ASSERT_EQ(nodes.size(), 2u);
    // The list's order is not assumed: the two nodes are told apart by name.
    const auto& zhang = nodes[0]->name() == "张三" ? nodes[0] : nodes[1];
    const auto& noPhone = nodes[0]->name() == "张三" ? nodes[1] : nodes[0];
    EXPECT_EQ(zhang->name(), "张三");
    EXPECT_EQ(zhang->type(), 3);
    // The id and the main number are both the first phone with spaces and hyphens removed: "138
    // 0013-8000" becomes "13800138000".
    EXPECT_EQ(zhang->contact_id(), "13800138000");
    EXPECT_EQ(zhang->main_number(), "13800138000");
    // Of two addresses the node takes the first one stored, which here is also the one labelled
    // work.
    EXPECT_EQ(zhang->mail(), "zs@example.com");
    EXPECT_EQ(zhang->work_state(), "");
    EXPECT_EQ(zhang->station(), "");
    EXPECT_EQ(zhang->department(), "");
    // Absent, unlike the empty texts above: nullopt and "" are different answers here.
    EXPECT_EQ(zhang->user_name(), std::nullopt);
    EXPECT_EQ(zhang->sub_children_all(), 0);
    const auto contact = zhang->detailAs<ContactLocationPersonData>();
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->organization(), "远景科技");
    // The detail keeps both phones, although only one became the main number.
    EXPECT_EQ(contact->phones()->size(), 2u);

    EXPECT_EQ(noPhone->name(), "无号");
    // A person without a phone still gets a node, with empty texts rather than absent ones.
    EXPECT_EQ(noPhone->contact_id(), "");
    EXPECT_EQ(noPhone->main_number(), "");
    EXPECT_EQ(noPhone->mail(), "");
}

TEST_F(VkrAddressBookExtendTest, EachCallAfterAReloadRebuildsTheList)
{
    store({ { "甲", "", { { "mobile", "1001" } } } });
    bridge.updateAllContacts();
    const ContactEntityList first = bridge.allContactEntity();
    const ContactEntityList second = bridge.allContactEntity();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // The pointers differ, so the second call made new nodes although nothing was stored in
    // between.
    EXPECT_NE(first[0], second[0]);
    // Still true after two builds, which is why each further call builds again.
    EXPECT_TRUE(bridge.needsUpdateContactEntityArray());

    // Adds to the book rather than replacing it, so the next list holds both 甲 and 乙.
    store({ { "乙", "", { { "mobile", "1002" } } } });
    bridge.updateAllContacts();
    EXPECT_EQ(bridge.allContactEntity().size(), 2u);
    // Lists handed out earlier stay as they were.
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->name(), "甲");
}

TEST_F(VkrAddressBookExtendTest, IndexKeepsOnlyUsedLettersAndHashLast)
{
    store({ { "三", "张", { { "mobile", "1" } } },
            { "Ann", "", { { "mobile", "2" } } },
            { "bob", "", { { "mobile", "3" } } },
            { "1号", "", { { "mobile", "4" } } },
            { "", "", { { "mobile", "5" } } },
            { "李", "", { { "mobile", "6" } } },
            { "#hash", "", { { "mobile", "7" } } },
            { "Émile", "", { { "mobile", "8" } } } });
    bridge.updateAllContacts();
    const ContactEntityList nodes = bridge.allContactEntity();

    std::vector<std::string> keys;
    const auto names = indexedNames(keys);
    // The comparison is order-sensitive. By byte value "#" would sort before "A", so the keys
    // can't simply be taken in map order.
    EXPECT_EQ(keys, (std::vector<std::string> { "A", "B", "E", "L", "Z", "#" }));

    const std::pair<const char*, const char*> expectedKey[] = {
        { "张三", "Z" }, { "Ann", "A" }, { "bob", "B" }, { "1号", "#" },
        { "", "#" },     { "李", "L" },  { "#hash", "#" }, { "Émile", "E" },
    };
    for (const auto& [name, key] : expectedKey) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        ASSERT_TRUE(names.contains(key));
        EXPECT_NE(std::find(names.at(key).begin(), names.at(key).end(), name), names.at(key).end());
    }
    // Within a key the nodes keep the order of the entity list.
    std::vector<std::string> hashInListOrder;
    // The expected order is read from the node list, not from the order in which the people were
    // stored.
    for (const auto& node : nodes) {
        if (node->name() == "1号" || node->name() == "" || node->name() == "#hash")
            hashInListOrder.push_back(*node->name());
    }
    EXPECT_EQ(names.at("#"), hashInListOrder);
    // Departments have a place in the map but not among the keys.
    ASSERT_TRUE(names.contains("depart"));
    EXPECT_TRUE(names.at("depart").empty());
    // Six keys and "depart" make seven entries, so the map holds no empty groups for unused
    // letters.
    EXPECT_EQ(names.size(), keys.size() + 1);
}

TEST_F(VkrAddressBookExtendTest, NothingBeforeTheFirstList)
{
    store({ { "三", "张", { { "mobile", "+8613900139000" } } } });
    std::vector<std::string> keys;
    Index index;
    // A person is stored, but no list has been built yet, so not even the "depart" entry is
    // written.
    bridge.InitIndexWithContacts(&keys, &index);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(bridge.getPropertyForCallHistory("13900139000"), std::nullopt);

    // A missing container leaves the other untouched.
    bridge.updateAllContacts();
    bridge.allContactEntity();
    // The list now holds 张三, so a call that filled the remaining container would leave something
    // in it.
    bridge.InitIndexWithContacts(&keys, nullptr);
    bridge.InitIndexWithContacts(nullptr, &index);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(index.empty());
}

TEST_F(VkrAddressBookExtendTest, OwnerLookUpIgnoresAStoredChinaPrefix)
{
    store({ { "小明", "王", { { "mobile", "+8613900139000" }, { "work", "(010) 123-4567" } },
              { { "work", "ming@example.com" } }, "远景科技" },
            { "阿芳", "", { { "mobile", "13700137000" } } } });
    bridge.updateAllContacts();
    bridge.allContactEntity();

    struct Case {
        const char* number;
        const char* owner; // nullptr: nobody
    };
    // Numbers are compared whole and without punctuation: "(010) 123-4567" is found as
    // "0101234567", while the partial "139001390" finds nobody.
    const Case cases[] = {
        { "13900139000", "王小明" }, { "0101234567", "王小明" }, { "13700137000", "阿芳" },
        // The prefix is dropped from the stored number, never from the one asked.
        { "+8613900139000", nullptr }, { "139001390", nullptr }, { "", nullptr },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.number);
        const auto owner = bridge.getPropertyForCallHistory(each.number);
        if (!each.owner) {
            EXPECT_EQ(owner, std::nullopt);
            continue;
        }
        ASSERT_TRUE(owner);
        EXPECT_EQ(owner->at("name"), each.owner);
    }

    const Dictionary ming = *bridge.getPropertyForCallHistory("13900139000");
    const auto person = bridge.allContacts();
    // The record is picked by first name, since "王小明" is the family name 王 followed by 小明.
    const auto& record = person[0]->firstName == "小明" ? person[0] : person[1];
    EXPECT_EQ(ming.at("phoneArray"), bridge.phoneProperty(record));
    EXPECT_EQ(ming.at("emailArray"), bridge.emailProperty(record));
    EXPECT_EQ(ming.at("organization"), "远景科技");
    EXPECT_EQ(ming.at("department"), "");
    EXPECT_EQ(ming.at("job"), "");
    // The bridge's own look-up takes stored numbers exactly.
    EXPECT_TRUE(bridge.selectPropertysWith("13900139000").empty());
}

TEST_F(VkrAddressBookExtendTest, ASharedNumberBelongsToTheFirstContactOfTheLatestList)
{
    store({ { "Bob", "", { { "mobile", "13700137000" } } }, { "Ann", "", { { "home", "+8613700137000" } } } });
    bridge.updateAllContacts();
    const ContactEntityList first = bridge.allContactEntity();
    ASSERT_EQ(first.size(), 2u);
    // Both people hold 13700137000 once +86 is dropped, so whoever comes first in the list must be
    // the owner. The name is read from the list because its order isn't fixed here.
    const std::string expected = first.front()->name().value_or("");
    EXPECT_EQ(bridge.getPropertyForCallHistory("13700137000")->at("name"), expected);

    // The look-up follows the list of the latest build, not the one before.
    auto book = platform::AddressBook::createForDevice();
    // Removes the current owner, leaving the number to the other person: if Ann was first, Bob
    // must answer next.
    for (const auto& person : book->copyAllPeople())
        if (person->firstName == expected)
            book->removeRecord(person->recordId);
    ASSERT_TRUE(book->save());
    store({ { "Cleo", "", { { "mobile", "13600136000" } } } });
    bridge.updateAllContacts();
    EXPECT_EQ(bridge.getPropertyForCallHistory("13600136000"), std::nullopt) << "the list is not rebuilt yet";
    bridge.allContactEntity();
    EXPECT_EQ(bridge.getPropertyForCallHistory("13700137000")->at("name"), expected == "Ann" ? "Bob" : "Ann");
    EXPECT_EQ(bridge.getPropertyForCallHistory("13600136000")->at("name"), "Cleo");
}

TEST_F(VkrAddressBookExtendTest, WorkerBuildsWhileTheMainThreadLooksUp)
{
    store({ { "三", "张", { { "mobile", "+8613900139000" } } },
            { "四", "李", { { "mobile", "13700137000" } } },
            { "Ann", "", { { "mobile", "555" } } } });
    bridge.updateAllContacts();
    // The list must exist before the worker starts, or the first look-ups could find nobody and
    // count as wrong.
    bridge.allContactEntity();

    constexpr int kRounds = 25;
    std::atomic<bool> done { false };
    std::atomic<int> wrongIndexes { 0 };
    std::thread worker([&] {
        for (int round = 0; round < kRounds; ++round) {
            bridge.updateAllContacts();
            bridge.allContactEntity();
            std::vector<std::string> keys;
            Index index;
            bridge.InitIndexWithContacts(&keys, &index);
            // The keys are compared first and each size before its element, so [0] is never read
            // from an empty group.
            const bool right = keys == std::vector<std::string> { "A", "L", "Z" } && index["Z"].size() == 1
                && index["Z"][0]->name() == "张三" && index["L"].size() == 1 && index["A"].size() == 1;
            if (!right)
                ++wrongIndexes;
        }
        done = true;
    });

    int lookUps = 0;
    int wrongLookUps = 0;
    // The plain first letter of "7号" is "7"; only the index gathers such names under "#".
    const std::pair<const char*, const char*> names[] = { { "王五", "W" }, { "赵六", "Z" }, { "7号", "7" } };
    // The second condition forces at least one look-up even if the worker finishes before this
    // loop begins.
    while (!done.load() || lookUps == 0) {
        const auto owner = bridge.getPropertyForCallHistory("13900139000");
        // 张三 is in the book throughout, so a look-up in the middle of a rebuild must still find
        // him.
        if (!owner || owner->at("name") != "张三")
            ++wrongLookUps;
        const auto& [name, letter] = names[lookUps % 3];
        if (Utility::getPinyinFirstLetter(name) != letter)
            ++wrongLookUps;
        ++lookUps;
    }
    // The worker uses this function's locals by reference, so it must end before they go and
    // before its count is read.
    worker.join();

    EXPECT_EQ(wrongIndexes.load(), 0);
    EXPECT_EQ(wrongLookUps, 0);
    EXPECT_GT(lookUps, 0);
}

} // namespace
