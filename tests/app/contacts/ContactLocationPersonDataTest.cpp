/*
 * Loads device contacts through the address book bridge and checks the ContactLocationPersonData
 * made from them. One person has names, numbers and a mail, one has blanks and "(null)" texts, and
 * one has an empty first number, so the fallbacks for missing data show beside the plain case.
 */
#include "app/contacts/ContactLocationPersonData.h"

#include "tests/app/contacts/AddressBookFixture.h"

namespace {

using platform::Dictionary;

class ContactLocationPersonDataTest : public contactstest::AddressBookFixture {
protected:
    // The person with this first name, as the bridge loaded it.
    VkrAddressBook::Record loaded(const std::string& first)
    {
        for (const auto& person : bridge.allContacts()) {
            if (person->firstName == first)
                return person;
        }
        // Null when the bridge loaded nobody of that first name.
        return nullptr;
    }

    VkrAddressBook bridge;
};

TEST_F(ContactLocationPersonDataTest, ReadsTheContactThroughTheBridge)
{
    store({ { "小明", "王", { { "mobile", "138-0013-8000" }, { "work", "010 1234" } },
              { { "work", "ming@example.com" } }, "远景科技" },
            { "空白", "(null)", {}, {}, "(null)" },
            { "无号", "", { { "mobile", "" }, { "work", "010 1234" } } } });
    bridge.updateAllContacts();

    const auto ming = ContactLocationPersonData::initLocationPersonDataWithPhoneKey(loaded("小明"), bridge);
    // The id is the first phone number without its dashes.
    EXPECT_EQ(ming->contact_id(), "13800138000");
    EXPECT_EQ(ming->firstName(), "小明");
    EXPECT_EQ(ming->lastName(), "王");
    EXPECT_EQ(ming->middleName(), "");
    EXPECT_EQ(ming->organization(), "远景科技");
    EXPECT_EQ(ming->department(), "");
    EXPECT_EQ(ming->station(), "");
    EXPECT_EQ(ming->place(), "");
    EXPECT_EQ(ming->type(), 3);
    ASSERT_TRUE(ming->phones());
    EXPECT_EQ(*ming->phones(), bridge.phoneProperty(loaded("小明")));
    ASSERT_TRUE(ming->mails());
    EXPECT_EQ(*ming->mails(), (platform::Array { Dictionary { { "emailLabel", platform::AddressBook::localizedLabel("work") },
                                                            { "emailContent", "ming@example.com" } } }));

    // The text "(null)" is read as no value and becomes ""; without numbers the phone list is
    // present but empty.
    const auto blank = ContactLocationPersonData::initLocationPersonDataWithPhoneKey(loaded("空白"), bridge);
    EXPECT_EQ(blank->organization(), "");
    EXPECT_EQ(blank->lastName(), "");
    EXPECT_EQ(blank->contact_id(), "");
    ASSERT_TRUE(blank->phones());
    EXPECT_TRUE(blank->phones()->empty());

    const auto nullNumber = ContactLocationPersonData::initLocationPersonDataWithPhoneKey(loaded("无号"), bridge);
    // The first number is empty, and the second one does not step in, so the id stays empty.
    EXPECT_EQ(nullNumber->contact_id(), "");
}

} // namespace
