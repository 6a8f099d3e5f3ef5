// The contacts backup and restore screen against the demo enterprise: the
// segments and their encoding, retries and refusals, the restore and its
// worker, the background, and the install gate.

#include "app/callhistory/ContactsBackupViewController.h"

#include "app/contacts/VkrAddressBook.h"
#include "app/shell/UserInfo.h"
#include "platform/device/DeviceFacts.h"
#include "platform/text/Regex.h"
#include "platform/ui/Button.h"
#include "platform/ui/AlertView.h"
#include "tests/app/invite/ContactsBackupFixture.h"
#include "tests/server/devserver/DemoInvite.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <future>
#include <set>
#include <string_view>

namespace {

using namespace backuptest;
using Screen = ContactsBackupViewController;
// The fixture spells these keys out for itself, so a key renamed in the screen stops the build
// here and does not leave the fixture watching a stale name. The string_view compares the
// characters; comparing the bare pointers would not.
static_assert(std::string_view(Screen::kInstalledKey) == kInstalledKey);
static_assert(std::string_view(Screen::kBackupDateKey) == kBackupDateKey);
static_assert(std::string_view(Screen::kRestoreNotification) == kRestoreNotification);

// Starting at 1000 keeps the suffix at four digits for up to 9000 contacts, so with the default
// prefix the numbers have eleven digits and differ: i = 0 gives 13800001000, i = 19 gives
// 13800001019.
std::vector<Contact> numbered(int count, const std::string& prefix = "1380000")
{
    std::vector<Contact> out;
    for (int i = 0; i < count; ++i) {
        std::string digits = std::to_string(1000 + i);
        out.push_back({ "恢复" + std::to_string(i), prefix + digits });
    }
    return out;
}

// Adds the screen under test, inside a navigation controller, to the fixture's server and phone
// book. It also watches in all tests that the restore notification is posted on the main thread,
// although the contacts are written by a worker.
class ContactsBackupTest : public ContactsBackupFixture {
public:
    void SetUp() override
    {
        ContactsBackupFixture::SetUp();
        platform::NotificationCenter::defaultCenter().addObserver(
            &restoreThreads, Screen::kRestoreNotification, [this](const platform::Notification&) {
                if (!platform::RunLoop::isMainThread())
                    restoreThreads.postedOffMain = true;
            });
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(&restoreThreads);
        // Read after the observer is gone, so the verdict covers the whole test body.
        EXPECT_FALSE(restoreThreads.postedOffMain.load());
        // The hook goes before the wait below, so a worker still writing no longer calls into a
        // test's hook.
        Screen::setWorkerStepHookForTesting({});
        if (screen) {
            // The worker and the requests must have ended before the screen and the shared address
            // book are let go. A test that dropped its screen has to wait for its worker itself.
            EXPECT_TRUE(settled());
        }
        navigation.reset();
        screen.reset();
        VkrAddressBook::releaseAddressBook();
        ContactsBackupFixture::TearDown();
    }

    // Can be called again within a test for a new screen, which then reads the stored defaults
    // afresh. The plain controller underneath gives the screen something to be popped to.
    void open()
    {
        screen = std::make_shared<Screen>();
        navigation = ui::NavigationController::initWithRootViewController(std::make_shared<ui::ViewController>());
        ui::ScreenDriver::show(*window, navigation);
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
    }

    // Runs until the work has ended and no request is under way.
    bool settled()
    {
        // The three conditions are separate. A worker stopped by the background is no longer
        // running while the screen is still in its write phase, and a resent segment can leave a
        // request open whose answer no longer matters.
        return test::pumpUntil([&] {
            return !screen->isBusyWork() && !screen->m_restore->running.load()
                && ManagerModule::sharedManagerModule()->commandCount() == 0;
        });
    }

    // In the order of sending, with resends kept: a first segment sent twice shows as "1", "1".
    std::vector<std::string> segmentsSent() const
    {
        std::vector<std::string> out;
        for (const auto& r : requestsTo(kBackupPath))
            out.push_back(r.fieldValue("sync_id"));
        return out;
    }

    // Works through an address book of its own, and the removals reach the store with the save. A
    // failed assertion here ends just this helper; the calling test runs on.
    static void clearPhoneBook()
    {
        auto book = platform::AddressBook::createForDevice();
        for (const auto& person : book->copyAllPeople())
            book->removeRecord(person->recordId);
        ASSERT_TRUE(book->save());
    }

    void storeNumbered(int count)
    {
        std::vector<Person> people;
        // The family name stays empty, so the full name is the generated one unchanged.
        for (const auto& [name, number] : numbered(count))
            people.push_back({ "", name, { number } });
        storePeople(people);
    }

    std::size_t restoreNotices() const { return restorePosts.posts.size(); }

    std::shared_ptr<Screen> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    // The address of this struct is also the observer's identity, used to register and to remove
    // it. The flag is atomic because the handler may set it on a worker thread.
    struct {
        std::atomic<bool> postedOffMain { false };
    } restoreThreads;
};

TEST_F(ContactsBackupTest, FortyFiveContactsGoInThreeSegmentsEachTextEncodedOnce)
{
    std::vector<Person> people;
    // 42 plain contacts and the three special ones below make 45, which splits into 20, 20 and 5.
    for (int i = 0; i < 42; ++i)
        people.push_back({ "王", "伟" + std::to_string(i), { "1390000" + std::to_string(1000 + i) } });
    // Has no name, and its number needs cleaning: country code, brackets, blanks and dash go,
    // leaving 13800138000.
    people.push_back({ "", "", { "+86 (138) 0013-8000" } });
    people.push_back({ "赵", "二号", { "13700000001", "13700000002" } });
    // Both marks need escaping: "%" becomes %25 and "&" becomes %26. Encoding twice would show as
    // %2525.
    people.push_back({ "100%", "&李", { "13600000003" } });
    storePeople(people);
    open();

    screen->backupButtonClicked();
    ASSERT_TRUE(settled());
    const auto sent = requestsTo(kBackupPath);
    ASSERT_EQ(segmentsSent(), (std::vector<std::string> { "1", "2", "3" }));
    std::vector<std::size_t> sizes;
    std::vector<Contact> all;
    for (const auto& r : sent) {
        // The segments of one backup share one id, which ties them together on the server.
        EXPECT_EQ(r.fieldValue("book_uuid"), sent[0].fieldValue("book_uuid"));
        const auto contacts = contactsOf(r);
        sizes.push_back(contacts.size());
        all.insert(all.end(), contacts.begin(), contacts.end());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t> { 20, 20, 5 }));
    const std::string bookId = sent[0].fieldValue("book_uuid");
    // The shape of a UUID in text form, 32 hex digits and four dashes, with the letters in upper
    // case.
    EXPECT_EQ(bookId.size(), 36u);
    EXPECT_TRUE(std::none_of(bookId.begin(), bookId.end(), [](unsigned char c) { return std::islower(c); }));
    // Once encoded, in the address book's order; the name stands in for
    // by the cleaned number, and only a first number goes.
    std::multiset<Contact> expected { { "13800138000", "13800138000" },
                                      { "%E8%B5%B5%E4%BA%8C%E5%8F%B7", "13700000001" },
                                      { "100%25%26%E6%9D%8E", "13600000003" } };
    for (int i = 0; i < 42; ++i)
        expected.insert({ Utility::URLEncodedString("王伟" + std::to_string(i)), "1390000" + std::to_string(1000 + i) });
    // Compared as multisets: the order does not count, but a contact sent twice or left out does.
    EXPECT_EQ(std::multiset<Contact>(all.begin(), all.end()), expected);

    EXPECT_EQ(toasts.back(), "备份成功!");
    const std::string date = platform::UserDefaults::standard().stringForKey(Screen::kBackupDateKey);
    // The date comes from the server's answer and is not fixed here, so just its shape is checked.
    EXPECT_TRUE(platform::text::Regex::compile("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}")->fullMatch(date)) << date;
    EXPECT_EQ(screen->dateLabel->text(), date);
    // Zero means no segment is due; during a backup the index counts from 1.
    EXPECT_EQ(screen->m_iUploadIndex, 0);

    screen->backupButtonClicked();
    ASSERT_TRUE(settled());
    const auto again = requestsTo(kBackupPath);
    // The records were not cleared, so the first run's three requests are still in front and
    // again[3] opens the second run, which must carry a new id.
    ASSERT_EQ(again.size(), 6u);
    EXPECT_NE(again[3].fieldValue("book_uuid"), bookId);
}

TEST_F(ContactsBackupTest, AnEmptyPhoneBookSendsNothing)
{
    open();
    EXPECT_EQ(screen->dateLabel->text(), "未备份");
    screen->backupButtonClicked();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(requestsTo(kBackupPath).empty());
    // The whole list is compared, so no success or failure message may follow the one about the
    // empty book.
    EXPECT_EQ(toasts, (std::vector<std::string> { "备份的通讯录为空!" }));
    EXPECT_EQ(screen->loadingview, nullptr);
}

// A segment is sent once and resent at most four times, five requests in all. Transport failures
// and refusals share this limit, and the last answer decides the message.
TEST_F(ContactsBackupTest, FailuresAndRefusalsResendFourTimesThenEnd)
{
    struct Case {
        const char* what;
        std::vector<testserver::Response> answers;
        std::size_t requests;
        const char* lastToast;
    };
    const auto times = [](int n, const testserver::Response& r) { return std::vector<testserver::Response>(n, r); };
    const testserver::Response down = testserver::Response::text("down", 500);
    // Where fewer answers are scripted than requests expected, the demo enterprise itself answers
    // the rest: after four failures the fifth request is accepted. An unlisted result such as 9
    // ends like result 4.
    const std::vector<Case> cases {
        { "four transport failures, then accepted", times(4, down), 5, "备份成功!" },
        { "five transport failures", times(5, down), 5, "备份失败!" },
        { "result 3 five times", times(5, backupAnswer(3)), 5, "备份的通讯录为空!" },
        { "result 4 five times", times(5, backupAnswer(4)), 5, "备份失败!" },
        { "result 6 five times", times(5, backupAnswer(6)), 5, "参数错误!" },
        { "result 9 five times", times(5, backupAnswer(9)), 5, "备份失败!" },
        { "result 4 twice, then accepted", times(2, backupAnswer(4)), 3, "备份成功!" },
    };
    // Five contacts fit into one segment, so the requests below all carry "1" and their number is
    // the number of attempts.
    storeNumbered(5);
    open();
    // The cases share one screen, so this also shows that the count of resends starts anew with
    // each backup. Left over from the first case, it would cut the second short.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRecords();
        toasts.clear();
        server.script("POST", kBackupPath, c.answers);
        screen->backupButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_EQ(segmentsSent(), std::vector<std::string>(c.requests, "1"));
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back(), c.lastToast);
        EXPECT_EQ(screen->loadingview, nullptr);
    }
}

TEST_F(ContactsBackupTest, ShortDatesKeepTheLastBackupDate)
{
    storeNumbered(3);
    open();
    struct Case {
        std::string date;
        std::string stored;
    };
    // The order matters: the first case stores the date which the other two must leave alone. A
    // full date keeps its first 16 characters with the "T" turned into a blank; "2026-03-05" has
    // just 10 and is not taken, although the backup succeeds.
    for (const Case& c : { Case { "2026-03-04T05:06:07", "2026-03-04 05:06" }, Case { "2026-03-05", "2026-03-04 05:06" },
                           Case { "", "2026-03-04 05:06" } }) {
        SCOPED_TRACE(c.date);
        server.script("POST", kBackupPath, { backupAnswer(0, c.date) });
        screen->backupButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(Screen::kBackupDateKey), c.stored);
        EXPECT_EQ(screen->dateLabel->text(), c.stored);
    }
}

// Each case starts with segment 2 due and 25 contacts left. An answer for segment 1 changes
// nothing. Result 5 for segment 2 counts as delivered: 25 - 20 = 5 remain and segment 3 goes out.
// Result 5 for segment 3 keeps the state and sends segment 2 again, as does a failure of segment
// 2.
TEST_F(ContactsBackupTest, AnswersAreMatchedToTheCurrentSegment)
{
    struct Case {
        const char* what;
        int segment;
        int result; // -1: a transport failure
        int uploadIndexAfter;
        std::size_t entriesAfter;
        std::vector<std::string> sentAtOnce;
    };
    const std::vector<Case> cases {
        { "accepted answer of an earlier segment", 1, 0, 2, 25, {} },
        { "transport failure of an earlier segment", 1, -1, 2, 25, {} },
        { "result 5 for the current segment", 2, 5, 3, 5, { "3" } },
        { "result 5 for a later segment", 3, 5, 2, 25, { "2" } },
        { "transport failure of the current segment", 2, -1, 2, 25, { "2" } },
    };
    storeNumbered(45);
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Started in the background, so nothing goes out; then as if segment
        // 1 had been accepted.
        screen->didEnterBackgroung();
        screen->backupButtonClicked();
        // Cleared directly, because the foreground notification would send the current segment at
        // once and spoil the record of what the answer causes.
        screen->m_bStopInBg->store(false);
        screen->m_iUploadIndex = 2;
        // Which 25 remain does not matter, since the checks look at the count and the segment
        // numbers.
        screen->m_backupArray.resize(25);
        server.clearRecords();

        // A transport failure is told by the error code alone: the result is raised from -1 to 0
        // below, so a handler that looked just at the result would take it for an acceptance.
        platform::Dictionary info = c.result < 0 ? errorCodeUserInfo(-2, "down") : errorCodeUserInfo(0, "");
        setUserInfoNumber(info, "result_code", std::max(c.result, 0));
        setUserInfoNumber(info, "segmentIndex", c.segment);
        setUserInfoText(info, "date", "2026-03-04T05:06:07");
        platform::NotificationCenter::defaultCenter().post(InviteAdapter::kBackupContactsNotification, info);
        // Checked straight after the post, before the loop runs, so the state must already have
        // changed inside the notification handler.
        EXPECT_EQ(screen->m_iUploadIndex, c.uploadIndexAfter);
        EXPECT_EQ(screen->m_backupArray.size(), c.entriesAfter);
        // Waits for the requests alone, because after an ignored answer the backup stays open and
        // settled() would not come true.
        ASSERT_TRUE(test::pumpUntil([&] { return ManagerModule::sharedManagerModule()->commandCount() == 0; }));
        const auto sent = segmentsSent();
        // Just the beginning is compared: once a segment is sent, the server's real answers carry
        // the backup further. With nothing expected this compares two empty lists, hence the
        // separate check below.
        EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + std::min(sent.size(), c.sentAtOnce.size())),
                  c.sentAtOnce);
        if (c.sentAtOnce.empty()) {
            EXPECT_TRUE(sent.empty());
            // The answer this backup waits for will not come, so it is ended by hand before the
            // next case.
            screen->setWorkAction(Screen::kActionNone);
        }
        ASSERT_TRUE(settled());
    }
}

// Only a phone contact's first number counts as already there. The first stored number is skipped
// and the contact keeps its old name; the second, held merely as a second number, is added. That
// makes 44 additions to the two old contacts.
TEST_F(ContactsBackupTest, RestoreAddsTheNumbersThePhoneHasNotAsFirstNumber)
{
    const auto stored = enterprise->invite().latestBackup();
    ASSERT_EQ(stored.size(), 45u);
    // One stored number is a phone contact's first number, one only a second.
    storePeople({ { "旧", "甲", { stored[0].number } }, { "旧", "乙", { "13500000000", stored[1].number } } });
    open();

    screen->restoreButtonClicked();
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(kRestorePath).size(), 3u);
    std::multiset<Contact> expected { { "旧甲", stored[0].number }, { "旧乙", "13500000000" } };
    for (std::size_t i = 1; i < stored.size(); ++i)
        expected.insert({ stored[i].name, stored[i].number });
    EXPECT_EQ(phoneBook(), expected);
    EXPECT_EQ(restoreNotices(), 1u);
    EXPECT_EQ(toasts.back(), "恢复完成!");
    EXPECT_EQ(screen->loadingview, nullptr);
}

// However the download ends, what has arrived is written. A total of 0 still passes through the
// write phase with its notification and message, an empty page ends the download at 20 of 45, a
// list longer than its total is taken whole, and a name that cannot be decoded is kept as it came.
TEST_F(ContactsBackupTest, RestoreDownloadsEndInTheWritePhase)
{
    struct Case {
        const char* what;
        std::vector<testserver::Response> answers;
        std::size_t requests;
        std::multiset<Contact> added;
    };
    const auto twenty = numbered(20);
    const std::multiset<Contact> all20(twenty.begin(), twenty.end());
    const std::vector<Case> cases {
        { "total 0", { restoreAnswer(0, {}) }, 1, {} },
        { "a segment without contacts before the total", { restoreAnswer(45, twenty), restoreAnswer(45, {}) }, 2, all20 },
        { "a list past the total", { restoreAnswer(10, twenty) }, 1, all20 },
        { "escapes that do not decode", { restoreAnswer(1, { { "%E4%ZZ", "13800001111" } }) }, 1,
          { { "%E4%ZZ", "13800001111" } } },
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases bring the same twenty contacts. Left in the book, those of the earlier case
        // would hide a later one that wrote nothing.
        clearPhoneBook();
        server.clearRecords();
        toasts.clear();
        server.script("POST", kRestorePath, c.answers);
        const std::size_t notices = restoreNotices();
        screen->restoreButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo(kRestorePath).size(), c.requests);
        EXPECT_EQ(phoneBook(), c.added);
        EXPECT_EQ(restoreNotices(), notices + 1);
        EXPECT_EQ(toasts, (std::vector<std::string> { "恢复完成!" }));
    }
}

// A page that brings nothing new ends the download, hence two requests in both cases. Going by the
// total alone, pages of twenty would take 500 requests to reach 10000.
TEST_F(ContactsBackupTest, ARepeatedPageEndsTheRestoreAndEachContactIsWrittenOnce)
{
    struct Case {
        const char* what;
        std::vector<Contact> page;
        std::size_t requests;
    };
    const auto twenty = numbered(20);
    std::vector<Contact> twiceInOnePage = numbered(10);
    twiceInOnePage.insert(twiceInOnePage.end(), twiceInOnePage.begin(), twiceInOnePage.end());
    const Case cases[] = {
        { "the same twenty on every page", twenty, 2 },
        { "a page holding each contact twice", twiceInOnePage, 2 },
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearPhoneBook();
        server.clearRecords();
        toasts.clear();
        // Every page the same, against a total it never reaches.
        server.route("POST", kRestorePath, restoreAnswer(10000, c.page));
        screen->restoreButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_EQ(requestsTo(kRestorePath).size(), c.requests);
        // The set drops the repeats within the page; the multiset comparison then fails if a
        // contact was written twice.
        const std::set<Contact> distinct(c.page.begin(), c.page.end());
        EXPECT_EQ(phoneBook(), std::multiset<Contact>(distinct.begin(), distinct.end()));
        EXPECT_EQ(toasts, (std::vector<std::string> { "恢复完成!" }));
    }
}

// A refusal by the server ends the restore before the write phase, so no notification is posted. A
// refusal by the address book comes within that phase, so the notification is still posted, next
// to the failure message.
TEST_F(ContactsBackupTest, RestoreRefusalsAndAddressBookRefusalsAreTold)
{
    struct Case {
        const char* what;
        std::string version;
        bool denied;
        testserver::Response answer;
        const char* toast;
        bool written; // the write phase ran
    };
    const std::vector<Case> cases {
        { "nothing stored", "6.0", false, restoreAnswer(0, {}, 3), "没有要恢复的通讯录!", false },
        { "another refusal", "6.0", false, restoreAnswer(0, {}, 7), "恢复通讯录失败!", false },
        { "access denied on 6.0", "6.0", true, restoreAnswer(3, numbered(3)), "恢复失败、请打开通讯录访问权限!", true },
        { "address book refused on 5.1", "5.1", true, restoreAnswer(3, numbered(3)), "恢复失败!", true },
    };
    // Nothing in the loop gives access back, so the denied cases stand last, and a case that needs
    // access belongs before them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DeviceFacts::setSystemVersion(c.version);
        if (c.denied) {
            platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Denied);
            // Before 6.0 nothing asks; the book itself cannot be opened.
            if (c.version == "5.1") {
                // A directory in place of the file makes opening fail. The file has to go first,
                // as a directory cannot be created over it.
                std::filesystem::remove(platform::AddressBook::pathForCurrentRoot());
                std::filesystem::create_directories(platform::AddressBook::pathForCurrentRoot());
            }
        }
        toasts.clear();
        const std::size_t notices = restoreNotices();
        server.script("POST", kRestorePath, { c.answer });
        open();
        screen->restoreButtonClicked();
        ASSERT_TRUE(settled());
        EXPECT_EQ(toasts, (std::vector<std::string> { c.toast }));
        EXPECT_EQ(restoreNotices(), notices + (c.written ? 1 : 0));
        EXPECT_EQ(screen->loadingview, nullptr);
        navigation->popViewControllerAnimated(false);
        screen.reset();
        // Version and access differ from case to case, so the shared address book is dropped along
        // with the screen and not carried into the next case.
        VkrAddressBook::releaseAddressBook();
    }
}

// One save covers the whole restore, so one refused contact also keeps out the two good ones. The
// notification is still posted, and the message is the one for denied access although access was
// not denied.
TEST_F(ContactsBackupTest, ASaveTheAddressBookRefusesIsAFailedRestore)
{
    clearPhoneBook();
    refuseToStore("坏人");
    // Every addition is taken, but the one save that writes them fails.
    server.script("POST", kRestorePath,
                  { restoreAnswer(3, { { "甲", "13800001001" }, { "坏人", "13800001002" }, { "乙", "13800001003" } }) });
    open();
    screen->restoreButtonClicked();
    ASSERT_TRUE(settled());
    EXPECT_EQ(toasts, (std::vector<std::string> { "恢复失败、请打开通讯录访问权限!" }));
    EXPECT_TRUE(phoneBook().empty());
    EXPECT_EQ(restoreNotices(), 1u);
    EXPECT_FALSE(screen->m_restore->restoreBool.load());
    EXPECT_EQ(screen->loadingview, nullptr);
}

TEST_F(ContactsBackupTest, NamesWithMarksSurviveABackupAndARestore)
{
    // Names that break when escaping and unescaping do not match: "%41" would come back as "A" if
    // decoded once too often, and "100%" ends in a mark that starts no valid escape.
    const std::vector<Person> people { { "百分", "100%", { "13900000001" } }, { "", "A&B", { "13900000002" } },
                                       { "欧阳", "娜娜", { "13900000003" } }, { "", "%41", { "13900000004" } } };
    storePeople(people);
    open();
    screen->backupButtonClicked();
    ASSERT_TRUE(settled());
    ASSERT_EQ(toasts.back(), "备份成功!");
    // Holds the joined name and first number, so how a name was split into family and given name
    // is not compared.
    const auto before = phoneBook();
    clearPhoneBook();
    screen->restoreButtonClicked();
    ASSERT_TRUE(settled());
    EXPECT_EQ(phoneBook(), before);
}

TEST_F(ContactsBackupTest, TheBackgroundHoldsBackTheBackup)
{
    storeNumbered(45);
    open();

    // The answer comes in the background: handled, but the next waits.
    screen->backupButtonClicked();
    // Called before the loop runs again, so segment 1 is already under way when the background
    // begins.
    screen->didEnterBackgroung();
    // The backup is still open in the background, so settled() would not come true here.
    ASSERT_TRUE(test::pumpUntil([&] { return ManagerModule::sharedManagerModule()->commandCount() == 0; }));
    EXPECT_EQ(segmentsSent(), (std::vector<std::string> { "1" }));
    EXPECT_EQ(screen->m_iUploadIndex, 2);
    platform::NotificationCenter::defaultCenter().post(Screen::kForegroundNotification);
    ASSERT_TRUE(settled());
    EXPECT_EQ(segmentsSent(), (std::vector<std::string> { "1", "2", "3" }));

    // Back before the answer: the segment goes again, its later answer is
    // ignored.
    server.clearRecords();
    toasts.clear();
    screen->backupButtonClicked();
    platform::NotificationCenter::defaultCenter().post(Screen::kBackgroundNotification);
    platform::NotificationCenter::defaultCenter().post(Screen::kForegroundNotification);
    ASSERT_TRUE(settled());
    // Coming forward resends segment 1, as its answer is still due. The first answer moves on to
    // segment 2; the second is for an earlier segment, and acting on it would show up as one more
    // request.
    EXPECT_EQ(segmentsSent(), (std::vector<std::string> { "1", "1", "2", "3" }));
    EXPECT_EQ(toasts, (std::vector<std::string> { "备份成功!" }));
    // Segment 1 arrived twice, yet the stored backup holds its contacts once.
    EXPECT_EQ(enterprise->invite().latestBackup().size(), 45u);
}

// Holds the worker before the contact at `at` until released.
struct WorkerGate {
    // Must be set up before the restore starts, since the hook runs on the worker. A write resumed
    // after a pause can come to the same index again; the exchange lets it pass then, because a
    // promise can be fulfilled only once.
    explicit WorkerGate(std::size_t at)
    {
        Screen::setWorkerStepHookForTesting([this, at](std::size_t i) {
            if (i != at || passed.exchange(true))
                return;
            reached.set_value();
            release.get_future().wait();
        });
    }
    // The hook captures this gate, so it must not stay installed after the gate is gone.
    ~WorkerGate() { Screen::setWorkerStepHookForTesting({}); }
    // May be called once per gate, as a promise gives out its future a single time. It polls and
    // does not block, because the download before the write needs the main loop.
    bool waitReached()
    {
        auto future = reached.get_future();
        return test::pumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    }
    std::atomic<bool> passed { false };
    std::promise<void> reached;
    std::promise<void> release;
};

// The worker is held before contact 10, so contacts 0 to 9 are in when the background stops it.
// The foreground must go on at index 10; starting at another index would lose or repeat contacts.
TEST_F(ContactsBackupTest, TheBackgroundStopsTheWriteAndTheForegroundContinuesIt)
{
    const auto stored = enterprise->invite().latestBackup();
    open();
    WorkerGate gate(10);
    screen->restoreButtonClicked();
    ASSERT_TRUE(gate.waitReached());
    platform::NotificationCenter::defaultCenter().post(Screen::kBackgroundNotification);
    gate.release.set_value();
    // Waits for the worker alone: the screen stays in its write phase during the pause, so
    // settled() would time out.
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->m_restore->running.load(); }));
    // Runs what the worker may have handed to the main loop, so the checks below would catch a
    // restore that ended too early.
    loop().poll();
    EXPECT_TRUE(screen->isWorkAction(Screen::kActionWrite));
    EXPECT_EQ(screen->m_restore->m_iInsertABIndex.load(), 10u);
    EXPECT_EQ(restoreNotices(), 0u);
    EXPECT_NE(screen->loadingview, nullptr);

    platform::NotificationCenter::defaultCenter().post(Screen::kForegroundNotification);
    ASSERT_TRUE(settled());
    EXPECT_EQ(phoneBook().size(), stored.size());
    EXPECT_EQ(restoreNotices(), 1u);
    EXPECT_EQ(toasts.back(), "恢复完成!");
}

// The screen goes while the worker is held before contact 5. The worker must neither need the
// screen nor keep it alive, and must still write the rest, post the notification and show the
// message.
TEST_F(ContactsBackupTest, LeavingTheScreenDuringTheWriteIsSafe)
{
    const auto stored = enterprise->invite().latestBackup();
    open();
    WorkerGate gate(5);
    screen->restoreButtonClicked();
    ASSERT_TRUE(gate.waitReached());
    std::weak_ptr<Screen> gone = screen;
    navigation->popViewControllerAnimated(false);
    screen.reset();
    loop().poll();
    // Checked while the worker still waits at the gate, so a reference held by the worker would
    // show here.
    ASSERT_TRUE(gone.expired());
    gate.release.set_value();
    // With no screen left, TearDown does not wait for the worker. The notification stands in as
    // the sign that the write has ended.
    ASSERT_TRUE(test::pumpUntil([&] { return restoreNotices() == 1; }));
    EXPECT_EQ(toasts.back(), "恢复完成!");
    EXPECT_EQ(phoneBook().size(), stored.size());
}

TEST_F(ContactsBackupTest, ThePromptPageGatesTheScreen)
{
    auto& defaults = platform::UserDefaults::standard();
    // With the key missing, the screen opens behind the prompt page. Installing stores "1" and
    // takes the page away.
    defaults.removeObjectForKey(Screen::kInstalledKey);
    open();
    ASSERT_NE(screen->helperView, nullptr);
    EXPECT_EQ(screen->helperView->view()->superview(), screen->view().get());
    EXPECT_EQ(screen->helperView->view()->frame(), screen->view()->bounds());
    ui::Driver::sendControlEvent(*screen->helperView->installButton, ui::TouchUpInside);
    EXPECT_EQ(defaults.stringForKey(Screen::kInstalledKey), "1");
    EXPECT_EQ(screen->helperView->view()->superview(), nullptr);

    ui::Driver::sendControlEvent(*screen->unstallButton, ui::TouchUpInside);
    // Button 1 of the alert cancels: the key and the screen stay. Button 0 confirms, which stores
    // "0" and leaves the screen.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_EQ(defaults.stringForKey(Screen::kInstalledKey), "1");
    EXPECT_EQ(navigation->topViewController(), screen.get());
    ui::Driver::sendControlEvent(*screen->unstallButton, ui::TouchUpInside);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ui::ScreenDriver::settle();
    EXPECT_EQ(defaults.stringForKey(Screen::kInstalledKey), "0");
    EXPECT_NE(navigation->topViewController(), screen.get());

    // Uninstalled: the prompt again, and its back button leaves the screen.
    screen.reset();
    // The key now holds "0" where it was missing at first; both must bring up the prompt.
    open();
    ASSERT_NE(screen->helperView, nullptr);
    screen->helperView->leftBtnClick(nullptr);
    ui::ScreenDriver::settle();
    EXPECT_NE(navigation->topViewController(), screen.get());
}

} // namespace
