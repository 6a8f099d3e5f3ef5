// The own profile tab: the card drawn from each person-detail answer, the
// work state and its period, the manager's card, the work-state change and
// the removal of the profile cache file.

#include "app/account/AccountAdapter.h"
#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/RelationshipTableViewCell.h"
#include "app/more/CustomeCell.h"
#include "app/more/PersonalProfileCell.h"
#include "app/more/PersonalProfileVC.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/LoadingView.h"
#include "app/shell/Utility.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "tests/app/more/MoreScreensFixture.h"
#include "tests/app/screens/ScreenFixture.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace profiletest {
namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using testserver::Response;

// No test sets a route for this path, so a manager lookup that reaches the server is refused and
// the tests only count its hits. The account path below does get a route in SetUp, a success that
// carries no person.
constexpr const char* kPersonPath = "/contacts/person_detail.json";
constexpr const char* kAccountDetailPath = "/account/detail.json";
// 2024-03-10 12:00 in Shanghai.
constexpr double kNoon = 1710043200;

using morescreens::NetworkDelegate;

// The record has no phone numbers and no calls. The manager goes in only for a domain person, so
// the two kinds look different on screen: person(false) gives four card labels and two sections,
// person(true) three labels and three sections. A test that mixes them can tell which record the
// screen took over.
Dictionary person(bool domain)
{
    Dictionary record { { "person_id", Value("p7") },      { "name", Value("张三") },
                        { "department", Value("研发部") }, { "station", Value("工程师") },
                        { "email", Value("zs@corp.test") }, { "work_state", Value("正常上班") },
                        { "isDomain", Value(domain) } };
    if (domain)
        record["manager"] = Dictionary { { "name", Value("李四") }, { "user_name", Value("lisi") },
                                         { "main_phone", Value("13900000002") }, { "work_state", Value("正常上班") } };
    return record;
}

// Success is the default at both levels: errorCode speaks for the exchange, result_code for the
// server's decision. The failure tests spoil one level at a time. Without a record the person key
// is left out altogether, not set to an empty dictionary.
Dictionary answer(std::optional<Dictionary> record, const char* resultCode = "0", const char* desc = "")
{
    Dictionary info { { "errorCode", Value("0") }, { "strErrorMsg", Value("") },
                      { "result_code", Value(resultCode) }, { "desc", Value(desc) } };
    if (record)
        info["person"] = *record;
    return info;
}

// A test starts with the screen shown in a navigation controller and no profile record delivered
// yet. It then posts notifications straight to the screen, while the loopback server answers only
// what the screen itself asks for. Toasts come back in two ways: those given to Utility land in
// shellToasts, the rest are read from ui::Toast.
class PersonalProfileVCTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A work state counts only within its period, so today is pinned before the screen exists.
        // With a running clock the periods in the work-state table would all have ended.
        loop().useVirtualClock(kNoon);
        writeSkinImage("box_b.png", ui::Color::fromRGB255(200, 10, 200), { 302, 44 });
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(server.baseUrl(), "kAddress");
        defaults.setObjectForKey(std::string("u42"), "kUserID");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok-9"));
        ui::Application::shared().setDelegate(appDelegate);
        Utility::setToastPresenter([this](const Utility::Toast& toast) { shellToasts.push_back(toast.text); });
        server.route("*", kAccountDetailPath,
                     Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":""}})"));
        // tapManager waits on this counter to learn that a directory answer has been posted. The
        // fixture is the observer key, so the single removeObserver in TearDown takes it off
        // again.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, ContactsAdapter::kPersonDetailNotification, [this](const platform::Notification&) { ++directoryAnswers; });
        // Destroy comes before initData, and the table before its row. The row belongs to p7, the
        // person_id in person(), and starts with state 0. None of the work-state cases expects 0,
        // so a stored 1, 2 or 6 has to come from an answer.
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        ProjectTeamDatabaseHandle::createGroupMembersTable();
        ProjectTeamDatabaseHandle::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
            "g1", "p7", "张三", "研发部", "工程师", "0", "13900000001", "zs@corp.test", "c7");
        screen = std::make_shared<PersonalProfileVC>();
        navigation = ui::NavigationController::initWithRootViewController(screen);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
    }

    // The observers and the toast presenter hold this fixture, so they are taken off before
    // anything else goes. The screen is released ahead of the reset of the adapters, and the real
    // clock returns only after the base class has finished.
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        Utility::setToastPresenter({});
        navigation.reset();
        screen.reset();
        ContactsAdapter::resetForTesting();
        AccountAdapter::resetForTesting();
        ManagerModule::resetForTesting();
        SqlDabase::Destroy();
        ScreenTest::TearDown();
        loop().useRealClock();
    }

    // The tests look at the screen on the line after a post, so they rely on the centre delivering
    // before post returns. If delivery moved to the run loop, the callers would need a settle
    // first.
    static void post(const char* name, Dictionary info)
    {
        platform::NotificationCenter::defaultCenter().post(name, std::move(info));
    }
    static void profileAnswer(Dictionary info) { post(PersonalProfileVC::kProfileNotification, std::move(info)); }

    ui::TableView& table() { return *screen->profileTableView(); }
    ui::TableViewCell* cell(int section, int row) { return table().cellForRowAtIndexPath({ section, row }); }
    PersonalProfileCell& profileCell(int section, int row)
    {
        auto* found = dynamic_cast<PersonalProfileCell*>(cell(section, row));
        EXPECT_NE(found, nullptr) << section << "/" << row;
        return *found;
    }
    double height(int section, int row) { return table().rectForRowAtIndexPath({ section, row }).height(); }

    // Reads the state of the row inserted in SetUp. The question mark stands for a row that is
    // gone, so a comparison fails with a readable text instead of indexing an empty list.
    std::string storedState()
    {
        const auto rows = ProjectTeamDatabaseHandle::selectMemberWithgroup_idMember_id("g1", "p7");
        return rows.empty() ? std::string("?") : rows[0].at("wrok_state").string();
    }

    // Sees only what ui::Toast shows at this moment. A transport failure of the profile request
    // does not turn up here: it is reported through Utility and so ends in shellToasts.
    std::vector<std::string> toastTexts()
    {
        std::vector<std::string> out;
        for (const auto& toast : ui::Toast::visibleToasts())
            out.push_back(toast->text());
        return out;
    }

    // An empty text means that no wait is visible here: there is no view, it is hidden, or it
    // hangs on something other than this screen's own view. A question mark is a wait without its
    // caption label. A match with the expected title therefore proves all of this at once.
    std::string waitingTitle()
    {
        ui::ImageView* waiting = screen->loadingView();
        if (!waiting || waiting->isHidden() || waiting->superview() != screen->view().get())
            return "";
        auto* caption = dynamic_cast<ui::Label*>(waiting->viewWithTag(LoadingView::kCaptionTag));
        return caption ? caption->text() : "?";
    }

    // Taps the manager row and waits for the directory's own answer.
    void tapManager()
    {
        // The count is taken before the tap, so an answer that arrives while the row is being
        // selected still counts. A failed assertion returns from this helper only; the calling
        // test goes on to its next line.
        const int before = directoryAnswers;
        ui::ScreenDriver::selectRow(table(), { 2, 0 });
        ASSERT_TRUE(test::pumpUntil([&] { return directoryAnswers > before; }));
        ui::ScreenDriver::settle();
    }

    testserver::HttpServer server;
    // The period dates carry no zone, so the local one decides which day it is. Here the pinned
    // instant, 04:00 UTC, is noon on the 10th.
    test::ScopedEnv zone { "TZ", "Asia/Shanghai" };
    // The fixture keeps its own handle, so a test can switch online off after the screen is up.
    std::shared_ptr<NetworkDelegate> appDelegate { std::make_shared<NetworkDelegate>() };
    std::shared_ptr<PersonalProfileVC> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::vector<std::string> shellToasts;
    int directoryAnswers { 0 };
};

// Both cases run on the same screen, so the second answer has to replace the first. Business and
// personal numbers share one row that grows by 44 for each number: two and one give 3 * 44 = 132.
// Without any list the row is a plain 44 high cell holding the word for none.
TEST_F(PersonalProfileVCTest, ANonDomainCardShowsItsPhoneRow)
{
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> business, personal;
        double phoneRowHeight;
    };
    const Case cases[] = {
        { "no numbers", std::nullopt, std::nullopt, 44 },
        { "three numbers", std::vector<std::string> { "010-1", "010-2" }, std::vector<std::string> { "138" }, 132 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Dictionary record = person(false);
        // An empty department makes the first row show the place instead, under the unchanged
        // department caption. person() fills the department in, so it has to be emptied here for
        // the place to appear.
        record["place"] = "北京";
        record["department"] = "";
        auto list = [](const std::vector<std::string>& numbers) {
            Array out;
            for (const auto& n : numbers)
                out.emplace_back(n);
            return Value(out);
        };
        // Absent lists are left out of the record, not sent as empty arrays, so the first case
        // covers missing keys.
        if (each.business)
            record["business_phones"] = list(*each.business);
        if (each.personal)
            record["personal_phones"] = list(*each.personal);
        profileAnswer(answer(record));

        EXPECT_EQ(table().numberOfSections(), 2);
        EXPECT_EQ(screen->profileLabels(),
                  (std::vector<std::string> { "部       门:", "职       位:", "邮       箱:", "电       话:" }));
        EXPECT_EQ(profileCell(0, 0).TextField->text(), "北京");
        EXPECT_EQ(profileCell(0, 2).TextField->text(), "zs@corp.test");
        EXPECT_EQ(height(0, 3), each.phoneRowHeight);
        if (each.business) {
            auto* phones = dynamic_cast<CustomeCell*>(cell(0, 3));
            ASSERT_NE(phones, nullptr);
            EXPECT_EQ(phones->table().numberOfRowsInSection(0), 3);
        } else {
            EXPECT_EQ(profileCell(0, 3).Label->text(), "电       话:");
            EXPECT_EQ(profileCell(0, 3).TextField->text(), "无");
            EXPECT_NE(profileCell(0, 3).bgImageView->image(), nullptr);
        }
    }
}

// A domain person gets one row for each usable call item in place of the phone row. The key
// becomes the caption and the value the text; a colon is added to the first key and not doubled on
// the second. The empty item and the plain string are skipped, and of the item with two pairs only
// "a" is shown. Three fixed rows and three calls make six labels, so the calls are rows 3 to 5.
TEST_F(PersonalProfileVCTest, ADomainCardShowsCallItemsAndTheManager)
{
    Dictionary record = person(true);
    record["calls"] = Array { Value(Dictionary { { "手机", Value("13900000001") } }),
                              Value(Dictionary { { "座机:", Value("010-8888") } }),
                              Value(Dictionary {}),
                              Value("not an item"),
                              Value(Dictionary { { "a", Value("1") }, { "b", Value("2") } }) };
    profileAnswer(answer(record));

    EXPECT_TRUE(screen->isDomain());
    EXPECT_EQ(screen->profileLabels(), (std::vector<std::string> { "部       门:", "职       位:", "邮       箱:",
                                                                   "手机:", "座机:", "a:" }));
    EXPECT_EQ(profileCell(0, 3).TextField->text(), "13900000001");
    EXPECT_EQ(profileCell(0, 4).TextField->text(), "010-8888");
    EXPECT_EQ(profileCell(0, 5).TextField->text(), "1");
    EXPECT_EQ(height(0, 3), 44);
    // Section 0 is the card and section 1 the work state; the manager adds section 2, whose row is
    // taller than the 44 of a card row.
    ASSERT_EQ(table().numberOfSections(), 3);
    EXPECT_EQ(height(2, 0), 80);
    auto* manager = dynamic_cast<RelationshipTableViewCell*>(cell(2, 0));
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->person(), nullptr);
    EXPECT_EQ(manager->person()->strName, "李四");
    EXPECT_EQ(table().headerViewForSection(0) ? 1 : 0, 1);
}

// The shown state depends on the period, the stored code does not: a trip that ended on the 9th is
// shown as normal work and still stored as 2. Both ends belong to the period, so a leave from the
// 10th to the 10th is in force today.
TEST_F(PersonalProfileVCTest, TheWorkStateShowsWithinItsPeriodAndIsStoredByCode)
{
    struct Case {
        const char* state;
        const char* start;
        const char* end;
        const char* shown;
        bool red;
        std::string dates;
        const char* code;
    };
    // The two malformed dates behave differently. The incomplete start "2024-5" does not hide the
    // state and is printed as it came, while the unreadable end "20x4-03-12" makes the row fall
    // back to normal work.
    const Case cases[] = {
        { "出差", "2024-03-08", "2024-03-12", "出差", true, "2024-03-08/2024-03-12", "2" },
        { "出差", "2024-03-01", "2024-03-09", "正常上班", false, "", "2" },
        { "出差", "2024-03-11", "2024-03-12", "正常上班", false, "", "2" },
        { "出差", "2024-5", "2024-03-12", "出差", true, "2024-5/2024-03-12", "2" },
        { "出差", "2024-03-08", "20x4-03-12", "正常上班", false, "", "2" },
        { "婚假", "2024-03-10", "2024-03-10", "婚假", true, "2024-03-10/2024-03-10", "6" },
        { "加班", "2024-03-08", "2024-03-12", "加班", true, "2024-03-08/2024-03-12", "1" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.state) + " " + each.start + ".." + each.end);
        Dictionary record = person(false);
        record["work_state"] = each.state;
        record["work_state_start"] = each.start;
        record["work_state_end"] = each.end;
        profileAnswer(answer(record));

        PersonalProfileCell& row = profileCell(1, 0);
        EXPECT_EQ(row.Label->text(), "状       态:");
        EXPECT_EQ(row.TextField->text(), each.shown);
        EXPECT_EQ(row.TextField->textColor(), each.red ? ui::Color::red() : ui::Color::gray());
        ASSERT_NE(row.dateLabel(), nullptr);
        EXPECT_EQ(row.dateLabel()->text(), each.dates);
        EXPECT_EQ(storedState(), each.code);
        // Outside the period more than the row's text changes: the model itself is rewritten, with
        // today as its start and the default description. The status editor shares this model, so
        // it would open with these values.
        if (!each.red) {
            EXPECT_EQ(screen->profileModel->strWorkStateStart, "2024-03-10");
            EXPECT_EQ(screen->profileModel->strWorkStateDesc, "我在正常上班");
        }
    }
}

// The card in place is a non-domain one, while the failing answers carry a domain person. If one
// of them were taken over, the labels would drop from four to three, isDomain would turn true and
// a third section would appear.
TEST_F(PersonalProfileVCTest, FailedOrEmptyAnswersKeepTheCard)
{
    profileAnswer(answer(person(false)));
    const auto labels = screen->profileLabels();
    struct Case {
        const char* name;
        Dictionary info;
        std::vector<std::string> toasts;
        std::vector<std::string> shell;
    };
    // This answer keeps result_code 0 and a person, so only errorCode marks it as failed. The
    // screen has to judge errorCode before it uses the record.
    Dictionary transport = answer(person(true));
    transport["errorCode"] = "-3";
    transport["strErrorMsg"] = "连接失败";
    const Case cases[] = {
        { "success without a person", answer(std::nullopt), {}, {} },
        { "refusal with its text", answer(person(true), "5", "账号停用"), { "账号停用" }, {} },
        { "refusal without text", answer(person(true), "5"), { "获取失败" }, {} },
        { "transport failure", transport, {}, { "连接失败" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Both toast lists pile up from case to case, so they are emptied here. The wait is put up
        // by hand to give each answer something to take down.
        ui::Toast::reset();
        shellToasts.clear();
        screen->addWaitingView();
        profileAnswer(each.info);
        EXPECT_EQ(screen->loadingView(), nullptr);
        EXPECT_EQ(toastTexts(), each.toasts);
        EXPECT_EQ(shellToasts, each.shell);
        EXPECT_EQ(screen->profileLabels(), labels);
        EXPECT_FALSE(screen->isDomain());
        EXPECT_EQ(table().numberOfSections(), 2);
    }
}

TEST_F(PersonalProfileVCTest, TheManagerRowAsksTheDirectoryForHisCard)
{
    profileAnswer(answer(person(true)));
    server.clearRecords();
    tapManager();
    // The hits of both methods are added, so the check holds whichever one the directory uses. The
    // records were cleared before the tap, which leaves only its own request to count.
    EXPECT_EQ(server.hits("GET", kPersonPath) + server.hits("POST", kPersonPath), 1);
    // The loopback server refuses the request: the not-found toast ends the wait.
    EXPECT_FALSE(screen->managerLookupPending());
    EXPECT_EQ(screen->loadingView(), nullptr);
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "没有查找到联系人信息" });
    EXPECT_EQ(navigation->topViewController(), screen.get());
}

// Several screens can cause this notification. The profile screen takes an answer only while its
// own lookup is pending and the request id is its own. The first part posts with no lookup under
// way, the table then posts a foreign id during one.
TEST_F(PersonalProfileVCTest, OnlyTheAnswerToItsOwnRequestOpensTheManager)
{
    profileAnswer(answer(person(true)));
    auto found = [](std::optional<std::string> code, bool withCard) {
        Dictionary info;
        if (code)
            info["RequstResultCode"] = *code;
        if (withCard) {
            auto card = std::make_shared<ContactPersonEntity>();
            card->setContact_id(std::string("m-1"));
            // The cast to the base class lets the dictionary carry the card as a platform object.
            // Its real type has to survive the trip, since the detail screen is later asked for it
            // as a ContactPersonEntity.
            info["dataDetail"] = Value(std::static_pointer_cast<platform::Object>(card));
        }
        return info;
    };

    // Another screen's answers: nothing here, also while the status wait shows.
    post(ContactsAdapter::kPersonDetailNotification, found("0", true));
    // The status wait has the same caption as the wait of a lookup, so a visible wait does not
    // prove that a lookup is pending. No status answer follows here, which is why the wait is
    // taken down by hand before the table starts.
    screen->changeStatus(screen->profileModel);
    ASSERT_EQ(waitingTitle(), "请稍后…");
    post(ContactsAdapter::kPersonDetailNotification, found("0", true));
    EXPECT_EQ(navigation->topViewController(), screen.get());
    EXPECT_EQ(waitingTitle(), "请稍后…");
    EXPECT_TRUE(toastTexts().empty());
    screen->hiddenLoadingView();

    struct Case {
        const char* name;
        Dictionary info;
        bool opens;
        std::vector<std::string> toasts;
    };
    // Only a result code of 0 together with a card opens the detail screen. A success without a
    // card ends the wait silently, an absent code counts as a refusal, and an iErrorCode of -2
    // outweighs a result code of 0.
    const Case cases[] = {
        { "found", found("0", true), true, {} },
        { "found but no card", found("0", false), false, {} },
        { "refused", found("3", true), false, { "没有查找到联系人信息" } },
        { "no code", found(std::nullopt, true), false, { "没有查找到联系人信息" } },
        { "failed exchange", [&] { auto info = found("0", true); info["iErrorCode"] = "-2"; return info; }(), false,
          { "没有查找到联系人信息" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ui::Toast::reset();
        // The found case leaves the detail screen on top, so the next round first goes back to the
        // root, whose manager row it taps.
        navigation->popToRootViewControllerAnimated(false);
        ui::ScreenDriver::settle();
        // The answer is taken while the tap's request is under way.
        const int before = directoryAnswers;
        ui::ScreenDriver::selectRow(table(), { 2, 0 });
        ASSERT_TRUE(screen->managerLookupPending());
        EXPECT_EQ(waitingTitle(), "请稍后…");
        // Another screen's answer while this one waits: passed by.
        auto others = each.info;
        // Adding 1000 gives an id that differs from the pending one, while the rest of the answer
        // stays the same. The id alone must therefore make the screen pass it by.
        setUserInfoText(others, ContactsAdapter::kRequestIdKey, std::to_string(screen->managerRequest() + 1000));
        post(ContactsAdapter::kPersonDetailNotification, others);
        EXPECT_TRUE(screen->managerLookupPending());
        EXPECT_EQ(navigation->topViewController(), screen.get());
        EXPECT_TRUE(toastTexts().empty());
        auto own = each.info;
        setUserInfoText(own, ContactsAdapter::kRequestIdKey, std::to_string(screen->managerRequest()));
        post(ContactsAdapter::kPersonDetailNotification, own);
        ui::ScreenDriver::settle();
        EXPECT_FALSE(screen->managerLookupPending());
        EXPECT_EQ(screen->loadingView(), nullptr);
        EXPECT_EQ(toastTexts(), each.toasts);
        auto* detail = dynamic_cast<ContactPersonDetailViewController*>(navigation->topViewController());
        EXPECT_EQ(detail != nullptr, each.opens);
        if (detail) {
            ASSERT_NE(detail->d_contactEntityData(), nullptr);
            EXPECT_EQ(detail->d_contactEntityData()->contact_id(), "m-1");
            EXPECT_NE(detail->d_contactEntityData()->detailAs<ContactPersonEntity>(), nullptr);
        }
        // The server's own late answer finds nothing pending.
        ASSERT_TRUE(test::pumpUntil([&] { return directoryAnswers > before + 1; }));
        EXPECT_EQ(toastTexts(), each.toasts);
    }
}

// Being offline brings a message but does not hold the request back. The connection text has to be
// the first toast; others may follow once the refused answer arrives, so only the front one is
// compared.
TEST_F(PersonalProfileVCTest, OfflineTheManagerRequestStillGoesOut)
{
    profileAnswer(answer(person(true)));
    appDelegate->online = false;
    server.clearRecords();
    tapManager();
    EXPECT_EQ(server.hits("GET", kPersonPath) + server.hits("POST", kPersonPath), 1);
    const auto toasts = toastTexts();
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.front(), "CVNET_ERROR_MESSAGE");
    EXPECT_EQ(screen->loadingView(), nullptr);
}

TEST_F(PersonalProfileVCTest, TheStatusRowOpensTheEditorWithTheSameRecord)
{
    profileAnswer(answer(person(false)));
    ui::ScreenDriver::selectRow(table(), { 1, 0 });
    ui::ScreenDriver::settle();
    auto* editor = dynamic_cast<PersonalStatusVC*>(navigation->topViewController());
    ASSERT_NE(editor, nullptr);
    // This compares pointers: the editor works on the same model object as the screen, so what it
    // writes needs no copying back.
    EXPECT_EQ(editor->profileModel, screen->profileModel);
    EXPECT_EQ(editor->delegate, screen.get());
    // Rows other than the two do nothing.
    navigation->popToRootViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    ui::ScreenDriver::selectRow(table(), { 0, 1 });
    ui::ScreenDriver::settle();
    EXPECT_EQ(navigation->topViewController(), screen.get());
}

TEST_F(PersonalProfileVCTest, AStatusChangeShowsAtOnceAndEndsWithTheFreshRecord)
{
    profileAnswer(answer(person(false)));
    // A copy is edited, so the screen's own model stays as it was until changeStatus hands over
    // the new one. The period starts today, which puts the new state in force at once.
    auto edited = std::make_shared<PersonalProfileModel>(*screen->profileModel);
    edited->strWorkState = "出差";
    edited->strWorkStateStart = "2024-03-10";
    edited->strWorkStateEnd = "2024-03-12";
    screen->changeStatus(edited);
    EXPECT_EQ(profileCell(1, 0).TextField->text(), "出差");
    EXPECT_EQ(profileCell(1, 0).dateLabel()->text(), "2024-03-10/2024-03-12");
    {
        // The range ends before the row's arrow, inside the row's content.
        PersonalProfileCell& row = profileCell(1, 0);
        // The frames are reliable only after layout. The date label's bounds are converted to the
        // row's coordinates so that they can be compared with the frame of the content view.
        row.layoutIfNeeded();
        const ui::Rect dates = row.dateLabel()->convertRectToView(row.dateLabel()->bounds(), &row);
        EXPECT_EQ(row.accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
        EXPECT_LE(dates.maxX(), row.contentView().frame().maxX());
        EXPECT_LT(row.contentView().frame().maxX(), row.bounds().width() - 20) << "the arrow's room";
    }
    EXPECT_EQ(waitingTitle(), "请稍后…");

    server.clearRecords();
    int profileAnswers = 0;
    // The observer is registered under the fixture, so TearDown removes it. Its counter is a local
    // of this test, so no profile answer may be posted between the end of the body and that
    // removal.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, PersonalProfileVC::kProfileNotification, [&](const platform::Notification&) { ++profileAnswers; });
    // A successful change does not end the wait. It makes the screen ask for the profile again,
    // and only the answer to that request takes the wait down.
    post(PersonalProfileVC::kStatusNotification, answer(std::nullopt));
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "状态修改成功" });
    EXPECT_EQ(waitingTitle(), "请稍后…");
    ASSERT_TRUE(test::pumpUntil([&] { return profileAnswers == 1; }));
    EXPECT_EQ(server.hits("GET", kAccountDetailPath) + server.hits("POST", kAccountDetailPath), 1);
    EXPECT_EQ(screen->loadingView(), nullptr);
    // The answer carried no person: the edited state stays.
    EXPECT_EQ(profileCell(1, 0).TextField->text(), "出差");
}

TEST_F(PersonalProfileVCTest, AFailedStatusChangeEndsTheWait)
{
    struct Case {
        const char* name;
        Dictionary info;
        std::vector<std::string> toasts;
        std::vector<std::string> shell;
    };
    Dictionary transport = answer(std::nullopt);
    transport["errorCode"] = "-1";
    const Case cases[] = {
        { "refusal", answer(std::nullopt, "7", "时间不对"), { "时间不对" }, {} },
        { "refusal without text", answer(std::nullopt, "7"), { "更新失败" }, {} },
        { "transport failure", transport, {}, { "CVNET_ERROR_MESSAGE" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ui::Toast::reset();
        shellToasts.clear();
        screen->changeStatus(screen->profileModel);
        post(PersonalProfileVC::kStatusNotification, each.info);
        EXPECT_EQ(screen->loadingView(), nullptr);
        EXPECT_EQ(toastTexts(), each.toasts);
        if (!each.shell.empty())
            EXPECT_EQ(shellToasts.size(), 1u);
        else
            EXPECT_TRUE(shellToasts.empty());
    }
    // A failed change does not ask for a fresh record. The count also shows that changeStatus
    // sends nothing by itself: the request to the server is the editor's part.
    EXPECT_EQ(server.requestCount(), 0u);
}

// The wait goes up even though another screen lies on top. The answer is then passed by
// completely: its text is not shown and the wait stays.
TEST_F(PersonalProfileVCTest, AStatusAnswerIsIgnoredWhileTheTabIsCovered)
{
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    ui::ScreenDriver::settle();
    screen->changeStatus(screen->profileModel);
    post(PersonalProfileVC::kStatusNotification, answer(std::nullopt, "7", "时间不对"));
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_NE(screen->loadingView(), nullptr);
}

// A screen listens from its construction on, before it has a table. The answer fills its labels
// without loading the view, which is why the table is still null afterwards. The record has no
// calls, so three labels remain.
TEST_F(PersonalProfileVCTest, AnAnswerBeforeTheViewIsLoadedFillsTheCard)
{
    auto early = std::make_shared<PersonalProfileVC>();
    profileAnswer(answer(person(true)));
    EXPECT_TRUE(early->isDomain());
    EXPECT_EQ(early->profileLabels().size(), 3u);
    EXPECT_EQ(early->profileTableView(), nullptr);
}

TEST_F(PersonalProfileVCTest, RemovingTheProfileFileToleratesItsAbsence)
{
    const std::string path = AccountAdapter::profilePath();
    ASSERT_FALSE(path.empty());
    // The file name starts with the kUserID stored in SetUp, so each user has a separate profile
    // file.
    EXPECT_EQ(std::filesystem::path(path).filename(), "u42_profile.xml");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is removed. The second removal finds nothing and still has to report success.
    std::ofstream(path) << "<plist/>";
    EXPECT_TRUE(PersonalProfileVC::removePersonalInfor());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(PersonalProfileVC::removePersonalInfor());
}

} // namespace
} // namespace profiletest
