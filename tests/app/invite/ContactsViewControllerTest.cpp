/*
 * Runs the contacts screen in a window against a test server and checks it from three sides: the
 * stored contacts table, the requests the server received, and the pictures in the cells. Most
 * tests fill the phone's address book, script the server's product users, open the screen, then
 * post a notification or tap and wait for the answers. Those waits count answers from the start of
 * the test, look-ups first and uploads second, so every later wait must add to the numbers before
 * it. The skin pictures have to be written before a screen is made, because cells are judged by
 * the picture they show.
 */
#include "app/invite/ContactsViewController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/invite/InviteScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Stored = std::vector<std::vector<std::string>>;

// A Stored row holds the name, the number, is_assistant and notification_method. In is_assistant
// "0" marks a product user and "1" anybody else; in notification_method "1" is the in-app notice
// and "2" is SMS.
class ContactsViewControllerTest : public invitetest::InviteScreenTest {
protected:
    void SetUp() override
    {
        InviteScreenTest::SetUp();
        // Each picture its own colour, so a test can tell which one shows.
        writeSkinImage("assistant_icon.png", ui::Color::fromRGB255(0, 90, 200), { 44, 44 });
        writeSkinImage("Email.png", ui::Color::fromRGB255(200, 90, 0), { 44, 44 });
        writeSkinImage("assistant_icon_little.png", ui::Color::fromRGB255(0, 200, 90), { 22, 22 });
        writeSkinImage("Contact_select.png", ui::Color::fromRGB255(0, 160, 60), { 30, 44 });
        // The cache is emptied after the files are written, so that no picture looked up earlier
        // stands in for the ones made here.
        SkinManager::resetCache();
    }

    // The screen on show with its first load and its look-up answered.
    std::shared_ptr<ContactsViewController> open(std::size_t lookups = 1)
    {
        // `lookups` is the number of page answers to wait for, not of look-ups: with 20 users to a
        // page, 45 users take three. Waiting for too few would let a test read the table before
        // the users are marked.
        auto screen = std::make_shared<ContactsViewController>();
        ui::ScreenDriver::show(*window, screen);
        EXPECT_TRUE(settleAnswers(lookups));
        return screen;
    }

    static void postUpdate() { platform::NotificationCenter::defaultCenter().post("UPDATE_CONTACT"); }

    // The visible cell of the row with that number, scrolled into view.
    static ui::TableViewCell* cellOf(ContactsViewController& screen, const std::string& number)
    {
        // The search starts at section 1, as section 0 holds no contacts. When two people share a
        // number, the first in table order is returned. The row has to be scrolled in before its
        // cell is asked for, since cells are made just for rows on screen. The pointer is not
        // owned by the caller, so fetch it again after a reload.
        ui::TableView& table = *screen.tableView;
        for (int s = 1; s < table.numberOfSections(); ++s) {
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
                const auto* row = screen.rowAtIndexPath({ s, r });
                if (row && row->at(IndexedContactList::kPhoneNumberKey).string() == number) {
                    table.scrollToRowAtIndexPath({ s, r }, ui::TableViewScrollPosition::Middle, false);
                    return table.cellForRowAtIndexPath({ s, r });
                }
            }
        }
        return nullptr;
    }

    static std::shared_ptr<ui::Image> markOf(ui::TableViewCell& cell)
    {
        // A null result means that the cell shows no mark, which is how a contact who is not a
        // product user looks.
        return dynamic_cast<ui::ImageView&>(*cell.contentView().viewWithTag(IndexedContactList::kMarkTag)).image();
    }

    static ui::Button& remindButtonOf(ui::TableViewCell& cell)
    {
        return dynamic_cast<ui::Button&>(*cell.contentView().viewWithTag(ContactsViewController::kRemindButtonTag));
    }

    // Images are compared by pointer, so a check holds when the screen got its picture from
    // SkinManager under the same name; an equal copy would not match.
    static std::shared_ptr<ui::Image> picture(const char* name) { return SkinManager::getImageWithName(name); }

    // User i is called 同事i and has the number 1380000 followed by 1000 + i, so user 3 has
    // 13800001003. The fixed width keeps each number at 11 digits, and tests can compute the index
    // back from the last four.
    static std::vector<std::pair<std::string, std::string>> numberedUsers(int count, int first = 0)
    {
        std::vector<std::pair<std::string, std::string>> users;
        for (int i = first; i < first + count; ++i)
            users.emplace_back("同事" + std::to_string(i), "1380000" + std::to_string(1000 + i));
        return users;
    }

    // The whole name goes into the second name field and the first stays empty, so the stored name
    // equals the one numberedUsers gives and the server's users match these people.
    static void storeNumberedPeople(int count)
    {
        std::vector<Person> people;
        for (const auto& [name, number] : numberedUsers(count))
            people.push_back({ "", name, { number } });
        storePeople(people);
    }
};

TEST(ContactsViewControllerNumbers, NormalisationAndThePatterns)
{
    struct Case {
        const char* raw;
        const char* normalised;
        bool listed;
    };
    // Spaces, hyphens, brackets and a leading +86 go, while 0086 and +44 stay. Taking off +86 does
    // not put back an area code's zero: "+86-10-8888-6666" becomes 1088886666 and is not listed,
    // whereas "(010) 8888-6666" becomes 01088886666 and is.
    const Case cases[] = {
        { "+86 138-0013-8000", "13800138000", true },
        { "(010) 8888-6666", "01088886666", true },
        { "+86-10-8888-6666", "1088886666", false },
        { "12345", "12345", false },
        { "010 1234 5678", "01012345678", true },
        { "0086 138 0013 8000", "008613800138000", true },
        { "1380013800", "1380013800", false },
        { "+44 7700 900123", "+447700900123", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ContactsViewController::normalizedNumber(c.raw), c.normalised);
        // The expected text goes in here, not the result of the call above, so a fault in one
        // function does not hide or cause a failure in the other.
        EXPECT_EQ(ContactsViewController::isListedNumber(c.normalised), c.listed);
    }
}

TEST_F(ContactsViewControllerTest, TheAddressBookFillsOneTable)
{
    // Seven people leave four rows, because just the first number of a person counts. 王五's second
    // number is valid but unused, and 钱七 drops out on 12345 although 13900139000 would pass. 赵六's
    // number is not listed and 吴十 has none. 孙八 and 周九 normalise to the same number and both stay.
    // The person without a name is stored under the number as it was typed.
    storePeople({
        { "王", "五", { "+86 138-0013-8000", "010 1234 5678" } },
        { "", "", { "(010) 8888-6666" } },
        { "赵", "六", { "+86-10-8888-6666" } },
        { "钱", "七", { "12345", "13900139000" } },
        { "孙", "八", { "13700137000" } },
        { "周", "九", { "137 0013 7000" } },
        { "吴", "十", {} },
    });
    auto screen = open();
    // The store reads its rows back in name order.
    EXPECT_EQ(storedContacts(), (Stored { { "(010) 8888-6666", "01088886666", "1", "2" },
                                          { "周九", "13700137000", "1", "2" },
                                          { "孙八", "13700137000", "1", "2" },
                                          { "王五", "13800138000", "1", "2" } }));
    EXPECT_EQ(screen->nameArray().size(), 4u);
    // The letters come from the names' pinyin: 孙, 王, 周. The entry whose name is a number falls
    // under "#", which sorts after the letters.
    EXPECT_EQ(screen->sortedKeys(), (std::vector<std::string> { "S", "W", "Z", "#" }));
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0" }));
    EXPECT_EQ(screen->loadingview, nullptr);
}

TEST_F(ContactsViewControllerTest, ReconcilingMatchesByNumberOnly)
{
    storePeople({ { "王", "五", { "13800138000" } }, { "李", "雷", { "13900139000" } }, { "韩", "梅梅", { "13700137000" } } });
    routes.setUsers({ { "李雷", "13900139000" } });
    auto screen = open();
    // The look-up must have marked 李雷 as a user before his method is changed; otherwise the "0"
    // expected at the end would prove nothing about the row being kept.
    ASSERT_EQ(InviteDataHandle::selectContactsPhone_number("13900139000").at(0).at("is_assistant").string(), "0");
    // A newly marked user gets method 1, so a 2 that is still there after the reload shows that
    // his row was kept and not made again.
    InviteDataHandle::updateContactsWithPhone_numberNotification_method("13900139000", 2);

    // 王五 is renamed, 韩梅梅's number goes, someone new comes.
    removePeopleWithNumber("13800138000");
    removePeopleWithNumber("13700137000");
    // 王五's number returns under a new name. As the number is the key, the old row stays with its
    // old name, and 王老五 appears nowhere in the table.
    storePeople({ { "王", "老五", { "13800138000" } }, { "新", "人", { "15000150000" } } });
    postUpdate();
    ASSERT_TRUE(settleAnswers(2, 1));

    const Stored stored = storedContacts();
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_NE(std::find(stored.begin(), stored.end(), std::vector<std::string> { "王五", "13800138000", "1", "2" }),
              stored.end());
    EXPECT_NE(std::find(stored.begin(), stored.end(), std::vector<std::string> { "李雷", "13900139000", "0", "2" }),
              stored.end());
    EXPECT_NE(std::find(stored.begin(), stored.end(), std::vector<std::string> { "新人", "15000150000", "1", "2" }),
              stored.end());
}

// The list made right after a reconciliation is the table as a read gives
// it: same rows, flags and ids, equal names in the same order.
TEST_F(ContactsViewControllerTest, TheListAfterReconcilingIsTheTableAsRead)
{
    storePeople({ { "王", "五", { "13800138000" } }, { "李", "雷", { "13900139000" } }, { "韩", "梅", { "13700137000" } } });
    auto screen = open();
    removePeopleWithNumber("13700137000");
    // A second 王五 and a second 李雷 create ties in the name order, which is where a list put
    // together in memory could differ from one read from the table. Three people less one plus
    // three gives the five rows expected below.
    storePeople({ { "王", "五", { "15000150000" } }, { "阿", "明", { "15100151000" } }, { "李", "雷", { "13600136000" } } });
    screen->reloadFromAddressBook();

    using Columns = std::vector<std::string>;
    // The same columns have different keys on the two sides, kNameKey in the list and user_name in
    // the table, so both are flattened to plain text before they are compared.
    std::vector<Columns> listed, read;
    for (const auto& row : screen->nameArray())
        listed.push_back({ row.at("contact_id").string(), row.at(IndexedContactList::kNameKey).string(),
                           row.at(IndexedContactList::kPhoneNumberKey).string(), row.at("is_assistant").string(),
                           row.at("notification_method").string() });
    for (const auto& row : InviteDataHandle::selectAllContacts())
        read.push_back({ row.at("contact_id").string(), row.at("user_name").string(), row.at("phone_number").string(),
                         row.at("is_assistant").string(), row.at("notification_method").string() });
    EXPECT_EQ(listed.size(), 5u);
    // The comparison includes the order and the contact_id of each row. The size check before it
    // keeps two empty lists from passing as equal.
    EXPECT_EQ(listed, read);
}

TEST_F(ContactsViewControllerTest, TheLookUpPagesThroughTheTotalAndMarksUsers)
{
    // 45 product users among 47 people; 同事3 was known with SMS notices,
    // the last two were marked as users before and are no longer.
    storeNumberedPeople(47);
    // The pages start at 0, 1020 and 1040 and bring 20, 20 and 5 users. That reaches the total of
    // 45, so no fourth request follows.
    routes.setUsers(numberedUsers(45));
    platform::Array known;
    for (const auto& [name, number] : numberedUsers(47))
        known.push_back(platform::Dictionary { { "nameKey", name }, { "phoneNumber", number } });
    // The rows are in the table before the screen opens, so the look-up meets contacts with a
    // past. Number 3 is a user with SMS and has to keep it; 45 and 46 are users with in-app
    // notices whom the server no longer names, so they must fall back to "1" and "2".
    InviteDataHandle::insertContactsWithArray(known);
    InviteDataHandle::updateContactsWithPhone_numberIs_assistantNotification_method("13800001003", 0, 2);
    InviteDataHandle::updateContactsWithPhone_numberIs_assistantNotification_method("13800001045", 0, 1);
    InviteDataHandle::updateContactsWithPhone_numberIs_assistantNotification_method("13800001046", 0, 1);

    auto screen = open(3);
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0", "1020", "1040" }));
    const Stored stored = storedContacts();
    ASSERT_EQ(stored.size(), 47u);
    for (const auto& row : stored) {
        SCOPED_TRACE(row[0]);
        // The index is computed back from the number: 13800001044 without its first seven digits
        // is 1044, less 1000 is 44.
        const int i = std::stoi(row[1].substr(7)) - 1000;
        const std::string expectedMethod = i == 3 ? "2" : i < 45 ? "1" : "2";
        EXPECT_EQ(row[2], i < 45 ? "0" : "1");
        EXPECT_EQ(row[3], expectedMethod);
    }
    // Assistant collects the users page by page and is empty again once the finished look-up has
    // been written to the table.
    EXPECT_TRUE(screen->Assistant.empty());

    ui::TableViewCell* user = cellOf(*screen, "13800001044");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(markOf(*user), picture("assistant_icon_little.png"));
    EXPECT_EQ(remindButtonOf(*user).backgroundImageForState(ui::Normal), picture("assistant_icon.png"));
    ui::TableViewCell* other = cellOf(*screen, "13800001046");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(markOf(*other), nullptr);
    EXPECT_EQ(remindButtonOf(*other).backgroundImageForState(ui::Normal), picture("Email.png"));
}

TEST_F(ContactsViewControllerTest, AnEmptyPageBelowTheTotalEndsTheLookUp)
{
    storeNumberedPeople(25);
    routes.setUsers(numberedUsers(20));
    // The server claims 45 users but has 20, so the count gathered can never reach the total. The
    // empty second page has to end the look-up instead.
    routes.setClaimedTotal(45);
    auto screen = open(2);
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0", "1020" }));
    // No command may be left over, which shows that the screen did not ask for a third page.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    // What was gathered is written: the 20 users are marked.
    const Stored stored = storedContacts();
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const auto& row) { return row[2] == "0"; }), 20);
    EXPECT_TRUE(screen->Assistant.empty());
}

TEST_F(ContactsViewControllerTest, ALookUpBrokenOffIsFetchedWholeTheNextTime)
{
    storeNumberedPeople(45);
    routes.setUsers(numberedUsers(45));
    // The request for the second page fails. The 20 users of the first page stay in Assistant but
    // are not written, so no contact is marked on the strength of half a look-up.
    routes.failAfter("1020");
    auto screen = open(2);
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0", "1020" }));
    EXPECT_EQ(screen->Assistant.size(), 20u);
    for (const auto& row : storedContacts())
        EXPECT_EQ(row[2], "1") << row[0];

    routes.failAfter(std::nullopt);
    postUpdate();
    // The two answers from before and the three pages of a complete run make five. The new run
    // starts at "0" again and does not carry on from the 20 users kept.
    ASSERT_TRUE(settleAnswers(5, 1));
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0", "1020", "0", "1020", "1040" }));
    for (const auto& row : storedContacts())
        EXPECT_EQ(row[2], "0") << row[0];
}

TEST_F(ContactsViewControllerTest, TheNoticeButtonSwitchesAProductUsersMethod)
{
    storePeople({ { "李", "雷", { "13900139000" } }, { "韩", "梅梅", { "13700137000" } } });
    routes.setUsers({ { "李雷", "13900139000" } });
    auto screen = open();

    ui::TableViewCell* user = cellOf(*screen, "13900139000");
    ASSERT_NE(user, nullptr);
    // The same button is used for all three taps, so each new picture has to appear on the
    // existing cell without the table being reloaded.
    ui::Button& button = remindButtonOf(*user);
    ASSERT_EQ(button.backgroundImageForState(ui::Normal), picture("assistant_icon.png"));

    const struct {
        const char* method;
        const char* picture;
    } taps[] = { { "2", "Email.png" }, { "1", "assistant_icon.png" }, { "2", "Email.png" } };
    for (const auto& tap : taps) {
        ASSERT_TRUE(ui::Driver::tapView(button));
        EXPECT_EQ(button.backgroundImageForState(ui::Normal), picture(tap.picture));
        EXPECT_EQ(InviteDataHandle::selectContactsPhone_number("13900139000").at(0).at("notification_method").string(),
                  tap.method);
    }
    EXPECT_TRUE(toasts.empty());

    ui::TableViewCell* other = cellOf(*screen, "13700137000");
    ASSERT_NE(other, nullptr);
    // 韩梅梅 is not a product user, so the tap brings a toast and changes neither the stored method
    // nor the picture.
    ASSERT_TRUE(ui::Driver::tapView(remindButtonOf(*other)));
    EXPECT_EQ(toasts, (std::vector<std::string> { "对方没有开通Corvela,无法通过Corvela提醒！" }));
    EXPECT_EQ(InviteDataHandle::selectContactsPhone_number("13700137000").at(0).at("notification_method").string(), "2");
    EXPECT_EQ(remindButtonOf(*other).backgroundImageForState(ui::Normal), picture("Email.png"));

    // Another screen changed the method and asks for a reload: the row shows it.
    screen->tableView->reloadData();
    // The last tap left SMS in the table. The method is now changed directly in the table, so the
    // in-app picture can return only if reloadTableView reads the rows again.
    InviteDataHandle::updateContactsWithPhone_numberNotification_method("13900139000", 1);
    screen->reloadTableView();
    user = cellOf(*screen, "13900139000");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(remindButtonOf(*user).backgroundImageForState(ui::Normal), picture("assistant_icon.png"));
}

TEST_F(ContactsViewControllerTest, ChoosingCountsOneNumberAsOnePerson)
{
    storePeople({ { "孙", "八", { "13700137000" } }, { "周", "九", { "137 0013 7000" } }, { "李", "雷", { "13900139000" } } });
    auto screen = open();
    ui::TableView& table = *screen->tableView;
    // The cell is looked up by number, so for 13700137000 this is 孙八's, whose section S comes
    // before 周九's Z.
    const auto checkOf = [&](const std::string& number) {
        ui::TableViewCell* cell = cellOf(*screen, number);
        return cell ? dynamic_cast<ui::ImageView&>(*cell->contentView().viewWithTag(IndexedContactList::kCheckTag)).image()
                    : nullptr;
    };
    // Rows are chosen by name because two of them share a number. A name that is not found gives {
    // -1, -1 }.
    const auto pathOf = [&](const std::string& name) {
        for (int s = 1; s < table.numberOfSections(); ++s)
            for (int r = 0; r < table.numberOfRowsInSection(s); ++r)
                if (screen->rowAtIndexPath({ s, r })->at(IndexedContactList::kNameKey).string() == name)
                    return ui::IndexPath { s, r };
        return ui::IndexPath { -1, -1 };
    };

    ui::ScreenDriver::selectRow(table, pathOf("孙八"));
    ASSERT_EQ(screen->selectArray.size(), 1u);
    table.reloadData();
    EXPECT_EQ(checkOf("13700137000"), picture("Contact_select.png"));
    // The other person with the same number counts as the one chosen.
    ui::ScreenDriver::selectRow(table, pathOf("周九"));
    EXPECT_TRUE(screen->selectArray.empty());

    ui::ScreenDriver::selectRow(table, pathOf("李雷"));
    ASSERT_EQ(screen->selectArray.size(), 1u);
    // The table is not reloaded here: the call itself has to empty the choice and also clear the
    // check in the visible cell.
    screen->decreaseSelectedContacts();
    EXPECT_TRUE(screen->selectArray.empty());
    EXPECT_EQ(checkOf("13900139000"), picture("Contact_select_no.png"));
}

TEST_F(ContactsViewControllerTest, InAppRowsAreGatheredAsTheirCellsAreShown)
{
    storeNumberedPeople(30);
    routes.setUsers(numberedUsers(30));
    auto screen = open(2);
    // RemindSelectArray is filled while cells are being made, so what it holds depends on how far
    // the table has been scrolled.
    const auto listed = [&](const std::string& number) {
        return std::any_of(screen->RemindSelectArray.begin(), screen->RemindSelectArray.end(), [&](const auto& row) {
            return row.at(IndexedContactList::kPhoneNumberKey).string() == number;
        });
    };
    // Only the rows on screen have had cells made.
    EXPECT_TRUE(listed("13800001000"));
    EXPECT_FALSE(listed("13800001029"));

    // Fetching the cell scrolls its row into view, and that alone adds number 29 to the gathered
    // rows.
    ui::TableViewCell* last = cellOf(*screen, "13800001029");
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(listed("13800001029"));
    // Shown as in-app, so the first tap switches it to SMS.
    ASSERT_TRUE(ui::Driver::tapView(remindButtonOf(*last)));
    EXPECT_EQ(remindButtonOf(*last).backgroundImageForState(ui::Normal), picture("Email.png"));
    EXPECT_FALSE(listed("13800001029"));
}

TEST_F(ContactsViewControllerTest, AnAddressBookChangeReadsUploadsAndLooksUp)
{
    storePeople({ { "李", "雷", { "13900139000" } } });
    auto screen = open();
    // The picker's upload, before this screen made one of its own.
    IInvite::ContactsSyncRequestStruct pickers;
    // An accepted upload starts a new look-up, so the wait below expects two look-ups for one
    // upload.
    InviteAdapter::sharedInviteAdapter()->contactsSync(pickers);
    ASSERT_TRUE(settleAnswers(2, 1));
    EXPECT_EQ(toasts, (std::vector<std::string> { "联系人同步成功！" }));
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0", "0" }));

    type(*screen, "li");
    storePeople({ { "韩", "梅梅", { "137 0013 7000" } } });
    // This replaces the earlier users. storePeople adds to the address book instead, so the next
    // upload carries both people, with 137 0013 7000 in its normalised form.
    routes.setUsers({ { "韩梅梅", "13700137000" } });
    postUpdate();
    ASSERT_TRUE(settleAnswers(3, 2));
    auto uploads = routes.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The order of the uploaded contacts is not part of what is checked.
    std::sort(uploads[1].begin(), uploads[1].end());
    EXPECT_EQ(uploads[1], (std::vector<std::pair<std::string, std::string>> { { "李雷", "13900139000" },
                                                                                 { "韩梅梅", "13700137000" } }));
    const Stored stored = storedContacts();
    EXPECT_NE(std::find(stored.begin(), stored.end(), std::vector<std::string> { "韩梅梅", "13700137000", "0", "1" }),
              stored.end());
    // The full list replaces the filtered one; the field keeps its text.
    EXPECT_EQ(screen->searchField->text(), "li");
    EXPECT_EQ(screen->sortedKeys(), (std::vector<std::string> { "H", "L" }));

    // The screen has uploaded itself: later answers are not announced.
    InviteAdapter::sharedInviteAdapter()->contactsSync(pickers);
    ASSERT_TRUE(settleAnswers(4, 3));
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(ContactsViewControllerTest, ARestoreRereadsAndUploadsKeepingTheInAppRowsShown)
{
    storePeople({ { "李", "雷", { "13900139000" } } });
    routes.setUsers({ { "李雷", "13900139000" } });
    auto screen = open();
    ASSERT_FALSE(screen->RemindSelectArray.empty());
    const std::size_t shown = screen->RemindSelectArray.size();

    storePeople({ { "韩", "梅梅", { "13700137000" } } });
    platform::NotificationCenter::defaultCenter().post("RESTORE_NOTIFICATION");
    ASSERT_TRUE(settleAnswers(2, 1));
    EXPECT_EQ(screen->nameArray().size(), 2u);
    ASSERT_EQ(routes.uploads().size(), 1u);
    // The upload carries the whole address book, not just the person who came with the restore.
    EXPECT_EQ(routes.uploads()[0].size(), 2u);
    // The rows gathered before stay; the reloads add the ones shown again.
    const std::size_t afterRestore = screen->RemindSelectArray.size();
    // 韩梅梅 is no product user, so the growth comes from 李雷 being gathered again: the array can hold
    // the same row more than once.
    EXPECT_GT(afterRestore, shown);

    postUpdate();
    ASSERT_TRUE(settleAnswers(3, 2));
    // Emptied first, then refilled only by the cells shown since.
    EXPECT_FALSE(screen->RemindSelectArray.empty());
    EXPECT_LT(screen->RemindSelectArray.size(), afterRestore);
}

TEST_F(ContactsViewControllerTest, ARefusedUploadIsAnnouncedUntilTheScreenUploadsAndStartsNoLookUp)
{
    storePeople({ { "李", "雷", { "13900139000" } } });
    routes.setSyncResult(3);
    auto screen = open();
    IInvite::ContactsSyncRequestStruct pickers;
    InviteAdapter::sharedInviteAdapter()->contactsSync(pickers);
    // One look-up, from opening, and one upload: a refused upload is not followed by a look-up.
    // The second refusal stays silent, because by then the screen has made an upload of its own.
    ASSERT_TRUE(settleAnswers(1, 1));
    EXPECT_EQ(toasts, (std::vector<std::string> { "联系人同步失败！" }));
    postUpdate();
    ASSERT_TRUE(settleAnswers(1, 2));
    EXPECT_EQ(toasts.size(), 1u);
    EXPECT_EQ(lookupSinceIds(), (std::vector<std::string> { "0" }));
}

TEST_F(ContactsViewControllerTest, AppearingReconnectsADownPushConnection)
{
    for (bool connected : { true, false }) {
        SCOPED_TRACE(connected);
        delegate->pushConnected = connected;
        delegate->connects = 0;
        // Answers add up over both rounds, so each round waits for one more than it found.
        const std::size_t before = lookupAnswers();
        auto screen = std::make_shared<ContactsViewController>();
        ui::ScreenDriver::show(*window, screen);
        EXPECT_EQ(delegate->connects, connected ? 0 : 1);
        EXPECT_TRUE(settleAnswers(before + 1));
    }
}

TEST_F(ContactsViewControllerTest, PullingBelowTheTopShowsTheHint)
{
    // Twelve rows give the table enough content to be scrolled by the 30 points needed at the end.
    storeNumberedPeople(12);
    auto screen = open();
    ASSERT_TRUE(screen->textView->isHidden());
    // The toolkit keeps drags within the content: the rubber band past the
    // top is lent to the drag as a top inset.
    screen->tableView->setContentInset({ 60, 0, 0, 0 });
    ui::ScreenDriver::dragTable(*screen->tableView, -40);
    EXPECT_LT(screen->tableView->contentOffset().y, 0);
    EXPECT_FALSE(screen->textView->isHidden());
    screen->tableView->setContentInset({});
    ui::ScreenDriver::scrollTable(*screen->tableView, 30);
    EXPECT_TRUE(screen->textView->isHidden());
}

TEST_F(ContactsViewControllerTest, NoNetworkSendsNoLookUp)
{
    storePeople({ { "李", "雷", { "13900139000" } } });
    // The network is off before the screen appears, so both the first load and the update run
    // offline. The list still fills from the address book, but no command is queued and no loading
    // view is left waiting for an answer.
    delegate->online = false;
    auto screen = std::make_shared<ContactsViewController>();
    ui::ScreenDriver::show(*window, screen);
    postUpdate();
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(screen->nameArray().size(), 1u);
    EXPECT_EQ(screen->loadingview, nullptr);
}

} // namespace
