#include "app/application/DemoSeed.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DemoSeedTest : public testing::Test {
protected:
    void SetUp() override { platform::AddressBook::resetProcessState(); }
    void TearDown() override { platform::AddressBook::resetProcessState(); }

    static std::vector<platform::AddressBookRecord> book()
    {
        return platform::AddressBook::createForDevice()->copyAllPeople();
    }

    void write(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(platform::Files::writeAtomically(m_seed.file(name), text));
    }

    test::TempDir m_seed;
};

TEST_F(DemoSeedTest, TheBundledBookGoesIntoAFreshRoot)
{
    DemoSeed seed;
    std::string error;
    ASSERT_TRUE(seed.read(std::string(CORVELA_SOURCE_DIR) + "/app/run/seed", &error)) << error;
    ASSERT_TRUE(DemoSeed::isFreshRoot());
    ASSERT_TRUE(seed.apply(&error)) << error;

    const auto people = book();
    EXPECT_EQ(people.size(), seed.people().size());
    const auto has = [&](auto predicate) { return std::any_of(people.begin(), people.end(), predicate); };
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) {
        return person->lastName == "李" && person->firstName == "四" && !person->phones.empty()
            && person->phones[0].value == "13900139000";
    }));
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) {
        return !person->phones.empty() && person->phones[0].value.starts_with("+86");
    }));
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) { return person->phones.size() == 2; }));
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) {
        return person->firstName && !person->firstName->empty() && static_cast<unsigned char>((*person->firstName)[0]) < 0x80;
    }));
    EXPECT_FALSE(DemoSeed::isFreshRoot());
}

TEST_F(DemoSeedTest, ARootInUseIsNotFresh)
{
    EXPECT_TRUE(DemoSeed::isFreshRoot());
    ASSERT_TRUE(platform::Files::writeAtomically(platform::DeviceRoot::documentsDirectory() + "/ravo.log", "x"));
    EXPECT_FALSE(DemoSeed::isFreshRoot());
}

TEST_F(DemoSeedTest, ABrokenOrUnknownFileIsNamedAndNothingIsTaken)
{
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        { "address-book.json", R"({"people": [)", "not valid JSON" },
        { "address-book.json", R"({"people": []} extra)", "not valid JSON" },
        { "address-book.json", "// note\n{\"people\": []}", "not valid JSON" },
        { "address-book.json", R"({"people": [{"firstName": 5}]})", "person 0" },
        { "address-book.json", R"({"people": [{"phones": [{"label": "mobile"}]}]})", "person 0" },
        { "address-book.json", R"([])", "\"people\"" },
        { "photos.json", "{}", "no loader" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + " " + each.text);
        test::TempDir folder;
        ASSERT_TRUE(platform::Files::writeAtomically(folder.file(each.name), each.text));
        if (std::string(each.name) != "address-book.json") {
            ASSERT_TRUE(platform::Files::writeAtomically(folder.file("address-book.json"), R"({"people": [{}]})"));
        }
        DemoSeed seed;
        std::string error;
        EXPECT_FALSE(seed.read(folder.path(), &error));
        EXPECT_NE(error.find(folder.file(each.name)), std::string::npos) << error;
        EXPECT_NE(error.find(each.reason), std::string::npos) << error;
        EXPECT_TRUE(seed.people().empty());
    }

    DemoSeed seed;
    std::string error;
    EXPECT_FALSE(seed.read(m_seed.file("missing"), &error));
    EXPECT_NE(error.find(m_seed.file("missing")), std::string::npos) << error;
}

TEST_F(DemoSeedTest, LabelsAndHiddenFilesAreOptional)
{
    write("address-book.json", R"({"people": [{"firstName": "甲", "phones": [{"value": "1"}, {"label": "work", "value": "2"}]}]})");
    write(".hidden", "not json");
    DemoSeed seed;
    std::string error;
    ASSERT_TRUE(seed.read(m_seed.path(), &error)) << error;
    ASSERT_TRUE(seed.apply(&error)) << error;
    ASSERT_EQ(book().size(), 1u);
    EXPECT_EQ(book()[0]->phones,
              (platform::AddressBookMultiValue { { std::nullopt, "1" }, { platform::AddressBookLabel::kWork, "2" } }));
}

} // namespace
