// The call records tab and the dial tab on a real call log, directory and
// address book: the rows, the notice without a readable log, the tab's pad
// coming and going, what a row tap hands to the call detail screen and the
// order it does it in, the keypad's typing, calling and adding.

#include "app/callhistory/CallHistoryCell.h"
#include "app/callhistory/CallHistoryViewController.h"
#include "app/callhistory/CallTabsSupport.h"
#include "app/callhistory/CallToViewController.h"
#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/shell/GlobalDB.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/device/CallHistory.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Toast.h"
#include "tests/app/contacts/AddressBookFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/CallerDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace calltabs_test {

namespace fs = std::filesystem;

// signIn passes this key and kInfoKey both to the app and to the builder of the directory
// database, so the two sides must keep using the same constants.
constexpr const char* kHashKey = "tabs-hash-key";
constexpr const char* kInfoKey = "tabs-info-key";
// Base time for the log entries. Tests add 0, 10, 20 or 30 to it, and the offset alone decides the
// row order, with the largest on top.
constexpr std::int64_t kStart = 1699000000;
// Works out to 111, against 411 for the lowered pad, so showing or hiding moves the pad by 300. A
// table row is 60 high, which leaves the first row free to be tapped while the pad is up.
constexpr double kPadUpY = 480 - 20 - 49 - 300;
constexpr double kPadDownY = 480 - 20 - 49;

// The call detail screen as the tab makes it, with what it was given.
class RecordingDetail : public ui::ViewController {
public:
    // Starts at a value no test expects, so a detail the hook didn't fill can't pass for module 1
    // (a phone contact) or module 2 (a colleague).
    std::int32_t module { -1 };
    std::string statusImgString;
    std::shared_ptr<callHistoryPersonInfor> person;
};

// Each test starts with one colleague in the directory and one phone contact in the address book,
// but no readable call log. A test that needs rows calls jailbrokenLog before showTabs, so the log
// is loaded by the time the records tab first appears.
class CallTabsTest : public contactstest::AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        app->setWindow(window);
        ui::Application::shared().setDelegate(app);
        ui::Animation::reset();
        ui::Toast::reset();
        // These stores are shared by the whole process. They are reset before the data goes in, so
        // a test doesn't see people or calls cached by the one before it.
        resetContactDBForTesting();
        clearContactInfoQueryCache();
        TalkRecordHandle::resetSharedForTesting();
        calltabs::setContactArea({ [this] { ++tabBarShown; }, [this] { ++wentBack; } });
        // The first hook stands in for building the detail screen and keeps what it was given; the
        // second only notes the request for the person. Both write to the same list, so a test can
        // check which came first.
        CallHistoryViewController::setCallDetailHooks({
            [this](std::int32_t module, const std::string& image, std::shared_ptr<callHistoryPersonInfor> person,
                   std::uint64_t) {
                auto detail = std::make_shared<RecordingDetail>();
                detail->module = module;
                detail->statusImgString = image;
                detail->person = std::move(person);
                events.push_back("detail " + std::to_string(module));
                return detail;
            },
            [this](const IContacts::ContactsPersonDetailRequestStruct& request, std::uint64_t) {
                events.push_back("request " + request.main_number + " " + request.search_info);
            } });

        signIn({ { "E1", "张三", "研发部", "工程师", { "13800138000" } } });
        // Given name first, then family name: the row for this contact is expected to read "王芳",
        // not "芳王".
        store({ { "芳", "王", { { "mobile", "13900139000" } }, { { "work", "fang@example.com" } }, "远景科技" } });
        // Has to follow store, so that the shared address book loads the contact just written.
        refreshBook();
    }

    void TearDown() override
    {
        tabs.reset();
        // The callbacks set in SetUp captured this fixture. Empty ones replace them here, because
        // a later call through the old ones would reach a destroyed object.
        calltabs::setContactArea({});
        CallHistoryViewController::setCallDetailHooks({});
        ui::Toast::reset();
        ui::Animation::reset();
        TalkRecordHandle::resetSharedForTesting();
        clearContactInfoQueryCache();
        resetContactDBForTesting();
        VkrAddressBook::releaseAddressBook();
        SqlDabase::Destroy();
        AddressBookFixture::TearDown();
    }

    // An ASSERT that fails in this helper marks the test as failed but returns only from the
    // helper; the caller carries on with its next line. The same holds for jailbrokenLog.
    static void signIn(const std::vector<testserver::CallerPerson>& people)
    {
        setEnterpriseName("远景科技");
        ASSERT_TRUE(setHashKeyValue(kHashKey));
        ASSERT_TRUE(setInfoKeyValue(kInfoKey));
        const std::string db = testserver::CallerDirectory::database(people, { kHashKey, kInfoKey });
        // Size and pointer go together because the database is binary and may hold zero bytes, at
        // which a plain C string would end.
        ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    }

    static void refreshBook()
    {
        const auto book = VkrAddressBook::sharAddressBook();
        book->updateAllContacts();
        book->allContactEntity();
    }

    // A readable log: newest first, a colleague, a phone contact, a stranger.
    static void jailbrokenLog()
    {
        // The marker directory must exist before the database is opened again, since it decides
        // where the data folder lies. Destroy drops the database opened under the old folder and
        // initData opens the one under the new.
        fs::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        // The data folder moved with the marker: the directory goes along.
        resetContactDBForTesting();
        signIn({ { "E1", "张三", "研发部", "工程师", { "13800138000" } } });
        std::string error;
        // Appended oldest first, so the last entry becomes row 0. The third value is the length in
        // seconds: 3725 is later expected as "01:02:05" and 75 as "00:01:15". The "+86" on the
        // last number checks that it still finds the colleague stored as 13800138000.
        ASSERT_TRUE(platform::CallHistory::append({ { "10086", kStart, 0, 4 },
                                                     { "13900139000", kStart + 10, 75, 4 },
                                                     { "+8613800138000", kStart + 20, 3725, 5 } },
            &error))
            << error;
        TalkRecordHandle::shareTalkRecordHandle()->reloadCallLogs();
    }

    // Both tabs in a tab bar controller, each in its own navigation stack.
    void showTabs()
    {
        // The records tab is index 0 and the dial tab index 1, which is what selectTab takes. The
        // records stack is kept in its own member because pushed detail screens are looked up
        // there.
        records = std::make_shared<CallHistoryViewController>();
        dial = std::make_shared<CallToViewController>();
        recordsStack = ui::NavigationController::initWithRootViewController(records);
        tabs = std::make_shared<ui::TabBarController>();
        tabs->setViewControllers({ recordsStack, ui::NavigationController::initWithRootViewController(dial) });
        ui::ScreenDriver::show(*window, tabs);
    }

    void selectTab(int index)
    {
        // Sets the index directly instead of tapping the bar, then settles, so the checks that
        // follow see the tab after its appearance work has run.
        tabs->setSelectedIndex(index);
        ui::ScreenDriver::settle();
    }

    ui::TableView& table() { return *records->callhistoryTable(); }
    CallHistoryCell& cell(int row)
    {
        // The row must exist. The cast is to a reference, so a cell of another class throws
        // std::bad_cast and fails the test.
        return dynamic_cast<CallHistoryCell&>(*table().cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0)));
    }
    bool tapRow(int row) { return ui::ScreenDriver::tapRow(table(), ui::IndexPath::forRow(row, 0)); }
    RecordingDetail* pushedDetail()
    {
        // Null as long as another screen, such as the records list itself, is on top. Asserting
        // the result therefore also proves that the detail was pushed.
        return dynamic_cast<RecordingDetail*>(recordsStack->topViewController());
    }

    static double padY(Custom_keyBorad& pad) { return pad.view()->frame().y(); }

    static std::vector<std::string> animations(const char* name)
    {
        std::vector<std::string> out;
        // Keeps the recorded animations of one name and cuts each duration to three characters:
        // 0.3 becomes "0.300000" and then "0.3". Records pile up until Animation::reset, so the
        // size of the result counts the slides since SetUp.
        for (const ui::AnimationRecord& record : ui::Animation::records())
            if (record.name == name)
                out.push_back(std::to_string(record.duration).substr(0, 3));
        return out;
    }

    test::PinnedTimeZone zone;
    std::shared_ptr<apptest::RecordingAppDelegate> app = std::make_shared<apptest::RecordingAppDelegate>();
    int tabBarShown { 0 };
    int wentBack { 0 };
    // Filled by both detail hooks in call order, as "detail <module>" or "request <number>
    // <search_info>".
    std::vector<std::string> events;
    std::shared_ptr<CallHistoryViewController> records;
    std::shared_ptr<CallToViewController> dial;
    std::shared_ptr<ui::NavigationController> recordsStack;
    std::shared_ptr<ui::TabBarController> tabs;
};

TEST_F(CallTabsTest, ListsTheReadersCallsNewestFirstAndClearsTheMissedCount)
{
    jailbrokenLog();
    // Of the three entries just the unanswered one counts: 10086, with a length of 0. The count
    // must be read before showTabs, because the appearance of the tab clears it.
    ASSERT_EQ(TalkRecordHandle::shareTalkRecordHandle()->unreadCount(), 1);
    showTabs();

    EXPECT_EQ(table().numberOfRowsInSection(0), 3);
    EXPECT_EQ(table().rectForRowAtIndexPath(ui::IndexPath::forRow(1, 0)).height(), 60);
    // One row for each source of a name: the directory, the address book, and neither, where the
    // fixed text for unknown callers appears.
    EXPECT_EQ(cell(0).contactName().text(), "张三");
    EXPECT_EQ(cell(1).contactName().text(), "王芳");
    EXPECT_EQ(cell(2).contactName().text(), CallHistoryCell::kUnknownName);
    EXPECT_EQ(TalkRecordHandle::shareTalkRecordHandle()->unreadCount(), 0);
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
    // Fixes a lower bound only; the tab may ask for the bar more than once while it appears.
    EXPECT_GE(tabBarShown, 1);

    records->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_EQ(wentBack, 1);
}

TEST_F(CallTabsTest, WithoutAReadableLogEveryAppearanceShowsTheNoticeAndNoRows)
{
    showTabs();
    EXPECT_EQ(table().numberOfRowsInSection(0), 0);
    // There is no marker directory here, so the log can't be read and the first appearance has
    // already put up its notice.
    auto shown = ui::Toast::visibleToasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), CallHistoryViewController::kNotJailbrokenKey);
    EXPECT_EQ(shown[0]->position(), ui::ToastPosition::Bottom);
    EXPECT_EQ(shown[0]->offset(), 80);
    EXPECT_EQ(shown[0]->duration(), 2);

    selectTab(1);
    selectTab(0);
    // Coming back adds a second notice while the first is still up. Leaving, and showing the dial
    // tab, add none.
    EXPECT_EQ(ui::Toast::visibleToasts().size(), 2u);
}

TEST_F(CallTabsTest, WithThePadUpARowTapOnlyHidesItAndTheNextOpensTheDetail)
{
    jailbrokenLog();
    showTabs();
    // Must be in place before the pad goes down, as it can count only notifications posted during
    // its life.
    test::PostRecorder hidden { { Custom_keyBorad::kHiddenNotification } };

    records->dialButton()->sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_TRUE(records->customKeyBorad());
    Custom_keyBorad& pad = *records->customKeyBorad();
    EXPECT_TRUE(records->isKeyboardShow());
    EXPECT_EQ(padY(pad), kPadUpY);
    EXPECT_EQ(animations("keyBoradappear"), (std::vector<std::string> { "0.3" }));
    ASSERT_TRUE(pad.hideButton());

    // Digit keys are numbered from zero, so key 0 types "1" and key 1 types "2".
    ui::Driver::tapView(*pad.key(0));
    ui::Driver::tapView(*pad.key(1));
    EXPECT_EQ(pad.phoneValue(), "12");

    // The first row lies above the pad.
    ASSERT_TRUE(tapRow(0));
    // The first tap is spent on the pad: it goes down, posts its notification once and loses the
    // typed "12". No detail is made and the list stays on top.
    EXPECT_FALSE(records->isKeyboardShow());
    EXPECT_EQ(hidden.posts.size(), 1u);
    EXPECT_EQ(pad.phoneValue(), "");
    EXPECT_EQ(padY(pad), kPadDownY);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(recordsStack->topViewController(), records.get());

    ASSERT_TRUE(tapRow(0));
    ui::ScreenDriver::settle();
    ASSERT_TRUE(pushedDetail());
    // Row 0 is a colleague, so opening it gives two events, the detail and the request for the
    // person.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CallTabsTest, ThePadsHideButtonAndLeavingTheTabKeepThePadStateTrue)
{
    jailbrokenLog();
    showTabs();
    test::PostRecorder hidden { { Custom_keyBorad::kHiddenNotification } };
    // Called directly instead of through the dial button. The reference taken next is used to the
    // end of the test, which relies on the controller keeping the same pad.
    records->keyBoradShow();
    Custom_keyBorad& pad = *records->customKeyBorad();

    // Left with the pad up: it is up again on coming back.
    selectTab(1);
    selectTab(0);
    EXPECT_TRUE(records->isKeyboardShow());
    EXPECT_EQ(padY(pad), kPadUpY);

    ui::Driver::tapView(*pad.hideButton());
    // Still a single post after leaving and returning with the pad up: switching tabs doesn't
    // count as hiding it.
    EXPECT_EQ(hidden.posts.size(), 1u);
    EXPECT_FALSE(records->isKeyboardShow());
    EXPECT_EQ(padY(pad), kPadDownY);

    // Left with the pad down: it stays down, so a row tap opens the detail.
    selectTab(1);
    selectTab(0);
    EXPECT_EQ(padY(pad), kPadDownY);
    EXPECT_FALSE(records->isKeyboardShow());

    records->dialButton()->sendActionsForControlEvents(ui::TouchUpInside);
    EXPECT_EQ(padY(pad), kPadUpY);
    // Showing the pad again reuses the existing one and doesn't build a second.
    EXPECT_EQ(records->customKeyBorad().get(), &pad);
}

TEST_F(CallTabsTest, AColleagueRowAsksOnceForThePersonAfterTheDetailHasItsIdentity)
{
    jailbrokenLog();
    showTabs();
    ASSERT_EQ(cell(0).choseAddressModel(), CallHistoryCell::Colleague);
    ASSERT_TRUE(tapRow(0));
    ui::ScreenDriver::settle();

    // The order matters: the detail exists before the request goes out, so an answer has a screen
    // to go to. The request carries the number as logged, with "+86", and the directory id "E1".
    EXPECT_EQ(events, (std::vector<std::string> { "detail 2", "request +8613800138000 E1" }));
    RecordingDetail* detail = pushedDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->statusImgString, "call_out_icon.png");
    EXPECT_EQ(detail->person->callinPhoneNum, "+8613800138000");
    EXPECT_EQ(detail->person->name, "张三");
    EXPECT_EQ(detail->person->department, "研发部");
    EXPECT_EQ(detail->person->job, "工程师");
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds.
    EXPECT_EQ(detail->person->duration, "01:02:05");
    // The list of phones is left unset for a colleague, not set to an empty list; the contact row
    // in the next test does fill it.
    EXPECT_FALSE(detail->person->personal_phones);
}

TEST_F(CallTabsTest, AContactRowHandsOverThePhonesEmailsAndOrganization)
{
    jailbrokenLog();
    showTabs();
    ASSERT_TRUE(tapRow(1));
    ui::ScreenDriver::settle();

    // A phone contact opens as module 1 and sends no request, since its data comes from the
    // device's address book.
    EXPECT_EQ(events, (std::vector<std::string> { "detail 1" }));
    RecordingDetail* detail = pushedDetail();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->person->personal_phones);
    ASSERT_EQ(detail->person->personal_phones->size(), 1u);
    EXPECT_EQ((*detail->person->personal_phones)[0].dictionary().at("value").string(), "13900139000");
    ASSERT_TRUE(detail->person->emails);
    EXPECT_EQ(detail->person->emails->size(), 1u);
    EXPECT_EQ(detail->person->organization, "远景科技");
    EXPECT_EQ(detail->person->duration, "00:01:15");
}

TEST_F(CallTabsTest, AChangeOfTheDeviceContactsFromAWorkerReloadsTheShownTable)
{
    jailbrokenLog();
    showTabs();
    ASSERT_EQ(table().numberOfRowsInSection(0), 3);
    std::string error;
    ASSERT_TRUE(platform::CallHistory::append({ { "10010", kStart + 30, 5, 5 } }, &error)) << error;
    TalkRecordHandle::shareTalkRecordHandle()->reloadCallLogs();
    // Reloading the log alone doesn't redraw the table, so it still shows three rows. That makes
    // the fourth row below the work of the notification.
    EXPECT_EQ(ui::ScreenDriver::visibleRows(table()).size(), 3u);

    // The join makes sure the post is over before the main loop is polled. The redraw is expected
    // from that poll, on the main thread, not from the worker.
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(LocationGetContactsStruct::kChangedNotification);
    }).join();
    platform::RunLoop::main().poll();
    EXPECT_EQ(ui::ScreenDriver::visibleRows(table()).size(), 4u);
    // The new call is 10 seconds later than the colleague's, so it takes row 0 and pushes the
    // others down.
    EXPECT_EQ(cell(0).mobilephoneNumber().currentTitle(), "10010");
}

// Keys by what they type: digits, "*", "#"; "D" taps delete, "L" holds it.
TEST_F(CallTabsTest, TheKeypadTypesDeletesAndEmpties)
{
    showTabs();
    selectTab(1);
    Custom_keyBorad& pad = *dial->customKeyBorad();
    auto press = [&pad, this](const std::string& keys) {
        for (char c : keys) {
            int index = 0;
            switch (c) {
            case '*': index = Custom_keyBorad::StarKey; break;
            case '#': index = Custom_keyBorad::HashKey; break;
            case '0': index = Custom_keyBorad::ZeroKey; break;
            case 'D': index = Custom_keyBorad::DeleteKey; break;
            case 'L': {
                ui::Button& del = *pad.key(Custom_keyBorad::DeleteKey);
                // The press is given in window coordinates, so the middle of the key is converted
                // from the button's own. The continue below skips the ordinary tap, which would
                // act on the key a second time.
                const ui::Rect r = del.convertRectToView(del.bounds(), window.get());
                ui::Driver::longPress(*window, { r.midX(), r.midY() }, Custom_keyBorad::kLongPressDuration);
                continue;
            }
            // "1" gives index 0 and "9" gives 8; zero and the signs have keys of their own above.
            default: index = c - '1';
            }
            ui::Driver::tapView(*pad.key(index));
        }
    };
    struct Case {
        const char* keys;
        const char* shown;
    };
    // Deleting from an empty display leaves it empty, and forty digits go in whole, so the pad
    // sets no limit below that. The long number stays last because the first call after the loop
    // dials what it left behind.
    const Case cases[] = {
        { "123*0#", "123*0#" },
        { "123*0#D", "123*0" },
        { "123*0#L", "" },
        { "D", "" },
        { "4D5", "5" },
        { "9876543210987654321098765432109876543210", "9876543210987654321098765432109876543210" },
    };
    for (const Case& c : cases) {
        // The cases share one pad, so each starts from an empty display.
        pad.delAllPhoneValue();
        press(c.keys);
        EXPECT_EQ(pad.phoneValue(), c.shown) << c.keys;
    }

    // Dialled whole, as typed, but "#" escaped so that no URL reader takes
    // the rest for a fragment.
    pad.phoneCall();
    pad.delAllPhoneValue();
    press("123*0#");
    ui::Driver::tapView(*pad.key(Custom_keyBorad::CallKey));
    // Only "#" is changed, to "%23"; "*" goes through as typed. Calling also leaves the number on
    // the display, as the next check shows.
    EXPECT_EQ(ui::Application::shared().openedURLs(),
        (std::vector<std::string> { "tel://9876543210987654321098765432109876543210", "tel://123*0%23" }));
    EXPECT_EQ(pad.phoneValue(), "123*0#");

    // An empty display calls nothing.
    pad.delAllPhoneValue();
    pad.phoneCall();
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), 2u);
}

TEST_F(CallTabsTest, ADeviceThatCannotCallSaysSo)
{
    showTabs();
    selectTab(1);
    // Switched off before the call, so that the pad finds the scheme unavailable and shows its
    // alert instead of opening a URL.
    ui::Application::shared().setCanOpenScheme("tel", false);
    Custom_keyBorad& pad = *dial->customKeyBorad();
    ui::Driver::tapView(*pad.key(0));
    pad.phoneCall();
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), Custom_keyBorad::kCannotCallText);
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles().size(), 1u);
}

TEST_F(CallTabsTest, TheDialTabsPadHasNoHideButtonSitsAboveTheBarAndKeepsItsNumber)
{
    showTabs();
    selectTab(1);
    Custom_keyBorad& pad = *dial->customKeyBorad();
    EXPECT_FALSE(pad.hideButton());
    EXPECT_EQ(padY(pad), kPadUpY);
    EXPECT_EQ(pad.view()->superview(), dial->view().get());
    // The number of slides up to here isn't fixed beyond at least one, so it is kept as a base and
    // the return to the tab is measured against it.
    const std::size_t slides = animations("keyBoradappear").size();
    EXPECT_GE(slides, 1u);

    ui::Driver::tapView(*pad.key(4));
    ui::Driver::tapView(*pad.key(Custom_keyBorad::HashKey));
    selectTab(0);
    selectTab(1);
    EXPECT_EQ(pad.phoneValue(), "5#");
    EXPECT_EQ(padY(pad), kPadUpY);
    // It slid in again on coming back.
    EXPECT_EQ(animations("keyBoradappear").size(), slides + 1);
}

TEST_F(CallTabsTest, TheDialTabPutsItsPadInPlaceWithoutAnimationWhenItsViewLoads)
{
    auto tab = std::make_shared<CallToViewController>();
    // Asking for the view loads it without a window or a tab bar, so the tab never appears. The
    // pad must already be at its raised place, with no slide recorded.
    tab->view();
    ASSERT_TRUE(tab->customKeyBorad());
    EXPECT_EQ(padY(*tab->customKeyBorad()), kPadUpY);
    EXPECT_TRUE(animations("keyBoradappear").empty());
}

TEST_F(CallTabsTest, AddingNeedsANumberAndOffersTheCardWithOnePersonalPhone)
{
    jailbrokenLog();
    showTabs();
    selectTab(1);
    Custom_keyBorad& pad = *dial->customKeyBorad();

    ui::Driver::tapView(*pad.key(Custom_keyBorad::AddKey));
    auto shown = ui::Toast::visibleToasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->text(), Custom_keyBorad::kNoNumberText);
    EXPECT_EQ(shown[0]->position(), ui::ToastPosition::Top);
    EXPECT_EQ(shown[0]->offset(), 70);
    EXPECT_EQ(shown[0]->duration(), 1.5);
    // With an empty display the notice is all that happens: no navigation stack is made for a
    // card.
    EXPECT_FALSE(dial->myNav());

    // Turns digits into key indexes: "1" is 0, "8" is 7, "6" is 5, and "0" has its own key.
    for (char digit : std::string("10086"))
        ui::Driver::tapView(*pad.key(digit == '0' ? Custom_keyBorad::ZeroKey : digit - '1'));
    ui::Driver::tapView(*pad.key(Custom_keyBorad::AddKey));
    ui::ScreenDriver::settle();
    ASSERT_TRUE(dial->myNav());
    auto* card = dynamic_cast<ui::UnknownPersonViewController*>(dial->myNav()->topViewController());
    ASSERT_TRUE(card);
    // The tab bar controller presents the card, not the dial tab, so that is where the test looks
    // for it both now and after it closes.
    EXPECT_EQ(tabs->presentedViewController(), dial->myNav().get());
    EXPECT_EQ(card->displayedPerson().phones,
        (platform::AddressBookMultiValue { { calltabs::kPersonalPhoneLabel, "10086" } }));
    EXPECT_FALSE(card->displayedPerson().firstName);
    EXPECT_EQ(card->message(), calltabs::kAddContactMessage);
    EXPECT_FALSE(card->allowsActions());
    EXPECT_TRUE(card->allowsAddingToAddressBook());
    EXPECT_EQ(pad.phoneValue(), "10086");

    // "返回" keeps nothing.
    ASSERT_TRUE(card->navigationItem().leftBarButtonItem());
    EXPECT_EQ(card->navigationItem().leftBarButtonItem()->title(), calltabs::kBackTitle);
    card->navigationItem().leftBarButtonItem()->press();
    ui::ScreenDriver::settle();
    EXPECT_FALSE(tabs->presentedViewController());
    // Still just the contact stored in SetUp, so going back wrote nothing to the device.
    EXPECT_EQ(stored().size(), 1u);
}

TEST_F(CallTabsTest, SavingANumberFromTheRecordsPadNamesItsCallerAfterTheStoreReloads)
{
    jailbrokenLog();
    showTabs();
    test::PostRecorder changed { { LocationGetContactsStruct::kChangedNotification } };
    records->keyBoradShow();
    // Starts the adding step directly, without typing the number on the pad first.
    records->addToAddressBook("10086");
    ui::ScreenDriver::settle();
    ASSERT_EQ(tabs->presentedViewController(), records->myNav().get());
    auto* card = dynamic_cast<ui::UnknownPersonViewController*>(records->myNav()->topViewController());
    ASSERT_TRUE(card);
    // A changed copy goes back into the card in place of typing a name; the phone number it
    // already holds is kept.
    platform::AddressBookPerson named = card->displayedPerson();
    named.firstName = "客服";
    card->setDisplayedPerson(named);
    card->createNewContact();
    ui::ScreenDriver::settle();

    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(stored().size(), 2u);
    // The change notice comes some time after the save, so the test waits for it, up to a limit.
    // The extra poll then runs work that the notice itself queued, such as the table reload.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&changed] { return !changed.posts.empty(); }, 20));
    platform::RunLoop::main().poll();
    // Row 2 is the 10086 call, which had no known caller before. Both its name and its kind must
    // change once the address book has been read again.
    EXPECT_EQ(cell(2).contactName().text(), "客服");
    EXPECT_EQ(cell(2).choseAddressModel(), CallHistoryCell::PhoneContact);
}

} // namespace calltabs_test
