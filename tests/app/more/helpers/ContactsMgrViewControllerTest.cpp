// The contacts-manager helper against the demo enterprise: the segments of a
// backup, the outcomes, the restore into the address book with its number
// cleaning, answers of runs it did not start, and the interchange with the
// contacts backup screen.

#include "app/more/helpers/ContactsMgrViewController.h"

#include "app/callhistory/ContactsBackupViewController.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "platform/device/DeviceFacts.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "tests/app/invite/ContactsBackupFixture.h"

#include <set>
#include <string_view>

namespace {

using namespace backuptest;
using Screen = ContactsMgrViewController;
using testserver::Response;
// The fixture repeats these names as its own constants. Comparing them as string views checks the
// characters, not the pointers, and stops the build when one side changes.
static_assert(std::string_view(Screen::kInstalledKey) == kInstalledKey);
static_assert(std::string_view(Screen::kBackupDateKey) == kBackupDateKey);
static_assert(std::string_view(Screen::kRestoreNotification) == kRestoreNotification);

std::vector<Contact> numbered(int count, int from = 0)
{
    // The offsets 100 and 1000 keep names and numbers at a fixed length: entry 0 is 联系人100 with
    // 13700001000, entry 44 is 联系人144 with 13700001044. Sorting by name therefore keeps the
    // numeric order, on which the segment test relies.
    std::vector<Contact> out;
    for (int i = from; i < from + count; ++i)
        out.push_back({ "联系人" + std::to_string(100 + i), "1370000" + std::to_string(1000 + i) });
    return out;
}

class ContactsMgrTest : public ContactsBackupFixture {
public:
    void TearDown() override
    {
        // The navigation stack and both screens are let go first, and the loop then handles what
        // they left pending, before the address book and the base fixture go.
        navigation.reset();
        screen.reset();
        other.reset();
        loop().poll();
        VkrAddressBook::releaseAddressBook();
        ContactsBackupFixture::TearDown();
    }

    void open()
    {
        screen = std::make_shared<Screen>(std::nullopt, std::weak_ptr<PlugUnitViewController>());
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
    }

    void close()
    {
        // Tests that loop over cases need the old screen gone before the next opens, so it is
        // popped, released and the loop polled once more.
        navigation->popViewControllerAnimated(false);
        ui::ScreenDriver::settle();
        screen.reset();
        loop().poll();
    }

    void tap(ui::Button& button)
    {
        // The touch goes through the window at the button's middle instead of to the button
        // itself, so a button that takes no touches does not react, as for a real finger.
        const ui::Rect frame = button.bounds();
        ui::Driver::tap(*window, button.convertPointToView({ frame.midX(), frame.midY() }, window.get()));
        ui::ScreenDriver::settle();
    }

    // Runs until the screen's run has ended and no request is under way.
    bool settled()
    {
        // The end of the run alone is not enough, since a request could still be open and reach
        // into the next step; both must be finished.
        return test::pumpUntil([&] {
            return screen->run() == Screen::Run::None && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    static void storeLocal(const std::vector<Contact>& contacts)
    {
        // This fills the app's own contact table, the source of a backup made on this screen. The
        // phone's address book is filled by storePeople() and is where a restore writes.
        platform::Array rows;
        for (const auto& [name, number] : contacts)
            rows.push_back(platform::Dictionary { { "nameKey", name }, { "phoneNumber", number } });
        InviteDataHandle::insertContactsWithArray(rows);
    }

    static platform::Value backupDate() { return platform::UserDefaults::standard().objectForKey(Screen::kBackupDateKey); }

    std::shared_ptr<Screen> screen;
    std::shared_ptr<ContactsBackupViewController> other;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(ContactsMgrTest, CleaningTakesTheFirstPlus86AndAtMostTwoOfEachMark)
{
    // The first "+86" goes, then up to two each of space, hyphen, opening and closing bracket,
    // counted separately. In "(010) (6)(5)-1-2-3" the third bracket pair and the third hyphen
    // stay, which leaves "0106(5)12-3".
    const std::vector<std::pair<std::string, std::string>> cases {
        { "138-0000-0000", "13800000000" },
        { "+86 138-0000-0000", "13800000000" },
        { "+86 138 0000 0000", "1380000 0000" }, // a third space stays
        { "(010) 6-5", "01065" },
        { "+86+86138", "+86138" },
        { "(010) (6)(5)-1-2-3", "0106(5)12-3" },
        { "1-2-3-4", "123-4" },
        { "", "" },
    };
    for (const auto& [raw, clean] : cases)
        EXPECT_EQ(Screen::cleanNumber(raw), clean) << raw;
}

TEST_F(ContactsMgrTest, WithoutABackupTheRestoreButtonIsDimAndDeaf)
{
    open();
    EXPECT_EQ(screen->backupDateLabel()->text(), "上一次备份时间: 未备份.");
    EXPECT_DOUBLE_EQ(screen->restoreButton()->alpha(), 0.4);
    tap(*screen->restoreButton());
    EXPECT_EQ(screen->run(), Screen::Run::None);
    EXPECT_EQ(screen->loadingView(), nullptr);
    // The tap must cause no request, so the loop gets a moment in which one could still go out.
    test::pumpUntil([] { return false; }, 0.1);
    EXPECT_TRUE(requestsTo(kRestorePath).empty());
    EXPECT_EQ(screen->descriptionView()->frame().height(), 60);
    EXPECT_EQ(screen->noteView()->text(), Screen::kNoteText);
    EXPECT_EQ(screen->uninstallButton()->frame().minY(), screen->noteView()->frame().maxY() + 10);

    // With a date stored, a newly opened screen shows it and has its restore button at full
    // strength.
    platform::UserDefaults::standard().setObjectForKey(platform::Value("2026-01-02 03:04"), Screen::kBackupDateKey);
    close();
    open();
    EXPECT_EQ(screen->backupDateLabel()->text(), "上一次备份时间: 2026-01-02 03:04");
    EXPECT_DOUBLE_EQ(screen->restoreButton()->alpha(), 1.0);
}

TEST_F(ContactsMgrTest, FortyFiveContactsGoInThreeSegmentsOfOneBook)
{
    storeLocal(numbered(45));
    // The three answers carry different dates, so the check below can tell that the date of the
    // last segment is the one that remains.
    server.script("POST", kBackupPath,
                  { backupAnswer(0, "2026-03-04T05:06:07"), backupAnswer(0, "2026-03-04T05:07:07"),
                    backupAnswer(0, "2026-03-04T05:08:09") });
    open();
    testing::internal::CaptureStdout();
    tap(*screen->backupButton());
    EXPECT_NE(screen->loadingView(), nullptr);
    ASSERT_TRUE(settled());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("备份通讯录。"), std::string::npos);

    const auto sent = requestsTo(kBackupPath);
    ASSERT_EQ(sent.size(), 3u);
    std::vector<std::string> ids;
    std::vector<std::size_t> sizes;
    std::set<std::string> books;
    std::vector<Contact> all;
    for (const auto& r : sent) {
        ids.push_back(r.fieldValue("sync_id"));
        books.insert(r.fieldValue("book_uuid"));
        const auto contacts = contactsOf(r);
        sizes.push_back(contacts.size());
        // Names and numbers travel URL-encoded, so they are decoded before they are compared with
        // the stored contacts.
        for (const auto& [name, number] : contacts)
            all.push_back({ *Utility::URLDecodedString(name), *Utility::URLDecodedString(number) });
    }
    EXPECT_EQ(ids, (std::vector<std::string> { "1", "2", "3" }));
    EXPECT_EQ(sizes, (std::vector<std::size_t> { 20, 20, 5 }));
    EXPECT_EQ(books.size(), 1u);
    // All segments share one book id, and 36 is the length of a UUID written with its hyphens.
    EXPECT_EQ(books.begin()->size(), 36u);
    EXPECT_EQ(all, numbered(45)); // in the table's order, by name
    EXPECT_EQ(backupDate(), platform::Value(Utility::stringFromUTCString("2026-03-04T05:08:09")));
    EXPECT_EQ(toasts, (std::vector<std::string> { "备份成功!" }));
    EXPECT_EQ(screen->backupDateLabel()->text(), "上一次备份时间: " + backupDate().string());
    EXPECT_DOUBLE_EQ(screen->restoreButton()->alpha(), 1.0);
    EXPECT_TRUE(screen->restoreButton()->isUserInteractionEnabled());
    EXPECT_EQ(screen->loadingView(), nullptr);
}

TEST_F(ContactsMgrTest, OtherBackupOutcomesEndTheRun)
{
    // An empty toast stands for the general network message, whose wording is not fixed here, and
    // a missing date means that none may be stored.
    struct Case {
        const char* what;
        int local;
        std::vector<Response> answers;
        std::string toast;
        std::size_t requests;
        std::optional<std::string> date;
    };
    // With 25 contacts the first 20 go through and the other 5 fail: the run is reported as
    // failed, yet the date of the first segment stays stored. A success without a date stores
    // none.
    const std::vector<Case> cases {
        { "empty table", 0, {}, "备份的通讯录为空!", 0, std::nullopt },
        { "second segment fails", 25, { backupAnswer(0, "2026-05-06T07:08:00"), backupAnswer(4) }, "备份失败!", 2,
          Utility::stringFromUTCString("2026-05-06T07:08:00") },
        { "success without a date", 5, { backupAnswer(0, "") }, "备份成功!", 1, std::nullopt },
        { "result 3", 5, { backupAnswer(3) }, "备份的通讯录为空!", 1, std::nullopt },
        { "result 5", 5, { backupAnswer(5) }, "已经备份过了!", 1, std::nullopt },
        { "result 6", 5, { backupAnswer(6) }, "参数错误!", 1, std::nullopt },
        { "result 9", 5, { backupAnswer(9) }, "备份失败!", 1, std::nullopt },
        { "transport", 5, { Response::text("down", 500) }, "", 1, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases run in one test, so the contacts, the date, the request records and the toasts
        // of the case before are cleared first.
        for (const auto& row : InviteDataHandle::selectAllContactRecords())
            InviteDataHandle::removeContactWithPhone_number(row.phoneNumber);
        storeLocal(numbered(c.local));
        platform::UserDefaults::standard().removeObjectForKey(Screen::kBackupDateKey);
        server.clearRecords();
        toasts.clear();
        if (!c.answers.empty())
            server.script("POST", kBackupPath, c.answers);
        open();
        tap(*screen->backupButton());
        ASSERT_TRUE(settled());
        // A little more time after the end lets a surplus request or a second toast appear and be
        // counted.
        test::pumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(requestsTo(kBackupPath).size(), c.requests);
        if (c.toast.empty()) {
            ASSERT_EQ(toasts.size(), 1u); // the shared network toast
            EXPECT_EQ(toasts[0].find("备份"), std::string::npos);
        } else {
            EXPECT_EQ(toasts, (std::vector<std::string> { c.toast }));
        }
        EXPECT_EQ(screen->loadingView(), nullptr);
        if (c.date) {
            EXPECT_EQ(backupDate(), platform::Value(*c.date));
        } else {
            EXPECT_TRUE(backupDate().isNull());
        }
        close();
    }
}

TEST_F(ContactsMgrTest, RestoreAddsTheNumbersThePhoneLacks)
{
    // The three people cover a number with hyphens, a person with two numbers and one without a
    // name whose number has a country code.
    storePeople({ { "王", "五", { "138-0000-0000" } },
                  { "赵", "六", { "13911112222", "13700009999" } },
                  { "", "", { "+86 136-5555-6666" } } });
    platform::UserDefaults::standard().setObjectForKey(platform::Value("2026-01-02 03:04"), Screen::kBackupDateKey);
    // The total of 7 is reached after 3 + 4 contacts, hence two requests. 王五 and 三六 match cleaned
    // numbers on the phone and are skipped. 赵六副号 is added, because only the first number of 赵六 was
    // read for comparison. 新人 comes on both pages but is added once, and entries without a number
    // or a name are dropped.
    std::vector<Contact> first { { "王五", "13800000000" }, { "赵六副号", "13700009999" }, { "新人", "15000000001" } };
    std::vector<Contact> second { { "新人", "15000000001" }, { "无号", "" }, { "", "15000000002" },
                                  { "三六", "13655556666" } };
    server.script("POST", kRestorePath, { restoreAnswer(7, first), restoreAnswer(7, second) });
    open();
    testing::internal::CaptureStdout();
    tap(*screen->restoreButton());
    ASSERT_TRUE(settled());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("恢复通讯录。"), std::string::npos);

    const auto asked = requestsTo(kRestorePath);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].fieldValue("sync_id"), "1");
    EXPECT_EQ(asked[1].fieldValue("sync_id"), "2");
    // The phone's people as read: family name first, a missing name is the number.
    EXPECT_EQ(screen->nameAndnumberArray().size(), 3u);
    EXPECT_EQ(screen->nameAndnumberArray()[0].name, "王五");
    EXPECT_EQ(screen->nameAndnumberArray()[0].phone, "13800000000");
    // The name keeps the number as the phone has it, while the number used for comparison is the
    // cleaned one.
    EXPECT_EQ(screen->nameAndnumberArray()[2].name, "+86 136-5555-6666");
    EXPECT_EQ(screen->nameAndnumberArray()[2].phone, "13655556666");

    const std::multiset<Contact> expected { { "王五", "138-0000-0000" }, { "赵六", "13911112222" },
                                            { "", "+86 136-5555-6666" },
                                            { "赵六副号", "13700009999" }, { "新人", "15000000001" } };
    EXPECT_EQ(phoneBook(), expected);
    EXPECT_EQ(restorePosts.posts.size(), 1u);
    EXPECT_EQ(toasts, (std::vector<std::string> { "恢复完成!" }));
    EXPECT_EQ(screen->loadingView(), nullptr);
}

TEST_F(ContactsMgrTest, RestoreEndings)
{
    struct Case {
        const char* what;
        std::vector<Response> answers;
        std::size_t requests;
        std::string toast;
        std::size_t added;
        std::size_t posts;
    };
    // The run ends when the total is reached or a segment comes back empty. Three contacts against
    // a total of 2 are all kept, and 20 of 30 followed by an empty segment still counts as
    // complete. Result 3 and an unknown result end without the notification.
    const std::vector<Case> cases {
        { "total 0", { restoreAnswer(0, {}) }, 1, "恢复完成!", 0, 1 },
        { "nothing stored", { restoreAnswer(0, {}, 3) }, 1, "没有要恢复的通讯录!", 0, 0 },
        { "other result", { restoreAnswer(0, {}, 7) }, 1, "恢复通讯录失败!", 0, 0 },
        { "more than the total", { restoreAnswer(2, numbered(3)) }, 1, "恢复完成!", 3, 1 },
        { "empty segment short of the total",
          { restoreAnswer(30, numbered(20)), restoreAnswer(30, {}) }, 2, "恢复完成!", 20, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty address book, so its size afterwards is the number of
        // contacts the restore added.
        auto book = platform::AddressBook::createForDevice();
        for (const auto& person : book->copyAllPeople())
            book->removeRecord(person->recordId);
        ASSERT_TRUE(book->save());
        platform::UserDefaults::standard().setObjectForKey(platform::Value("2026-01-02 03:04"), Screen::kBackupDateKey);
        server.clearRecords();
        toasts.clear();
        restorePosts.posts.clear();
        server.script("POST", kRestorePath, c.answers);
        open();
        tap(*screen->restoreButton());
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo(kRestorePath).size(), c.requests);
        EXPECT_EQ(toasts, (std::vector<std::string> { c.toast }));
        EXPECT_EQ(phoneBook().size(), c.added);
        EXPECT_EQ(restorePosts.posts.size(), c.posts);
        EXPECT_EQ(screen->loadingView(), nullptr);
        close();
    }
}

TEST_F(ContactsMgrTest, ARepeatedPageEndsTheRestoreAndEachContactIsWrittenOnce)
{
    platform::UserDefaults::standard().setObjectForKey(platform::Value("2026-01-02 03:04"), Screen::kBackupDateKey);
    // Every page the same twenty, against a total it never reaches.
    const auto twenty = numbered(20);
    // A route gives the same answer to every request, unlike a script. The total of 10000 is never
    // reached, so the run can only end because the second page brings nothing new. The multiset
    // would show a contact written twice.
    server.route("POST", kRestorePath, restoreAnswer(10000, twenty));
    open();
    tap(*screen->restoreButton());
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(kRestorePath).size(), 2u);
    EXPECT_EQ(phoneBook(), std::multiset<Contact>(twenty.begin(), twenty.end()));
    EXPECT_EQ(toasts, (std::vector<std::string> { "恢复完成!" }));
}

TEST_F(ContactsMgrTest, ASaveErrorIsLoggedTheRunGoesOnAndTheRestoreIsToldFailed)
{
    struct Case {
        const char* what;
        std::string version;
        bool denied;
        std::size_t logged;
        std::multiset<Contact> added;
        const char* toast;
    };
    const std::vector<Contact> restored { { "甲", "13800001001" }, { "坏人", "13800001002" }, { "乙", "13800001003" } };
    // With access denied all three contacts fail and nothing is stored; with one refused, one
    // error is logged and the other two are kept. The first case adds nothing, so the address book
    // needs no clearing in between.
    const std::vector<Case> cases {
        { "access denied", "6.0", true, 3, {}, "恢复失败、请打开通讯录访问权限!" },
        // The refused person is left out; the others are kept.
        { "one person refused", "5.1", false, 1, { { "甲", "13800001001" }, { "乙", "13800001003" } }, "恢复失败!" },
    };
    refuseToStore("坏人");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DeviceFacts::setSystemVersion(c.version);
        toasts.clear();
        restorePosts.posts.clear();
        platform::UserDefaults::standard().setObjectForKey(platform::Value("2026-01-02 03:04"), Screen::kBackupDateKey);
        server.script("POST", kRestorePath, { restoreAnswer(3, restored) });
        open();
        // The status changes after the screen has opened, so the refusal is met during the
        // restore. The second case sets it back to authorized.
        platform::AddressBook::setAuthorizationStatus(c.denied ? platform::AddressBookAuthorization::Denied
                                                               : platform::AddressBookAuthorization::Authorized);
        testing::internal::CaptureStdout();
        tap(*screen->restoreButton());
        ASSERT_TRUE(settled());
        const std::string out = testing::internal::GetCapturedStdout();
        std::size_t logged = 0;
        for (auto at = out.find("恢复联系人错误!"); at != std::string::npos; at = out.find("恢复联系人错误!", at + 1))
            ++logged;
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(toasts, (std::vector<std::string> { c.toast }));
        // The notification goes out even when contacts could not be saved; only the toast tells of
        // the failure.
        EXPECT_EQ(restorePosts.posts.size(), 1u);
        EXPECT_EQ(phoneBook(), c.added);
        EXPECT_EQ(screen->loadingView(), nullptr);
        close();
    }
}

TEST_F(ContactsMgrTest, AnswersToRunsItDidNotStartChangeNothing)
{
    open();
    auto& centre = platform::NotificationCenter::defaultCenter();
    // Both answers are complete and successful, so the one reason to ignore them is that this
    // screen has no run under way.
    centre.post(InviteAdapter::kBackupContactsNotification,
                userInfoTexts({ { "errorCode", "0" }, { "errorMessage", "" }, { "result_code", "0" },
                                { "date", "2026-03-04T05:06:07" } }));
    platform::Dictionary restore = userInfoTexts({ { "errorCode", "0" }, { "errorMessage", "" }, { "result_code", "0" },
                                                   { "total", "1" } });
    restore["zumetData"] = platform::Array { platform::Dictionary { { "name", "外人" }, { "phone_number", "15900000000" } } };
    centre.post(InviteAdapter::kRestoreContactsNotification, restore);
    loop().poll();
    ui::ScreenDriver::settle();
    EXPECT_TRUE(backupDate().isNull());
    EXPECT_EQ(screen->backupDateLabel()->text(), "上一次备份时间: 未备份.");
    EXPECT_DOUBLE_EQ(screen->restoreButton()->alpha(), 0.4);
    EXPECT_TRUE(phoneBook().empty());
    EXPECT_TRUE(restorePosts.posts.empty());
    EXPECT_TRUE(toasts.empty());
}

class ContactsInterchangeTest : public ContactsMgrTest {
protected:
    void openOther()
    {
        other = std::make_shared<ContactsBackupViewController>();
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(other, false);
        ui::ScreenDriver::settle();
    }

    bool otherSettled()
    {
        return test::pumpUntil([&] {
            // The restore has a running flag of its own beside isBusyWork(), so both must be
            // clear, and no request may be open.
            return !other->isBusyWork() && !other->m_restore->running.load()
                && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    void clearPhone()
    {
        // Without this the restore would find each number already on the phone and skip it, and
        // the comparison at the end would prove nothing.
        auto book = platform::AddressBook::createForDevice();
        for (const auto& person : book->copyAllPeople())
            book->removeRecord(person->recordId);
        ASSERT_TRUE(book->save());
    }

    // These names break if the two screens encode differently: a percent sign, an ampersand, a
    // plus that could turn into a space, and Chinese text. "%41" would become "A" if it were
    // decoded once too often.
    const std::vector<Contact> marked { { "100%", "13900000001" }, { "A&B", "13900000002" },
                                        { "C+D", "13900000003" }, { "欧阳娜娜", "13900000004" },
                                        { "%41", "13900000005" } };
};

TEST_F(ContactsInterchangeTest, ABackupMadeHereRestoresOnTheBackupScreen)
{
    // The contacts go only into the app's table, so what the address book holds at the end came
    // through the backup and the other screen's restore.
    storeLocal(marked);
    open();
    tap(*screen->backupButton());
    ASSERT_TRUE(settled());
    ASSERT_EQ(toasts, (std::vector<std::string> { "备份成功!" }));
    close();

    toasts.clear();
    openOther();
    other->restoreButtonClicked();
    ASSERT_TRUE(otherSettled());
    EXPECT_EQ(phoneBook(), std::multiset<Contact>(marked.begin(), marked.end()));
}

TEST_F(ContactsInterchangeTest, TheBackupScreensBackupRestoresHere)
{
    std::vector<Person> people;
    for (const auto& [name, number] : marked)
        people.push_back({ "", name, { number } });
    storePeople(people);
    openOther();
    other->backupButtonClicked();
    ASSERT_TRUE(otherSettled());
    ASSERT_EQ(toasts.back(), "备份成功!");
    navigation->popViewControllerAnimated(false);
    other.reset();
    clearPhone();

    toasts.clear();
    open();
    // This test sets no backup date itself, so the button reacts only if the other screen's backup
    // stored one under the key this screen reads.
    tap(*screen->restoreButton());
    ASSERT_TRUE(settled());
    EXPECT_EQ(toasts, (std::vector<std::string> { "恢复完成!" }));
    EXPECT_EQ(phoneBook(), std::multiset<Contact>(marked.begin(), marked.end()));
}

} // namespace
