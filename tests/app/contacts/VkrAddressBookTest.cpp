/*
 * Checks the address-book bridge against a device book that the tests fill themselves, with access
 * status, access answer and system version set through process-wide setters. A reload asks for
 * access and reads the people; additions made afterwards wait in the bridge until a save, or the
 * next reload, writes them. The tests compare two sides of the same data: what the bridge lists,
 * and what the fixture reads back from storage. Order matters: an addition is refused before a
 * first reload that got access. Some tests run reloads, additions or the creation of the shared
 * bridge on competing threads.
 */
#include "app/contacts/VkrAddressBook.h"

#include "platform/device/DeviceFacts.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/contacts/AddressBookFixture.h"

#include <latch>
#include <thread>

namespace {

using platform::AddressBook;
using platform::AddressBookAuthorization;
using platform::DeviceFacts;
using platform::Dictionary;
using platform::Value;

class VkrAddressBookTest : public contactstest::AddressBookFixture {
protected:
    // Keeps one entry per record in list order, so whole lists can be compared; a record without a
    // first name gives an empty string and is not skipped.
    static std::vector<std::string> firstNames(const std::vector<VkrAddressBook::Record>& people)
    {
        std::vector<std::string> names;
        for (const auto& person : people)
            names.push_back(person->firstName.value_or(""));
        return names;
    }

    // Reads through the fixture's stored() and not through the bridge, so it shows what has been
    // saved and not what still waits.
    static std::vector<std::string> storedFirstNames()
    {
        return firstNames(stored());
    }

    // Three people stored out of first-name order.
    static void storeThree()
    {
        // 小明 carries the awkward entries: punctuated numbers, and a phone and a mail without a
        // label. Sorted by first name he comes second, so other tests reach him at index 1; a
        // change to the names here can move that index.
        store({ { "张三", "", { { "mobile", "13700137000" } } },
                { "小明", "王", { { "main", "(010) 123-4567" }, { std::nullopt, "555 1234" } },
                  { { "work", "ming@example.com" }, { std::nullopt, "nolabel@example.com" } }, "远景科技" },
                { "阿芳", "", { { "mobile", "+8613900139000" } } } });
    }

    // Built anew for each test, so it starts with no people read and refuses additions until a
    // test reloads it.
    VkrAddressBook bridge;
};

TEST_F(VkrAddressBookTest, ReloadLoadsPeopleOnlyWithAccess)
{
    struct Case {
        const char* version;
        AddressBookAuthorization status;
        // Counts only where the user is really asked: the second row lists people although this is
        // false, the fourth lists none although it is true.
        bool answer;
        bool hasRequest;
        // Expected names after the reload. An empty list also means that the number lookup finds
        // nobody and that an addition is refused.
        std::vector<std::string> people;
        bool handle;
        AddressBookAuthorization statusAfter;
    };
    const std::vector<std::string> sorted { "阿芳", "小明", "张三" };
    const Case cases[] = {
        { "6.0", AddressBookAuthorization::NotDetermined, true, true, sorted, true, AddressBookAuthorization::Authorized },
        { "8.1", AddressBookAuthorization::Authorized, false, true, sorted, true, AddressBookAuthorization::Authorized },
        { "6.0", AddressBookAuthorization::NotDetermined, false, true, {}, true, AddressBookAuthorization::Denied },
        { "7.0", AddressBookAuthorization::Denied, true, true, {}, true, AddressBookAuthorization::Denied },
        // Before 6.0 nobody is asked: the status stays as it was.
        { "5.1", AddressBookAuthorization::NotDetermined, false, true, sorted, true,
          AddressBookAuthorization::NotDetermined },
        { "6.0", AddressBookAuthorization::NotDetermined, true, false, {}, false,
          AddressBookAuthorization::NotDetermined },
    };
    storeThree();
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.version) + " status " + std::to_string(static_cast<int>(each.status))
                     + (each.hasRequest ? "" : " without request"));
        // The reset comes before the setters so that it cannot undo what they set for this row.
        // The stored people outlive it, since later rows still expect them.
        AddressBook::resetProcessState();
        DeviceFacts::setSystemVersion(each.version);
        AddressBook::setAuthorizationStatus(each.status);
        AddressBook::setAccessAnswer(each.answer);
        AddressBook::setHasAccessRequest(each.hasRequest);
        // A new bridge per row, so no list or waiting addition carries over. 新人 is added below but
        // not saved, which is why the 5.1 row still expects exactly three people.
        VkrAddressBook fresh;

        fresh.updateAllContacts();
        EXPECT_FALSE(fresh.isAsynchronAddressBook());
        EXPECT_TRUE(fresh.needsUpdateContactEntityArray());
        EXPECT_EQ(firstNames(fresh.allContacts()), each.people);
        EXPECT_EQ(fresh.selectPropertysWith("13700137000").empty(), each.people.empty());
        // Being asked turns NotDetermined into Authorized or Denied according to the answer, as
        // the first and third rows show; the other rows keep the status they began with.
        EXPECT_EQ(AddressBook::authorizationStatus(), each.statusAfter);
        // Only a book the reload could read takes additions: without access
        // its save would drop them.
        EXPECT_EQ(fresh.addressBookSaveWithName("新人", "", "", {}, {}), each.handle && !each.people.empty());
        // The reload never asks the user anything on screen.
        EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    }
}

TEST_F(VkrAddressBookTest, AReloadOnTheMainThreadReturnsOnceAnsweredElsewhere)
{
    storeThree();
    // Nothing is read before the first reload.
    EXPECT_TRUE(bridge.allContacts().empty());
    EXPECT_FALSE(bridge.addressBookSaveWithName("早到", "", "", {}, {}));

    // The list is read straight after this call with no wait in between, so the call may return
    // only once the answer has come and the people are loaded.
    bridge.updateAllContacts();
    EXPECT_EQ(firstNames(bridge.allContacts()), (std::vector<std::string> { "阿芳", "小明", "张三" }));
    EXPECT_NE(console().find("BLOCK CALLED 1"), std::string::npos);
}

TEST_F(VkrAddressBookTest, RecordsReadBeforeAReloadStayWhole)
{
    storeThree();
    bridge.updateAllContacts();
    // This copy must keep its records usable while the reloads below replace the bridge's own
    // list.
    const std::vector<VkrAddressBook::Record> before = bridge.allContacts();
    store({ { "后来", "", { { "mobile", "1" } } } });
    bridge.updateAllContacts();
    bridge.updateAllContacts();

    EXPECT_EQ(firstNames(before), (std::vector<std::string> { "阿芳", "小明", "张三" }));
    EXPECT_EQ(bridge.phoneProperty(before[1]).size(), 2u);
    // store() adds to the book and does not replace it: the first three people and 后来 make four.
    EXPECT_EQ(bridge.allContacts().size(), 4u);
}

TEST_F(VkrAddressBookTest, OneBridgeForThreadsThatAskAtOnce)
{
    // Drops any shared bridge left from before, so that the two threads below compete to create it
    // and do not just fetch an existing one.
    VkrAddressBook::releaseAddressBook();
    // Both threads arrive and wait here, so neither asks before the other is ready and the two
    // calls fall as close together as possible.
    std::latch start(2);
    std::shared_ptr<VkrAddressBook> seen[2];
    std::thread other([&] {
        start.arrive_and_wait();
        // Each thread writes only its own slot, and the slots are compared after the join, so the
        // array needs no lock.
        seen[1] = VkrAddressBook::sharAddressBook();
    });
    start.arrive_and_wait();
    seen[0] = VkrAddressBook::sharAddressBook();
    other.join();
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(VkrAddressBook::sharAddressBook(), seen[0]);
    VkrAddressBook::releaseAddressBook();
    // seen[0] still owns the old bridge, so the new one cannot land at the same address and pass
    // for it.
    EXPECT_NE(VkrAddressBook::sharAddressBook(), seen[0]);
    VkrAddressBook::releaseAddressBook();
}

TEST_F(VkrAddressBookTest, EntriesAreCleanedAndUnlabelledMailsLeftOut)
{
    storeThree();
    bridge.updateAllContacts();
    const VkrAddressBook::Record ming = bridge.allContacts().at(1);

    // Cleaning strips brackets, spaces and hyphens: "(010) 123-4567" becomes "0101234567". A phone
    // without a label stays with an empty one, whereas a mail without a label is dropped.
    EXPECT_EQ(bridge.phoneProperty(ming),
              (platform::Array { Dictionary { { "label", AddressBook::localizedLabel("main") }, { "value", "0101234567" } },
                                 Dictionary { { "label", "" }, { "value", "5551234" } } }));
    EXPECT_EQ(bridge.emailProperty(ming),
              (platform::Array { Dictionary { { "emailLabel", AddressBook::localizedLabel("work") },
                                              { "emailContent", "ming@example.com" } } }));
    EXPECT_EQ(bridge.firstName(ming), "小明");
    EXPECT_EQ(bridge.lastName(ming), "王");
    EXPECT_EQ(bridge.organizationProperty(ming), "远景科技");
    // A field that was not stored comes back as nullopt here, while the dictionary from
    // selectPropertysWith gives an empty string for it.
    EXPECT_EQ(bridge.departmentProperty(ming), std::nullopt);
    // Access by index returns the number as stored, punctuation included; only phoneProperty
    // cleans it.
    EXPECT_EQ(bridge.personPhone(bridge.phone(ming), 0), "(010) 123-4567");
    // 小明 has two numbers, so index 2 is the first one past the end and must give nullopt.
    EXPECT_EQ(bridge.personPhone(bridge.phone(ming), 2), std::nullopt);
    EXPECT_TRUE(bridge.phoneProperty(nullptr).empty());
}

TEST_F(VkrAddressBookTest, TheOwnerOfANumberIsFoundByTheExactNumber)
{
    storeThree();
    bridge.updateAllContacts();
    struct Case {
        const char* number;
        const char* name; // nullptr: nobody
    };
    // Stored numbers are cleaned before the comparison but the number asked for is not, so
    // "0101234567" finds 小明 and "(010) 123-4567" finds nobody. Country codes are not bridged
    // either: 阿芳 is found with +86 and not without it.
    const Case cases[] = {
        { "0101234567", "王小明" },
        { "5551234", "王小明" },
        { "13700137000", "张三" },
        { "+8613900139000", "阿芳" },
        { "13900139000", nullptr },
        { "(010) 123-4567", nullptr },
        { "", nullptr },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.number);
        const Dictionary owner = bridge.selectPropertysWith(each.number);
        if (!each.name) {
            EXPECT_TRUE(owner.empty());
            continue;
        }
        // The name is put together with the last name first: 王 and 小明 give 王小明.
        EXPECT_EQ(Value(owner)["name"].string(), each.name);
    }
    const Dictionary ming = bridge.selectPropertysWith("0101234567");
    EXPECT_EQ(Value(ming)["organization"].string(), "远景科技");
    EXPECT_EQ(Value(ming)["department"].string(), "");
    EXPECT_EQ(Value(ming)["job"].string(), "");
    EXPECT_EQ(Value(ming)["phoneArray"], Value(bridge.phoneProperty(bridge.allContacts().at(1))));
    EXPECT_EQ(Value(ming)["emailArray"].array().size(), 1u);
}

TEST_F(VkrAddressBookTest, AdditionsAreStoredOnSaveWithOnlyWhatWasGiven)
{
    // Needed even with an empty book, because additions are refused until a reload has run.
    bridge.updateAllContacts();
    ASSERT_TRUE(bridge.addressBookSaveWithName("赵六", "", "", {}, { "zhao@example.com", "liu@example.com" }));
    ASSERT_TRUE(bridge.addressBookSaveWithName("钱七", "研发部", "工程师", { "13800000001", "", "010-555" }, {}));
    // Both additions were accepted, yet nothing reaches storage before the synchronize call.
    EXPECT_TRUE(stored().empty());

    bridge.synchronizeToAddressBook();
    const auto people = stored();
    ASSERT_EQ(people.size(), 2u);
    const auto& zhao = *people[0];
    EXPECT_EQ(zhao.firstName, "赵六");
    // An empty string passed in is left unset and not stored as an empty value.
    EXPECT_EQ(zhao.department, std::nullopt);
    EXPECT_EQ(zhao.jobTitle, std::nullopt);
    EXPECT_TRUE(zhao.phones.empty());
    EXPECT_EQ(zhao.emails, (platform::AddressBookMultiValue { { "work", "zhao@example.com" },
                                                              { "work", "liu@example.com" } }));
    const auto& qian = *people[1];
    EXPECT_EQ(qian.department, "研发部");
    // Numbers are stored as given, so "010-555" keeps its hyphen; cleaning happens only on
    // reading.
    EXPECT_EQ(qian.jobTitle, "工程师");
    // Every element goes in, an empty one as well.
    EXPECT_EQ(qian.phones, (platform::AddressBookMultiValue { { "main", "13800000001" }, { "main", "" },
                                                              { "main", "010-555" } }));
    EXPECT_TRUE(qian.emails.empty());

    // Takes effect in storage at once; no synchronize call follows it.
    bridge.deleteAllContacts();
    EXPECT_TRUE(stored().empty());
    EXPECT_NE(console().find("已清空联系人。"), std::string::npos);
}

TEST_F(VkrAddressBookTest, ASaveThatWritesNothingSaysSoAndANameIsSetOnlyWhenGiven)
{
    DeviceFacts::setSystemVersion("6.0");
    bridge.updateAllContacts();
    ASSERT_TRUE(bridge.addressBookSaveWithName("", "", "", { "13800000009" }, {}));
    EXPECT_TRUE(bridge.synchronizeToAddressBook());
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0]->firstName, std::nullopt);

    // Access taken back after the addition: its save writes nothing.
    ASSERT_TRUE(bridge.addressBookSaveWithName("周九", "", "", { "13800000010" }, {}));
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    EXPECT_FALSE(bridge.synchronizeToAddressBook());
    // A reload in between could not save it either: that loss was the
    // failed save's above, not the next one's. The book without access
    // takes no more additions.
    bridge.updateAllContacts();
    EXPECT_FALSE(bridge.addressBookSaveWithName("吴十", "", "", { "13800000011" }, {}));
    // True means that nothing was lost since the last report, not that something was written: 周九
    // was already reported and 吴十 was never accepted.
    EXPECT_TRUE(bridge.synchronizeToAddressBook());
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(VkrAddressBookTest, ALostAdditionIsReportedToTheSaveOfItsOwnAdditionsOnly)
{
    DeviceFacts::setSystemVersion("6.0");
    bridge.updateAllContacts();
    // A reload's failed save of additions whose own save already failed.
    ASSERT_TRUE(bridge.addressBookSaveWithName("周九", "", "", { "13800000010" }, {}));
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    EXPECT_FALSE(bridge.synchronizeToAddressBook());
    bridge.updateAllContacts();
    // A later restore, with access back, saves all it added and says so.
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    bridge.updateAllContacts();
    ASSERT_TRUE(bridge.addressBookSaveWithName("郑十一", "", "", { "13800000012" }, {}));
    EXPECT_TRUE(bridge.synchronizeToAddressBook());
    // 周九 is not retried once access is back: an addition whose save failed is gone for good.
    EXPECT_EQ(storedFirstNames(), std::vector<std::string> { "郑十一" });

    // Additions that a reload could not save are reported to their own save.
    ASSERT_TRUE(bridge.addressBookSaveWithName("王十二", "", "", { "13800000013" }, {}));
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    // The reload tries to save the waiting addition, fails without access and remembers the loss
    // for the next synchronize call.
    bridge.updateAllContacts();
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
    // Access is back by now, so this false can only come from the remembered loss. Reporting
    // clears it, and the next call returns true.
    EXPECT_FALSE(bridge.synchronizeToAddressBook());
    EXPECT_TRUE(bridge.synchronizeToAddressBook());
    EXPECT_EQ(storedFirstNames(), std::vector<std::string> { "郑十一" });
}

TEST_F(VkrAddressBookTest, AnAdditionDuringAReloadWaitsForItsEnd)
{
    storeThree();
    bridge.updateAllContacts();
    // With the answers held back, the next reload stays in progress until the hold is lifted,
    // which gives the addition something to wait for.
    AddressBook::holdAccessAnswers(true);
    std::thread reload([this] { bridge.updateAllContacts(); });
    while (!bridge.isAsynchronAddressBook())
        std::this_thread::yield();

    std::atomic<bool> started { false };
    // Starts with the failing value, so the check below passes only if the thread really got as
    // far as setting it.
    bool reloadRanAtReturn = true;
    std::size_t peopleAtReturn = 0;
    std::thread add([&] {
        started = true;
        EXPECT_TRUE(bridge.addressBookSaveWithName("孙八", "", "", { "13600136000" }, {}));
        reloadRanAtReturn = bridge.isAsynchronAddressBook();
        peopleAtReturn = bridge.allContacts().size();
    });
    // The flag rises just before the addition is called, so the hold ends with that call about to
    // start or already waiting. The expectations are the same in both cases.
    while (!started)
        std::this_thread::yield();
    AddressBook::holdAccessAnswers(false);
    add.join();
    reload.join();

    EXPECT_FALSE(reloadRanAtReturn);
    // The waiting addition is not part of the list yet: still the three people read, and four in
    // storage after the save.
    EXPECT_EQ(peopleAtReturn, 3u);
    bridge.synchronizeToAddressBook();
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(VkrAddressBookTest, AdditionsRacingReloadsAreAllKept)
{
    // Makes the bridge ready for additions before the race, so a refusal below could only be
    // caused by a running reload.
    bridge.updateAllContacts();
    std::thread reloads([this] {
        for (int i = 0; i < 20; ++i)
            bridge.updateAllContacts();
    });
    int accepted = 0;
    for (int i = 0; i < 100; ++i)
        accepted += bridge.addressBookSaveWithName("人" + std::to_string(i), "", "", { std::to_string(i) }, {}) ? 1 : 0;
    // The last save must come after all reloads have ended, so that it alone settles what is still
    // waiting.
    reloads.join();
    bridge.synchronizeToAddressBook();

    EXPECT_EQ(accepted, 100);
    std::vector<std::string> names = storedFirstNames();
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back("人" + std::to_string(i));
    // Both lists are sorted as strings, which puts 人10 before 人2, so the counting order of the
    // loop would not match.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST_F(VkrAddressBookTest, TheAccessAlertLeadsToThePrivacySettings)
{
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    bridge.addressBookAdaptation();
    EXPECT_NE(console().find(" The user explicitly denied access to the data class for this application."),
              std::string::npos);
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), platform::Bundle::localizedString("CVNote"));
    // Shows that the key has a real translation; a lookup that merely returned its key would pass
    // the line above.
    EXPECT_NE(alert->title(), "CVNote");
    EXPECT_EQ(alert->message(), VkrAddressBook::kAccessAlertMessage);
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(),
              (std::vector<std::string> { platform::Bundle::localizedString("CVCancel"),
                                          platform::Bundle::localizedString("CVOK") }));

    // The settings page cannot be opened by default.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_NE(console().find("不能打开 URL:prefs:root=Privacy"), std::string::npos);
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());

    ui::Application::shared().setCanOpenScheme("prefs", true);
    // Each press uses up the alert, so every further press needs a new call. Button 0 cancels and
    // opens nothing; button 1 opens the settings page.
    bridge.addressBookAdaptation();
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    bridge.addressBookAdaptation();
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string> { "prefs:root=Privacy" });
}

TEST_F(VkrAddressBookTest, NoAccessAlertWhenGrantedOrBeforeSix)
{
    storeThree();
    bridge.addressBookAdaptation();
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    // While no choice has been made the state is only logged. An alert pointing to the settings is
    // kept for a refusal.
    EXPECT_NE(console().find("The user has not yet made a choice"), std::string::npos);

    DeviceFacts::setSystemVersion("5.0");
    // On 6.0 or later a status without access could lead to the alert; with 5.0 set it must stay
    // away and only the log line appears.
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Restricted);
    bridge.addressBookAdaptation();
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_NE(console().find("error code:1"), std::string::npos);
}

} // namespace
