// The call card against the in-process demo enterprise: its rows for each
// identity, which person-detail answers it takes, relations, blocking
// through the contacts area, adding to the address book, the call / text
// texts, and the number report screen.

#include "app/callhistory/CallHistoryPersonalViewController.h"

#include "app/shell/SkinManager.h"
#include "app/callhistory/BlackListDataHandle.h"
#include "app/callhistory/BlackListViewController.h"
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/ReportViewController.h"
#include "app/shell/SqlBlackListDabase.h"
#include "app/shell/UserInfo.h"
#include "app/widgets/CustomTabBarController.h"
#include "foundation/ravo_log.h"
#include "platform/device/AddressBook.h"
#include "platform/device/DeviceFacts.h"
#include "platform/device/MessageComposer.h"
#include "platform/core/DeviceRoot.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UnknownPersonViewController.h"
#include "platform/ui/Window.h"
#include "tests/app/contacts/SignedInDirectoryFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Card = CallHistoryPersonalViewController;
using Texts = std::vector<std::string>;

// Makes the call record the tests start from. Organization, department, job, phones and mails are
// left as they are by default, and a test that needs rows from them sets them itself.
std::shared_ptr<callHistoryPersonInfor> caller(const std::string& number, const std::string& name)
{
    auto person = std::make_shared<callHistoryPersonInfor>();
    person->callinPhoneNum = number;
    person->name = name;
    person->time = "今天 09:30";
    person->duration = "00:02:07";
    return person;
}

// "label|value|model" per row.
Texts describe(const std::vector<CallHistoryCellData>& rows)
{
    Texts out;
    // A label or value that is unset reads the same as an empty one here, so these texts cannot
    // tell the two apart.
    for (const auto& row : rows)
        out.push_back(row.label.value_or("") + "|" + row.value.value_or("") + "|" + std::to_string(row.model));
    return out;
}

// Calls the static row builder directly, without a screen or a server, so it shows which source
// each identity draws on.
TEST(CallHistoryPersonalRows, EachIdentityListsItsOwnRows)
{
    auto detail = std::make_shared<ContactPersonEntity>();
    detail->setPersonal_phones(ContactPersonEntity::PhoneList { "138" });
    detail->setBusiness_phones(ContactPersonEntity::PhoneList { "010-1", "010-2" });
    detail->setMatched_phones(ContactPersonEntity::PhoneList { "137" });
    detail->setMail("a@corp.test");
    auto person = caller("13800138000", "张三");
    // An empty organization adds no row: none of the expected lists below has one.
    person->organization = "";
    person->department = "研发部";
    person->job = "工程师";
    person->personal_phones = platform::Array { userInfoTexts({ { "label", "手机" }, { "value", "139 0000" } }) };
    person->emails = platform::Array { userInfoTexts({ { "emailLabel", "工作" }, { "emailContent", "z@home.test" } }) };
    struct Case {
        const char* name;
        int identity;
        bool withDetail;
        Texts rows;
    };
    // The last field is the row's model: 0 for plain text, 1 for a mail address, 2 for a phone
    // number. A colleague's numbers come from the detail, which may be null while the answer is
    // under way. A phone contact's come from the record, with a colon added to the stored label.
    // An unknown caller gets just the calling number, even when a detail is passed in.
    const Case cases[] = {
        { "colleague, detail", Card::Colleague, true,
            { "部       门:|研发部|0", "职       位:|工程师|0", "个人电话:|138|2", "工作电话:|010-1|2", "工作电话:|010-2|2",
                "其他电话:|137|2", "电子邮件:|a@corp.test|1" } },
        { "colleague, no detail yet", Card::Colleague, false, { "部       门:|研发部|0", "职       位:|工程师|0" } },
        { "phone contact", Card::PhoneContact, false,
            { "部       门:|研发部|0", "职       位:|工程师|0", "手机:|139 0000|2", "工作:|z@home.test|1" } },
        { "unknown", Card::Unknown, true, { "部       门:|研发部|0", "职       位:|工程师|0", "手机号码:|13800138000|2" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(describe(Card::informationRows(person.get(), each.identity, each.withDetail ? detail.get() : nullptr)),
            each.rows);
    }
}

// Asks the reachability stand-in, as the application does.
class NetworkDelegate : public apptest::RecordingAppDelegate {
public:
    bool checkNetworkIsOK() override { return checkNewWork(false); }
};

// An empty screen registered under the class name of every tab, so the contacts area can be built
// without the real ones.
class TabScreen : public RootViewController { };

// Builds the contacts area on a navigation stack in the window, with the card pushed inside the
// area's first tab. A test calls make() and push(), and for a colleague also answered(), before it
// looks at the rows.
class CallDetailTest : public contactstest::SignedInDirectoryFixture {
protected:
    void SetUp() override
    {
        delegate = std::make_shared<NetworkDelegate>();
        platform::AddressBook::resetProcessState();
        SqlBlackListDabase::Destroy();
        BlackListViewController::setFromCallHistory(false);
        SignedInDirectoryFixture::SetUp();
        // A fatal failure in the base's SetUp returns from that function only. Without this check
        // the set-up would go on with a sign-in that did not succeed.
        if (HasFatalFailure())
            return;
        platform::UserDefaults::standard().setObjectForKey(platform::Value(true), "kDomainEnter");
        // The contacts area with a call list tab and the blacklist tab.
        for (const auto& tab : ContactRootViewController::tabs())
            ui::ScreenRegistry::registerClass<TabScreen>(tab.className);
        // Comes after the loop, which has put the empty screen under the blacklist's name too.
        // This registration has to be the last one for that name, since the blocking test needs
        // the real screen in its tab.
        registerBlackListScreen();
        // Connects the blacklist's back button to the area: show the call list and hide the bar.
        // The shared controller is looked up at each call, not captured, so the callbacks hold no
        // pointer to an area that has gone. The third callback, the one for leaving the area,
        // stays empty.
        BlackListViewController::setContactArea({
            [] { ContactRootViewController::shareController()->hideRealTabBar(); },
            [](int index) { ContactRootViewController::shareController()->selectItemIndex(index); }, {} });
        area = ContactRootViewController::shareController();
        home = ui::NavigationController::initWithRootViewController(std::make_shared<RootViewController>());
        ui::ScreenDriver::show(*window, home);
        home->pushViewController(area, false);
        ui::ScreenDriver::settle();
        // Drops the requests made while signing in and building the area, so a count in a test
        // covers that test's own.
        server.clearRecords();
    }

    void TearDown() override
    {
        ui::PopupPanel::reset();
        ui::Toast::reset();
        // The card, the area and the stack are let go before the shared controller is asked to go;
        // a pointer still held here would keep the area alive into the next test.
        card.reset();
        area.reset();
        home.reset();
        ContactRootViewController::attemptDealloc();
        BlackListViewController::setContactArea({});
        BlackListViewController::setFromCallHistory(false);
        for (const auto& tab : ContactRootViewController::tabs())
            ui::ScreenRegistry::unregisterClass(tab.className);
        LocationGetContactsStruct::attemptDealloc();
        platform::AddressBook::resetProcessState();
        SqlBlackListDabase::Destroy();
        SignedInDirectoryFixture::TearDown();
    }

    ui::NavigationController& callTab()
    {
        // The call list is tab 0. at() and the cast to a reference both throw when the tab is
        // missing or is not a navigation stack, so a wrong set-up fails here and not later.
        return dynamic_cast<ui::NavigationController&>(*area->tabBarController()->viewControllers().at(0));
    }

    // The creator's order: init, identity, (detail request), status, record.
    Card& make(int identity, std::shared_ptr<callHistoryPersonInfor> person, const std::string& searchInfo = {})
    {
        // Only a colleague's card gets a request id and asks the server; the others pass 0 and
        // wait for nothing. The id is handed to the card before the request is sent, because a
        // cached answer arrives during the request call and would otherwise find a card that does
        // not know it.
        card = Card::init();
        const auto asked = identity == Card::Colleague ? ContactsAdapter::newRequestId() : 0;
        card->setModule(identity, asked);
        if (identity == Card::Colleague) {
            IContacts::ContactsPersonDetailRequestStruct request;
            request.main_number = person->callinPhoneNum.value_or("");
            request.search_info = searchInfo;
            adapter().contactsPersonDetail(request, asked);
        }
        card->setStatusImgString("call_in.png");
        // The record is moved away here, so the number for the request has to be read from it
        // earlier.
        card->setAPerson(std::move(person));
        return *card;
    }

    void push()
    {
        callTab().pushViewController(card, true);
        ui::ScreenDriver::settle();
    }

    // Waits for the card's own answer.
    void answered() { ASSERT_TRUE(test::pumpUntil([&] { return !card->waitingView(); })); ui::ScreenDriver::settle(); }

    ui::Button* headerButton(int tag)
    {
        // Scrolls to the top first, so that the header is in view when it is asked for. Gives null
        // when there is no such header or no button with this tag, and the caller has to check.
        ui::TableView& table = *card->personalTable();
        table.scrollToRowAtIndexPath({ 0, 0 }, ui::TableViewScrollPosition::Top, false);
        ui::View* header = table.headerViewForSection(Card::Superiors);
        return header ? dynamic_cast<ui::Button*>(header->viewWithTag(tag)) : nullptr;
    }

    // Returns a toast's text only when exactly one is up. With none it gives "<0 toasts>", which
    // matches no expected text and still says in the failure message what was there.
    std::string onlyToast()
    {
        const auto toasts = ui::Toast::visibleToasts();
        return toasts.size() == 1 ? toasts[0]->text() : "<" + std::to_string(toasts.size()) + " toasts>";
    }

    // Sends a hand-made answer by the same notification the card listens to, for cases the server
    // does not produce on demand. The card takes it only if it carries the right request id.
    void post(platform::Dictionary info)
    {
        platform::NotificationCenter::defaultCenter().post(ContactsAdapter::kPersonDetailNotification, std::move(info));
        ui::ScreenDriver::settle();
    }

    std::shared_ptr<ContactRootViewController> area;
    std::shared_ptr<ui::NavigationController> home;
    std::shared_ptr<Card> card;
};

TEST_F(CallDetailTest, ACachedAnswerBeforeTheViewIsKeptWithTheCallsDepartmentAndPosition)
{
    // A first request fills the answer cache; the creator's request is then
    // answered during the call itself.
    IContacts::ContactsPersonDetailRequestStruct warm;
    warm.search_info = "zhangsan";
    adapter().contactsPersonDetail(warm);
    // The cache is filled once this answer has been posted; without the wait the request below
    // would go to the server and be answered later.
    ASSERT_TRUE(waitForPosts(1));

    auto person = caller("13800138000", "张三");
    person->department = "通话部门";
    person->job = "通话职位";
    card = Card::init();
    const auto asked = ContactsAdapter::newRequestId();
    card->setModule(Card::Colleague, asked);
    // The overlay is up as soon as the identity is set, before the request is even sent. It hangs
    // on the window, so it shows although the card has not been pushed.
    EXPECT_TRUE(card->waitingView());
    EXPECT_EQ(card->waitingView()->superview(), window.get());
    EXPECT_EQ(card->waitingView()->frame().y(), 44);
    IContacts::ContactsPersonDetailRequestStruct request;
    request.search_info = "zhangsan";
    adapter().contactsPersonDetail(request, asked);
    // The main loop has not run since the request, so the overlay can only have gone during the
    // call itself.
    EXPECT_FALSE(card->waitingView());
    ASSERT_TRUE(card->d_contactPersonEntity());
    // Set after the answer, and the department and position of the call still win: the rows show
    // 通话部门 and not what the directory gave. The phone row comes from the answer, as the record has
    // no list of phones.
    card->setAPerson(person);
    push();

    const Texts rows = describe(card->datasource());
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "部       门:|通话部门|0");
    EXPECT_EQ(rows[1], "职       位:|通话职位|0");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "个人电话:|13800138000|2"), rows.end());
    EXPECT_EQ(card->headerName(), "张三");
    EXPECT_FALSE(card->managerSource().empty());
}

TEST_F(CallDetailTest, ALaterAnswerFillsRowsHeaderAndRelations)
{
    make(Card::Colleague, caller("13900139000", "李四"), "lisi");
    // Answers come on the main loop, which has not run yet.
    EXPECT_TRUE(card->waitingView());
    // No rows yet, because the record has neither department nor job and the answer is still to
    // come. The department checked below is therefore the answer's, unlike in the test above,
    // where the call brought its own.
    EXPECT_TRUE(card->datasource().empty());
    push();
    answered();
    const Texts rows = describe(card->datasource());
    EXPECT_EQ(rows.front(), "部       门:|研发部|0");
    for (const char* label : { "个人电话:", "其他电话:", "电子邮件:" })
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.rfind(label, 0) == 0; }))
            << label;
    EXPECT_EQ(card->headerName(), "李四");
    EXPECT_EQ(card->workStateShown(), "");
    // 李四 leads the department: subordinates give a third section.
    ASSERT_FALSE(card->coWorkSource().empty());
    EXPECT_EQ(card->personalTable()->numberOfSections(), 3);
    // The section has one row more than it has people, so a person's row number is not the same as
    // the index in the source list.
    EXPECT_EQ(card->personalTable()->numberOfRowsInSection(Card::Subordinates), int(card->coWorkSource().size()) + 1);
    EXPECT_EQ(card->tableViewHeightForHeaderInSection(*card->personalTable(), Card::Superiors), 60);
}

TEST_F(CallDetailTest, OnlyItsOwnAnswerChangesTheCardAndARefusalKeepsTheRows)
{
    // An unknown number's card and another screen's found answer.
    make(Card::Unknown, caller("02166778899", Card::kUnknownName));
    push();
    const Texts before = describe(card->datasource());
    IContacts::ContactsPersonDetailRequestStruct other;
    other.search_info = "wangwu";
    adapter().contactsPersonDetail(other);
    ASSERT_TRUE(waitForPosts(1));
    // Lets the card handle whatever was posted before the rows are compared; checked earlier, they
    // would be unchanged for the wrong reason.
    ui::ScreenDriver::settle();
    EXPECT_EQ(describe(card->datasource()), before);
    EXPECT_EQ(card->headerName(), Card::kUnknownName);
    EXPECT_FALSE(card->d_contactPersonEntity());

    // A colleague whose own request the server refuses: rows kept, toast.
    auto person = caller("13911112222", "某同事");
    person->department = "销售部";
    make(Card::Colleague, person, "nobody-here");
    push();
    answered();
    // One row only: the record has a department but no job, and the refused answer adds nothing.
    EXPECT_EQ(describe(card->datasource()), (Texts { "部       门:|销售部|0" }));
    EXPECT_EQ(card->headerName(), "某同事");
    EXPECT_EQ(ui::Toast::visibleToasts().size(), 1u);
    EXPECT_FALSE(card->d_contactPersonEntity());
}

TEST_F(CallDetailTest, TheAnswerGoesToTheDebugLogAndNotToStandardOutput)
{
    // The process id in the name keeps test runs that go on side by side from writing to the same
    // log.
    const auto dir = std::filesystem::temp_directory_path() / ("calldetail-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_EQ(ravo_log_init(dir.c_str()), 0);
    // Starts before the card is made, so that everything printed up to the answer is caught.
    // answered() returns here even when its wait fails, so the capture is ended in either case.
    testing::internal::CaptureStdout();
    make(Card::Colleague, caller("13800138000", "张三"), "zhangsan");
    answered();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("personDetail ="), std::string::npos);
    // Read while the log is still open, so the entry must have reached the file by the time the
    // answer has been handled. The log is shut down before its directory is removed.
    std::ifstream file(dir / "ravo.log");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("personDetail ="), std::string::npos);
    EXPECT_NE(text.str().find("dataDetail"), std::string::npos);
    ravo_log_shutdown();
    std::filesystem::remove_all(dir);
}

TEST_F(CallDetailTest, ARelationOpensItsCardOrToastsAndIsTakenOnlyUnderTheOverlay)
{
    make(Card::Colleague, caller("13800138000", "张三"), "zhangsan");
    push();
    answered();
    ASSERT_FALSE(card->managerSource().empty());
    // Forgets the request for the card's own detail, so the single hit counted below is the one
    // for the relation.
    server.clearRecords();
    ui::ScreenDriver::selectRow(*card->personalTable(), { Card::Superiors, 1 });
    EXPECT_TRUE(card->waitingView());
    answered();
    EXPECT_EQ(server.hits("GET", "/interface2/contacts/person_detail.json"), 1);
    auto* next = dynamic_cast<ContactPersonDetailViewController*>(callTab().topViewController());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->d_contactEntityData()->name(), "李四");

    callTab().popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    ui::Toast::reset();
    // An expired sign-in posts no answer: the overlay stays until one comes.
    useToken("Expired-Token");
    ui::ScreenDriver::selectRow(*card->personalTable(), { Card::Superiors, 1 });
    EXPECT_TRUE(card->waitingView());
    // A failure under the overlay toasts; the same answer without it does nothing.
    auto failure = userInfoTexts({ { "PersonDetailErrorCode", "7" }, { "RequstResultCode", "0" } });
    // Without the id of the relation's request the card would take this for another screen's
    // answer. relationRequest() is read after the second tap, as that tap is the request still
    // open.
    setUserInfoText(failure, ContactsAdapter::kRequestIdKey, std::to_string(card->relationRequest()));
    post(failure);
    EXPECT_EQ(onlyToast(), Card::kNotFoundText);
    EXPECT_EQ(ui::Toast::visibleToasts()[0]->duration(), 1.5);
    EXPECT_FALSE(card->waitingView());
    ui::Toast::reset();
    // The same answer, id included, comes a second time. The overlay went with the first, and its
    // absence alone makes the card ignore it: no toast and no new screen.
    post(failure);
    EXPECT_TRUE(ui::Toast::visibleToasts().empty());
    EXPECT_EQ(callTab().topViewController(), card.get());
}

TEST_F(CallDetailTest, APhoneContactHasNoButtonHeader)
{
    auto person = caller("13312345670", "小王");
    person->personal_phones = platform::Array { userInfoTexts({ { "label", "住宅" }, { "value", "13312345670" } }) };
    make(Card::PhoneContact, person);
    push();
    EXPECT_EQ(card->tableViewHeightForHeaderInSection(*card->personalTable(), Card::Superiors), 0);
    // At height 0 the table shows no header, so the view is asked for directly and not through
    // headerButton(). The add button exists but is hidden, while the report button is not made for
    // a phone contact.
    auto header = card->tableViewViewForHeaderInSection(*card->personalTable(), Card::Superiors);
    auto* add = dynamic_cast<ui::Button*>(header->viewWithTag(Card::kAddButtonTag));
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isHidden());
    EXPECT_EQ(header->viewWithTag(Card::kReportButtonTag), nullptr);
    EXPECT_EQ(describe(card->datasource()), (Texts { "住宅:|13312345670|2" }));
}

TEST_F(CallDetailTest, BlockingSwitchesToTheBlacklistAndComingBackLandsOnTheCallList)
{
    make(Card::Unknown, caller("136 3938 5468", Card::kUnknownName));
    push();
    EXPECT_EQ(card->tableViewHeightForHeaderInSection(*card->personalTable(), Card::Superiors), 100);
    ASSERT_NE(headerButton(Card::kReportButtonTag), nullptr);
    ui::Button* block = headerButton(Card::kBlacklistButtonTag);
    ASSERT_NE(block, nullptr);
    // One tap has four results: the toast, the switch to the blacklist tab, the flag for that
    // tab's back button and a visible tab bar. The number goes into the file as it stands, spaces
    // included, and comes first because the list is newest first.
    block->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_EQ(onlyToast(), Card::kBlockedText);
    EXPECT_EQ(area->tabBarController()->selectedIndex(), ContactRootViewController::BlacklistTab);
    EXPECT_TRUE(BlackListViewController::getFromCallHistory());
    EXPECT_FALSE(area->tabBarController()->tabBarBackGroundView()->isHidden());
    EXPECT_EQ(BlackListDataHandle::getBlackListMembersWithPhoneNumbers().front(), "136 3938 5468");

    // The blacklist's back button: the call list, without the card.
    auto& blacklistTab = dynamic_cast<ui::NavigationController&>(*area->tabBarController()->viewControllers().at(3));
    auto* blacklist = dynamic_cast<BlackListViewController*>(blacklistTab.topViewController());
    ASSERT_NE(blacklist, nullptr);
    // With the flag set, the back button selects the call list through the callbacks from SetUp
    // and clears the flag. The card has been taken off the call tab's stack by then.
    blacklist->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_EQ(area->tabBarController()->selectedIndex(), ContactRootViewController::CallRecordsTab);
    EXPECT_NE(callTab().topViewController(), card.get());
    EXPECT_FALSE(BlackListViewController::getFromCallHistory());

    ui::Toast::reset();
    // The card is off the stack but the fixture still holds it, so it can be asked to block the
    // same number again. The toasts were cleared before, or onlyToast() would see two.
    card->addToBlackList();
    EXPECT_EQ(onlyToast(), Card::kAlreadyBlockedText);
}

TEST_F(CallDetailTest, AFailedInsertToastsAndStays)
{
    // A blacklist file that is no database (permissions do not stop root).
    SqlBlackListDabase::Destroy();
    // The file is filled with bytes that are no SQLite header, so statements on it fail. The
    // stream is a temporary and closes at the end of this line, which puts the bytes in place
    // before the card opens the file.
    std::ofstream(platform::DeviceRoot::dataDirectory() + "/myblacklist.sqlite3") << std::string(4096, 'x');
    make(Card::Unknown, caller("18577165149", Card::kUnknownName));
    push();
    card->addToBlackList();
    EXPECT_EQ(onlyToast(), Card::kBlockFailedText);
    EXPECT_EQ(area->tabBarController()->selectedIndex(), ContactRootViewController::CallRecordsTab);
    EXPECT_FALSE(BlackListViewController::getFromCallHistory());
}

TEST_F(CallDetailTest, TheRecordToAddFollowsTheChoice)
{
    make(Card::Unknown, caller("02166778899", Card::kUnknownName));
    auto record = card->personRecord(3);
    EXPECT_EQ(record.firstName, Card::kUnknownName);
    ASSERT_EQ(record.phones.size(), 1u);
    EXPECT_EQ(record.phones[0].label, "个人电话");
    EXPECT_EQ(record.phones[0].value, "02166778899");

    auto person = caller("13800138000", "张三");
    make(Card::Colleague, person, "zhangsan");
    answered();
    record = card->personRecord(1);
    EXPECT_EQ(record.jobTitle, "软件工程师");
    EXPECT_EQ(record.department, "研发部");
    ASSERT_EQ(record.emails.size(), 1u);
    EXPECT_EQ(record.emails[0].label, "电子邮件");
    EXPECT_FALSE(record.phones.empty());
    // Choice 0 leaves out what choice 1 added for the same colleague: no job title and no mails.
    record = card->personRecord(0);
    EXPECT_FALSE(record.jobTitle);
    EXPECT_TRUE(record.emails.empty());

    // A colleague whose detail lists no phones: the name only.
    card = Card::init();
    const auto asked = ContactsAdapter::newRequestId();
    card->setModule(Card::Colleague, asked);
    card->setAPerson(caller("1", "赵六"));
    auto bare = std::make_shared<ContactPersonEntity>();
    platform::Dictionary info = userInfoTexts({ { "PersonDetailErrorCode", "0" }, { "RequstResultCode", "0" },
                                                { ContactsAdapter::kRequestIdKey, std::to_string(asked) } });
    // Added separately, because userInfoTexts takes texts and this value is the detail object. The
    // entity is left empty, so the record gets no phones, not even the "1" the call came from.
    info["dataDetail"] = platform::Value(bare);
    post(info);
    record = card->personRecord(0);
    EXPECT_EQ(record.firstName, "赵六");
    EXPECT_TRUE(record.phones.empty());

    // Back from the card selects the call list; resolving reloads and hides the bar.
    push();
    card->isAllPersonMessage();
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
    ui::ScreenDriver::settle();
    ASSERT_TRUE(card->myNav());
    // Moves to another tab first; otherwise the call list would be selected already and the check
    // after going back would prove nothing.
    area->selectItemIndex(ContactRootViewController::BlacklistTab);
    card->backToCallHisstory();
    ui::ScreenDriver::settle();
    EXPECT_EQ(area->tabBarController()->selectedIndex(), ContactRootViewController::CallRecordsTab);
    // Shows the bar so that finding it hidden below is the work of the resolve call. That call is
    // made with a null person, which the card has to accept.
    area->showRealTabBar();
    auto* unknown = dynamic_cast<ui::UnknownPersonViewController*>(card->myNav()->topViewController());
    ASSERT_NE(unknown, nullptr);
    card->unknownPersonViewControllerDidResolveToPerson(*unknown, nullptr);
    ui::ScreenDriver::settle();
    EXPECT_TRUE(area->tabBarController()->tabBarBackGroundView()->isHidden());
}

TEST_F(CallDetailTest, CallAndTextFailuresAndComposerResultsUseTheCardsTexts)
{
    make(Card::Unknown, caller("13", Card::kUnknownName));
    push();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int button;
        const char* alert;
    };
    // Button 0 calls and button 1 sends a text. The number "13" is refused for a text because it
    // is too short, while for a call the missing "tel" scheme is reported. Nothing turns that
    // scheme on again, so the second case runs with it off.
    const Case cases[] = {
        { "tel cannot open", [] { ui::Application::shared().setCanOpenScheme("tel", false); }, 0, "没有插入SIM卡" },
        { "short number", [] {}, 1, "联系人电话号码有问题" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        each.arrange();
        ui::ScreenDriver::selectRow(*card->personalTable(), { 0, 0 });
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(each.button));
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), each.alert);
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    }

    card->setAPerson(caller("13800138000", Card::kUnknownName));
    // Builds the rows again from the new record, so that row 0 offers the full number and the
    // alert below is about the device and not about a short number.
    card->initDataSoucrForTable();
    platform::DeviceFacts::setHardwareModel("iPod5,1");
    ui::ScreenDriver::selectRow(*card->personalTable(), { 0, 0 });
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(1));
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "当前设备不支持拨号或号码有误");
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));

    platform::DeviceFacts::setHardwareModel("iPhone5,2");
    ui::Application::shared().setCanOpenScheme("sms", true);
    ui::ScreenDriver::selectRow(*card->personalTable(), { 0, 0 });
    ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(1));
    ui::ScreenDriver::settle();
    auto outbox = platform::MessageComposer::shared().outbox();
    ASSERT_FALSE(outbox.empty());
    ASSERT_TRUE(platform::MessageComposer::shared().finish(outbox.back().identifier,
        platform::MessageComposeResult::Cancelled));
    // The composer's result reaches the card on the main loop, so the loop has to run once before
    // the toast is looked for.
    platform::RunLoop::main().poll();
    ui::ScreenDriver::settle();
    EXPECT_EQ(onlyToast(), "取消操作");
}

// ---------------------------------------------------------------------------
// The number report screen

class ReportTest : public CallDetailTest {
protected:
    // Needs a pushed card whose header has the report button. ASSERT cannot be used in a function
    // that returns a value, so a wrong screen is noted here and comes back as null, and the caller
    // has to assert on the result.
    std::shared_ptr<ReportViewController> tapReport()
    {
        headerButton(Card::kReportButtonTag)->sendActionsForControlEvents(ui::TouchUpInside);
        ui::ScreenDriver::settle();
        ui::ViewController* shown = ui::ScreenDriver::presentedScreen(*card);
        auto report = shown ? std::dynamic_pointer_cast<ReportViewController>(shown->shared_from_this()) : nullptr;
        EXPECT_NE(report, nullptr);
        return report;
    }

    bool toasted()
    {
        // A toast left from an earlier step would end this wait at once, so the tests reset the
        // toasts before the next report.
        const bool shown = test::pumpUntil([] { return !ui::Toast::visibleToasts().empty(); });
        ui::ScreenDriver::settle();
        return shown;
    }
};

TEST_F(ReportTest, TheChosenKindIsSentAndTheOutcomeToasted)
{
    const std::string number = "136 3938 5468";
    make(Card::Unknown, caller(number, Card::kUnknownName));
    push();
    auto report = tapReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->numLabel()->text(), number);
    // The bar is shown on purpose, so that finding it hidden after the report was accepted is the
    // report's doing.
    area->showRealTabBar();
    report->reportButtonClick();
    ASSERT_TRUE(toasted());
    ASSERT_EQ(enterprise->numberReports().size(), 1u);
    // No row was chosen, so this is the kind selected at the start, the first row. The number is
    // sent as it was called, with its spaces.
    EXPECT_EQ(enterprise->numberReports()[0].type, "推销");
    EXPECT_EQ(enterprise->numberReports()[0].number, number);
    EXPECT_EQ(enterprise->numberReports()[0].desc, "");
    EXPECT_EQ(onlyToast(), ReportViewController::kAcceptedText);
    const auto toast = ui::Toast::visibleToasts()[0];
    EXPECT_EQ(toast->position(), ui::ToastPosition::Bottom);
    EXPECT_EQ(toast->offset(), 70);
    EXPECT_EQ(toast->duration(), 2);
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*card), nullptr);
    EXPECT_TRUE(area->tabBarController()->tabBarBackGroundView()->isHidden());

    // The server refuses an empty number: the screen stays with its choice.
    ui::Toast::reset();
    report = tapReport();
    ASSERT_TRUE(report);
    ui::ScreenDriver::selectRow(*report->reportTable(), { 0, 1 });
    EXPECT_EQ(report->didSelectRow(), 1);
    // The report takes its number from the label, so emptying the label is enough to make the
    // server refuse.
    report->numLabel()->setText("");
    report->reportButtonClick();
    ASSERT_TRUE(toasted());
    EXPECT_EQ(onlyToast(), ReportViewController::kRefusedText);
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*card), report.get());
    EXPECT_EQ(report->didSelectRow(), 1);

    ui::Toast::reset();
    // Puts the number back on the same screen and sends again. The second entry has the kind
    // chosen before the refusal, and there are two entries after three tries, since the refused
    // one is not recorded.
    report->numLabel()->setText(number);
    report->reportButtonClick();
    ASSERT_TRUE(toasted());
    ASSERT_EQ(enterprise->numberReports().size(), 2u);
    EXPECT_EQ(enterprise->numberReports()[1].type, "骚扰");
    EXPECT_EQ(enterprise->numberReports()[1].number, number);
}

TEST_F(ReportTest, AnAnswerThatDoesNotSayTheReportWasAcceptedIsARefusal)
{
    make(Card::Unknown, caller("95588", Card::kUnknownName));
    push();
    auto report = tapReport();
    ASSERT_TRUE(report);
    struct Case {
        const char* name;
        // nullopt leaves the key out of the answer, while an empty text puts the key in without a
        // value; the two are separate cases.
        std::optional<std::string> resultCode;
    };
    for (const Case& c : { Case { "no result code", std::nullopt }, Case { "an empty one", "" },
                           Case { "one that is no number", "ok" } }) {
        SCOPED_TRACE(c.name);
        ui::Toast::reset();
        // errorCode "0" is present each time, so it alone must not pass for an acceptance; only
        // the result code is varied.
        platform::Dictionary info = userInfoTexts({ { "errorCode", "0" } });
        if (c.resultCode)
            setUserInfoText(info, "result_code", *c.resultCode);
        postUserInfo(ContactsAdapter::kAccusationNotification, std::move(info));
        ASSERT_TRUE(toasted());
        EXPECT_EQ(onlyToast(), ReportViewController::kRefusedText);
        EXPECT_EQ(ui::ScreenDriver::presentedScreen(*card), report.get());
    }
}

TEST_F(ReportTest, ChoosingAKindKeepsEveryRowsTextAndOneRadioPerRow)
{
    make(Card::Unknown, caller("95588", Card::kUnknownName));
    push();
    auto report = tapReport();
    ASSERT_TRUE(report);
    ui::TableView& table = *report->reportTable();
    // Per row: the texts it shows and its radios, "down" for the chosen one.
    const auto rows = [&] {
        Texts shown;
        for (int row = 0; row < 3; ++row) {
            ui::TableViewCell* cell = table.cellForRowAtIndexPath({ 0, row });
            // A missing cell gets its own text, so the comparison fails with the row named instead
            // of reading through a null pointer.
            if (!cell) {
                shown.push_back("<no cell>");
                continue;
            }
            std::string line;
            for (const std::string& text : ui::Driver::visibleTexts(*cell))
                line += text + " ";
            // Adds a word for every visible radio, so a reused cell that gained a second one would
            // read "up down" and fail. Chosen or not is told by comparing with the picture of the
            // lit radio.
            for (auto* image : ui::Driver::findAll<ui::ImageView>(*cell))
                if (image->tag() == ReportViewController::kRadioTag && ui::Driver::isVisible(*image))
                    line += image->image() == SkinManager::getImageWithName("radio_icon_down.png") ? "down " : "up ";
            shown.push_back(line);
        }
        return shown;
    };
    EXPECT_EQ(rows(), (Texts { "推销 down ", "骚扰 up ", "欺诈 up " }));
    // The rows are drawn again from reused cells after each choice.
    ui::ScreenDriver::selectRow(table, { 0, 1 });
    ui::ScreenDriver::settle();
    EXPECT_EQ(rows(), (Texts { "推销 up ", "骚扰 down ", "欺诈 up " }));
    // Choosing row 1 a second time must not disturb the next choice: after row 2 is tapped, that
    // row alone is down.
    ui::ScreenDriver::selectRow(table, { 0, 1 });
    ui::ScreenDriver::selectRow(table, { 0, 2 });
    ui::ScreenDriver::settle();
    EXPECT_EQ(rows(), (Texts { "推销 up ", "骚扰 up ", "欺诈 down " }));
}

} // namespace
