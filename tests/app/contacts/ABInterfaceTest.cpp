/*
 * Writes people into the device's address book and checks what ABInterface reads back from it and
 * inserts into it. The reading tests follow one path: save records, construct an ABInterface, take
 * allContacts(), then hand a person from that list to the static readers. Multi-value properties
 * take two steps, first the list of values and then an index into it. Access status is shared
 * process state, so the tests that need a refusal change it midway, after the data is in place.
 */
#include "app/contacts/ABInterface.h"

#include "platform/graphics/Image.h"
#include "tests/app/contacts/AddressBookFixture.h"

namespace {

using platform::AddressBook;
using platform::AddressBookAuthorization;

class ABInterfaceTest : public contactstest::AddressBookFixture {
protected:
    void SetUp() override
    {
        // The base must run first: it resets the address book's process state, which would wipe
        // out an authorization set before it.
        AddressBookFixture::SetUp();
        AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    }
};

// The reader is constructed between two saves, so it has to answer with the two people present at
// that moment and not with the third.
TEST_F(ABInterfaceTest, ReadsThePeopleAsTheyWereWhenMade)
{
    // The second phone carries no label and Lily has an empty last name and no phones. These feed
    // the checks that a missing label and an empty last name come back as nullopt, and missing
    // phones as an empty list.
    store({ { "小明", "王", { { "mobile", "13800138000" }, { std::nullopt, "010-1234" } } },
            { "Lily", "", {} } });
    const ABInterface reader;
    store({ { "后来", "", {} } });

    const auto people = reader.allContacts();
    // Fatal on purpose, since the lines below index people[0] and people[1].
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(ABInterface::personName(people[0]), "小明");
    EXPECT_EQ(ABInterface::lastName(people[0]), "王");
    EXPECT_EQ(ABInterface::lastName(people[1]), std::nullopt);
    const auto phones = ABInterface::phone(people[0]);
    EXPECT_EQ(ABInterface::personPhone(phones, 0), "13800138000");
    EXPECT_EQ(ABInterface::personPhone(phones, 1), "010-1234");
    // Index 2 is one past the two phones stored, and the answer is nullopt rather than a read out
    // of range.
    EXPECT_EQ(ABInterface::personPhone(phones, 2), std::nullopt);
    // Compared through localizedLabel(), because the reader returns the label in its localized
    // form and not the stored key.
    EXPECT_EQ(ABInterface::personPhoneLabel(phones, 0), AddressBook::localizedLabel("mobile"));
    EXPECT_EQ(ABInterface::personPhoneLabel(phones, 1), std::nullopt);
    EXPECT_TRUE(ABInterface::phone(people[1]).empty());
    // A new reader counts 2 + 1 = 3, which shows that the later save did reach the book and that
    // the first reader's 2 comes from its age.
    EXPECT_EQ(ABInterface().allContacts().size(), 3u);
}

TEST_F(ABInterfaceTest, NothingIsReadWithoutAccess)
{
    // Saved before access is denied, so the book does hold a person and the empty answer can come
    // only from the status.
    store({ { "小明", "", {} } });
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    EXPECT_TRUE(ABInterface().allContacts().empty());
}

// Text and dates get distinct values, such as 100, 200 and 300 for the three dates, so a reader
// that returned a neighbouring property would fail here.
TEST_F(ABInterfaceTest, EveryReaderHandsOutItsProperty)
{
    platform::AddressBookPerson full;
    full.firstName = "First";
    full.middleName = "Middle";
    full.prefix = "Dr.";
    full.suffix = "Jr.";
    full.nickname = "Nick";
    full.firstNamePhonetic = "fa";
    full.lastNamePhonetic = "la";
    full.middleNamePhonetic = "ma";
    full.organization = "Org";
    full.jobTitle = "Job";
    full.department = "Dept";
    full.note = "Note";
    full.birthday = 100;
    full.creationDate = 200;
    full.modificationDate = 300;
    full.kind = platform::AddressBookPerson::OrganizationKind;
    full.emails = { { "work", "a@example.com" } };
    full.addresses = { { "home", "北京" } };
    full.dates = { { "anniversary", "2001-01-01" } };
    full.instantMessages = { { "qq", "12345" } };
    full.urls = { { "homepage", "https://example.com" } };
    full.imageData = "not a picture";
    // Written through a device handle because store() is used for names and phones, while this
    // record fills many more properties.
    auto book = AddressBook::createForDevice();
    book->addRecord(full);
    ASSERT_TRUE(book->save());

    // The person is copied out of the list, so it stays usable after the temporary ABInterface and
    // its list are gone.
    const auto person = ABInterface().allContacts().at(0);
    EXPECT_EQ(ABInterface::middleName(person), "Middle");
    EXPECT_EQ(ABInterface::prefix(person), "Dr.");
    EXPECT_EQ(ABInterface::suffix(person), "Jr.");
    EXPECT_EQ(ABInterface::nickName(person), "Nick");
    EXPECT_EQ(ABInterface::firstNamePhonetic(person), "fa");
    EXPECT_EQ(ABInterface::lastNamePhonetic(person), "la");
    EXPECT_EQ(ABInterface::middleNamePhonetic(person), "ma");
    EXPECT_EQ(ABInterface::organization(person), "Org");
    EXPECT_EQ(ABInterface::jobtitle(person), "Job");
    EXPECT_EQ(ABInterface::department(person), "Dept");
    EXPECT_EQ(ABInterface::note(person), "Note");
    EXPECT_EQ(ABInterface::birthday(person), 100);
    // firstKnow() is the creation date and lastKnow() the modification date.
    EXPECT_EQ(ABInterface::firstKnow(person), 200);
    EXPECT_EQ(ABInterface::lastKnow(person), 300);
    EXPECT_EQ(ABInterface::recordType(person), platform::AddressBookPerson::OrganizationKind);
    EXPECT_EQ(ABInterface::emailContent(ABInterface::emails(person), 0), "a@example.com");
    EXPECT_EQ(ABInterface::emailLabel(ABInterface::emails(person), 0), AddressBook::localizedLabel("work"));
    EXPECT_EQ(ABInterface::personAddress(ABInterface::address(person), 0), "北京");
    // Address labels, like the instant message labels below, are expected exactly as stored, while
    // email, date and URL labels are expected localized.
    EXPECT_EQ(ABInterface::addressLabel(ABInterface::address(person), 0), "home");
    EXPECT_EQ(ABInterface::datesContent(ABInterface::dates(person), 0), "2001-01-01");
    EXPECT_EQ(ABInterface::datesLabel(ABInterface::dates(person), 0), AddressBook::localizedLabel("anniversary"));
    EXPECT_EQ(ABInterface::instantMessageContent(ABInterface::instantMessage(person), 0), "12345");
    EXPECT_EQ(ABInterface::instantMessageLabel(ABInterface::instantMessage(person), 0), "qq");
    EXPECT_EQ(ABInterface::urlContent(ABInterface::url(person), 0), "https://example.com");
    EXPECT_EQ(ABInterface::urlLabel(ABInterface::url(person), 0), AddressBook::localizedLabel("homepage"));
    // Bytes that are no picture give none.
    EXPECT_EQ(ABInterface::image(person), nullptr);
    // A null person is accepted and has no name.
    EXPECT_EQ(ABInterface::personName(nullptr), std::nullopt);
}

TEST_F(ABInterfaceTest, APictureIsDecodedFromItsBytes)
{
    // Width and height differ, 3 by 2, so that swapped dimensions would be noticed.
    const auto png = gfx::Image::filled(gfx::Color(1, 0, 0, 1), { 3, 2 })->pngData();
    platform::AddressBookPerson person;
    person.firstName = "有图";
    // Built from the iterator range because PNG data contains zero bytes, at which a C-string
    // constructor would stop.
    person.imageData = std::string(png.begin(), png.end());
    auto book = AddressBook::createForDevice();
    book->addRecord(person);
    ASSERT_TRUE(book->save());

    const auto picture = ABInterface::image(ABInterface().allContacts().at(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size().width, 3);
    EXPECT_EQ(picture->size().height, 2);
}

TEST_F(ABInterfaceTest, TheInsertStoresOneMobileNumber)
{
    EXPECT_TRUE(ABInterface::insertContactToAddressBookWithNamePhone("新同事", "13500135000"));
    // Reads through a device handle, independently of the class that did the insert.
    const auto people = stored();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0]->firstName, "新同事");
    // Comparing the whole multi-value also rules out extra numbers or a different label.
    EXPECT_EQ(people[0]->phones,
              (platform::AddressBookMultiValue { { platform::AddressBookLabel::kMobile, "13500135000" } }));

    // Refused access stores nothing and says so.
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    EXPECT_FALSE(ABInterface::insertContactToAddressBookWithNamePhone("被拒", "1"));
    // The count stays at the one person inserted above, so the refused call added nothing.
    EXPECT_EQ(stored().size(), 1u);
}

} // namespace
