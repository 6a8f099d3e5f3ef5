/*
 * Tests the address book, whose handles read and write people kept in an SQLite file under the
 * device root. Additions and removals stay with a handle until save, after which other handles see
 * them, on whatever thread they are used. Access depends on process-wide state, namely the
 * authorization status, the prepared answer and the system version, so that state is set before a
 * handle is used. One test also edits the file directly to check that reading does not rely on row
 * order.
 */
#include "platform/device/AddressBook.h"

#include "platform/core/DeviceRoot.h"
#include "platform/device/DeviceFacts.h"
#include "platform/core/Semaphore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <thread>

using platform::AddressBook;
using platform::AddressBookAuthorization;
using platform::DeviceFacts;
using platform::AddressBookPerson;
using platform::AddressBookRecord;

namespace {

// Resets the process-wide state on both sides of a test, so that a status or answer set in one
// does not reach the next. Authorization is granted after the reset; a test that needs another
// status sets it itself.
class AddressBookTest : public testing::Test {
protected:
    void SetUp() override
    {
        AddressBook::resetProcessState();
        AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    }
    void TearDown() override { AddressBook::resetProcessState(); }

    static AddressBookPerson person(std::string first, std::string phone = {})
    {
        AddressBookPerson made;
        made.firstName = std::move(first);
        // Without a phone the list stays empty, instead of gaining an entry with an empty number.
        if (!phone.empty())
            made.phones.push_back({ platform::AddressBookLabel::kMobile, std::move(phone) });
        return made;
    }

    static std::vector<std::string> firstNames(const std::vector<AddressBookRecord>& people)
    {
        std::vector<std::string> names;
        // The marker keeps a missing first name apart from an empty one, which the sorting test
        // relies on.
        for (const AddressBookRecord& each : people)
            names.push_back(each->firstName.value_or("<none>"));
        return names;
    }

    // Gives 0 when the path cannot be read, which matches none of the modes expected here. The
    // mask keeps the set-id and sticky bits too, so an unexpected one also fails the comparison.
    static mode_t modeOf(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    // Asks for access and returns the answer with whether it came on the
    // asking thread.
    static std::pair<bool, bool> ask(AddressBook& book)
    {
        platform::Semaphore answered;
        bool granted = false;
        std::thread::id answeredOn;
        // The callback writes to locals of this function, so the wait below must not end before it
        // is done. Signalling last puts both writes ahead of the reads.
        book.requestAccess([&](bool yes, const platform::AddressBookError*) {
            granted = yes;
            answeredOn = std::this_thread::get_id();
            answered.signal();
        });
        answered.wait();
        return { granted, answeredOn == std::this_thread::get_id() };
    }
};

TEST_F(AddressBookTest, SavedPeopleOutliveHandlesThreadsAndTheProcessState)
{
    {
        auto writer = AddressBook::create();
        ASSERT_TRUE(writer);
        writer->addRecord(person("小明", "13800138000"));
        ASSERT_TRUE(writer->save());
        // Added after the save and dropped with the handle, so this person must not turn up in the
        // reads below.
        writer->addRecord(person("未保存"));
    }
    EXPECT_EQ(modeOf(AddressBook::pathForCurrentRoot()), 0600u);
    EXPECT_EQ(modeOf(platform::DeviceRoot::libraryDirectory() + "/AddressBook"), 0700u);

    // Runs the read on a thread of its own and joins it before returning the names, which shows
    // that a handle can be made and used away from the thread that saved.
    const auto readOn = [](auto read) {
        std::vector<std::string> names;
        std::thread([&] { names = read(); }).join();
        return names;
    };
    EXPECT_EQ(readOn([&] { return firstNames(AddressBook::create()->copyAllPeople()); }),
              std::vector<std::string> { "小明" });

    // Plays the part of a restarted process: the person read next has to come from what was saved.
    AddressBook::resetProcessState();
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    auto reader = AddressBook::create();
    const std::vector<AddressBookRecord> people = reader->copyAllPeople();
    ASSERT_EQ(firstNames(people), std::vector<std::string> { "小明" });
    EXPECT_EQ(reader->personCount(), 1);
    ASSERT_TRUE(reader->personWithRecordId(people[0]->recordId));
    EXPECT_EQ(reader->personWithRecordId(people[0]->recordId)->phones, people[0]->phones);
    // Only one person was saved, so the next id belongs to nobody.
    EXPECT_FALSE(reader->personWithRecordId(people[0]->recordId + 1));

    // A record stays whole after its handle is gone.
    reader.reset();
    EXPECT_EQ(people[0]->phones.at(0).value, "13800138000");
}

TEST_F(AddressBookTest, AMissingFileIsAnEmptyBook)
{
    // Makes sure that the file really is absent, since otherwise the test would prove nothing
    // about a missing one.
    ASSERT_NE(::access(AddressBook::pathForCurrentRoot().c_str(), F_OK), 0);
    auto book = AddressBook::create();
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->copyAllPeople().empty());
    EXPECT_EQ(book->personCount(), 0);
    EXPECT_FALSE(book->hasUnsavedChanges());
}

TEST_F(AddressBookTest, EveryPropertyAndEntryComesBackAsStored)
{
    AddressBookPerson full;
    // Walks the enum by number, which relies on its values running without gaps from 0 to Note. A
    // property placed after Note would not be covered.
    for (int property = 0; property <= static_cast<int>(platform::AddressBookProperty::Note); ++property)
        full.value(static_cast<platform::AddressBookProperty>(property)) = "text " + std::to_string(property);
    // Cleared after the fill, so that a missing value has to come back as missing and not as empty
    // text.
    full.lastName.reset();
    full.birthday = 631152000;
    full.creationDate = 1600000000;
    full.modificationDate = 1600000100;
    full.kind = AddressBookPerson::OrganizationKind;
    // The length is given because the bytes include a zero; built from the literal alone, the
    // string would end there and lose the last two bytes.
    full.imageData = std::string("\x89PNG\0\x01", 6);
    // Mixes a label with no number and a number with no label, as the two must be stored
    // independently.
    full.phones = { { "main", "(010) 123-4567" }, { std::nullopt, "555" }, { "mobile", "" } };
    full.emails = { { "work", "a@example.com" }, { std::nullopt, "b@example.com" } };
    full.addresses = { { "home", "北京市" } };
    full.dates = { { "anniversary", "2001-01-01" } };
    full.instantMessages = { { "work", "qq:1" } };
    full.urls = { { "homepage", "https://example.com" } };

    auto writer = AddressBook::create();
    writer->addRecord(full);
    ASSERT_TRUE(writer->save());
    const AddressBookRecord read = AddressBook::create()->copyAllPeople().at(0);

    // The test never sets an id, so a positive one must have been given by the book.
    EXPECT_GT(read->recordId, 0);
    for (int property = 0; property <= static_cast<int>(platform::AddressBookProperty::Note); ++property) {
        const auto which = static_cast<platform::AddressBookProperty>(property);
        EXPECT_EQ(read->value(which), full.value(which)) << property;
    }
    EXPECT_EQ(read->birthday, full.birthday);
    EXPECT_EQ(read->creationDate, full.creationDate);
    // Dates set by the caller have to survive the save and not be replaced by the time of saving.
    EXPECT_EQ(read->modificationDate, full.modificationDate);
    EXPECT_EQ(read->kind, full.kind);
    EXPECT_EQ(read->imageData, full.imageData);
    EXPECT_EQ(read->phones, full.phones);
    EXPECT_EQ(read->emails, full.emails);
    EXPECT_EQ(read->addresses, full.addresses);
    EXPECT_EQ(read->dates, full.dates);
    EXPECT_EQ(read->instantMessages, full.instantMessages);
    EXPECT_EQ(read->urls, full.urls);
}

// The file may hold entries in any row order (another writer, an older
// file); each person still gets only its own values, in position order.
TEST_F(AddressBookTest, EntriesComeBackByPersonAndPositionWhateverTheirRowOrder)
{
    auto book = AddressBook::create();
    AddressBookPerson first = person("甲", "1");
    first.phones.push_back({ "work", "2" });
    first.emails = { { "home", "a@x" }, { "work", "b@x" } };
    AddressBookPerson second = person("乙", "3");
    second.phones.push_back({ "home", "4" });
    book->addRecord(first);
    book->addRecord(second);
    ASSERT_TRUE(book->save());

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(AddressBook::pathForCurrentRoot().c_str(), &db), SQLITE_OK);
    // Copies the entries aside and inserts them again from last to first, which reverses their row
    // order. The temporary table belongs to this connection and vanishes when it closes.
    const char* reverse = "CREATE TEMP TABLE copied AS SELECT * FROM entries;"
                          "DELETE FROM entries;"
                          "INSERT INTO entries SELECT * FROM copied ORDER BY rowid DESC;";
    // The result is kept and checked only after closing, because a failing ASSERT returns at once
    // and would leave the database open.
    const int written = sqlite3_exec(db, reverse, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(written, SQLITE_OK);

    const auto people = AddressBook::create()->copyAllPeople();
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0]->phones, first.phones);
    EXPECT_EQ(people[0]->emails, first.emails);
    EXPECT_EQ(people[1]->phones, second.phones);
    // The first person has two emails and the second none, so an entry given to the wrong person
    // would show here.
    EXPECT_TRUE(people[1]->emails.empty());
    // Looking up one person has to sort and assign the entries just as reading the whole book
    // does.
    const AddressBookRecord alone = AddressBook::create()->personWithRecordId(people[1]->recordId);
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->phones, second.phones);
}

TEST_F(AddressBookTest, DefaultSourceIsSortedByFirstNameRemovalsWaitForSave)
{
    auto book = AddressBook::create();
    // Byte order would put Bob first and then 张三, 王五, 阿明. The expected order has empty and missing
    // names in front, then the Chinese names by their pinyin (a, wang, zhang), then Latin ones.
    for (const char* name : { "张三", "Bob", "阿明", "王五", "" })
        book->addRecord(person(name));
    AddressBookPerson nameless;
    book->addRecord(nameless);
    ASSERT_TRUE(book->save());
    EXPECT_EQ(firstNames(book->copyPeopleOfDefaultSourceByFirstName()),
              (std::vector<std::string> { "", "<none>", "阿明", "王五", "张三", "Bob" }));

    const std::int32_t bob = book->copyPeopleOfDefaultSourceByFirstName().at(5)->recordId;
    book->removeRecord(bob);
    EXPECT_TRUE(book->hasUnsavedChanges());
    // The removal is still pending in the first handle, so a new handle reading the file must find
    // Bob until the save.
    EXPECT_TRUE(AddressBook::create()->personWithRecordId(bob));
    ASSERT_TRUE(book->save());
    EXPECT_FALSE(AddressBook::create()->personWithRecordId(bob));
    EXPECT_EQ(AddressBook::create()->personCount(), 5);
}

TEST_F(AddressBookTest, AccessFollowsStatusAnswerAndSystemVersion)
{
    {
        auto seeded = AddressBook::createForDevice();
        // With one person stored beforehand, an empty result in the cases below means that reading
        // was refused, not that the book had nothing in it.
        seeded->addRecord(person("甲"));
        ASSERT_TRUE(seeded->save());
    }
    // Holds the system version, the status before the request and the answer prepared for it,
    // followed by what is expected: the result of the request, the status afterwards, and whether
    // the book can be read and saved.
    struct Case {
        const char* version;
        AddressBookAuthorization status;
        bool answer;
        bool granted;
        AddressBookAuthorization after;
        bool readable;
    };
    // The prepared answer counts only while the status is NotDetermined, where it also settles the
    // status. In the other rows it is set to the opposite of the outcome. On 5.1 a denied status
    // still refuses the request, yet reading and saving work.
    const Case cases[] = {
        { "6.0", AddressBookAuthorization::NotDetermined, true, true, AddressBookAuthorization::Authorized, true },
        { "6.0", AddressBookAuthorization::NotDetermined, false, false, AddressBookAuthorization::Denied, false },
        { "7.1", AddressBookAuthorization::Denied, true, false, AddressBookAuthorization::Denied, false },
        { "10.0", AddressBookAuthorization::Restricted, true, false, AddressBookAuthorization::Restricted, false },
        { "6.1", AddressBookAuthorization::Authorized, false, true, AddressBookAuthorization::Authorized, true },
        { "5.1", AddressBookAuthorization::Denied, true, false, AddressBookAuthorization::Denied, true },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.version) + " status " + std::to_string(static_cast<int>(each.status)));
        DeviceFacts::setSystemVersion(each.version);
        AddressBook::setAuthorizationStatus(each.status);
        AddressBook::setAccessAnswer(each.answer);
        auto book = AddressBook::create();
        const auto [granted, onCaller] = ask(*book);
        EXPECT_EQ(granted, each.granted);
        // The answer has to arrive on another thread whatever the status, even when it is known
        // beforehand.
        EXPECT_FALSE(onCaller);
        EXPECT_EQ(AddressBook::authorizationStatus(), each.after);
        EXPECT_EQ(book->copyAllPeople().empty(), !each.readable);
        // Saving must follow the same rule as reading. People added by the readable cases remain
        // for later ones, which does no harm because only emptiness is compared.
        book->addRecord(person("乙"));
        EXPECT_EQ(book->save(), each.readable);
    }
}

TEST_F(AddressBookTest, LabelsAreLocalizedFromTheBundle)
{
    EXPECT_EQ(AddressBook::localizedLabel(platform::AddressBookLabel::kMobile), "手机");
    EXPECT_EQ(AddressBook::localizedLabel(platform::AddressBookLabel::kWork), "工作");
    // A label that is not one of the known constants comes back unchanged, so labels typed by a
    // user stay readable.
    EXPECT_EQ(AddressBook::localizedLabel("家里的座机"), "家里的座机");
}

TEST_F(AddressBookTest, HandlesOnSeveralThreadsAddWithoutLosingPeople)
{
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 4; ++thread) {
        writers.emplace_back([thread] {
            // Each thread has its own handle on the same file. A save must add its pending people
            // to what the file holds by then; writing back an earlier view would drop those saved
            // by other threads.
            auto book = AddressBook::create();
            for (int i = 0; i < 10; ++i) {
                book->addRecord(person("p" + std::to_string(thread) + "-" + std::to_string(i)));
                book->save();
                // Mixes reads in with the other threads' saves; the result is not needed.
                book->copyAllPeople();
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    // Four threads with ten people each make 40, and a save that failed or overwrote another would
    // lower the count.
    EXPECT_EQ(AddressBook::create()->personCount(), 40);
}

} // namespace
