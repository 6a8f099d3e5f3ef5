/*
 * Runs the application delegate against a local HTTP server and push server and checks what
 * launch, sign-in, pushed messages, payment results and logout do to the root screen, the user's
 * tables, the keychain and the socket. Most tests begin with launch() or signedIn(), which put a
 * new delegate on the shared application, and then drive it by direct calls, simulated taps or
 * frames from the push server. The client's network work runs on the main loop, so results are
 * awaited by pumping that loop. Defaults, database and singletons are shared by the whole process,
 * so SetUp and TearDown have to bracket each test.
 */
#include "app/application/AppDelegate.h"
#include "app/assistant/AssistantViewController.h"
#include "tests/app/delegate/ApplicationTeardown.h"

#include "app/more/MoreViewController.h"
#include "app/more/PasswordSettingViewController.h"
#include "app/register/AccountViewController.h"
#include "app/widgets/SignUpHooks.h"
#include "app/shell/UserDataRemovals.h"
#include "app/widgets/CustomTabBarController.h"
#include "app/shell/CustomStatueBar.h"
#include "app/teams/ProjectTeamViewController.h"

#include "platform/net/UrlCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include <algorithm>

#include "app/account/AccountAdapter.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantGetPhizData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/search/HomeGridSearchBar.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/more/MoreAdapter.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/BroadcastModel.h"
#include "app/shell/IconView.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/GlobalDB.h"
#include "app/login/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/application/ModuleScreens.h"
#include "platform/ui/ScreenRegistry.h"
#include "app/notify/AnnouncementsViewController.h"
#include "app/login/StartPageViewController.h"
#include "app/proceeding/ProceedingViewController.h"
#include "app/shortcutremind/ShortcutRootViewController.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/core/Settings.h"
#include "logic/core/StyledJson.h"
#include "platform/core/Files.h"
#include "platform/security/Keychain.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/PositionSource.h"
#include "platform/security/Crypto.h"
#include "platform/security/RsaKey.h"
#include "platform/services/PaymentClient.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/Window.h"
#include "tests/app/projectteam/TeamTableSchemas.h"
#include "tests/server/HttpServer.h"
#include "tests/server/PushServer.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::Dictionary;
using platform::Value;
using test::PostRecorder;

// The icon name is one the client ignores: the modules test expects local images such as
// address_button.png in its place.
Dictionary item(const std::string& title)
{
    return { { "title", title }, { "icon", "server-icon.png" } };
}

// The sign-in answer as the delegate receives it. The order of the titles is the order of the
// icons in the grid, so tests address modules by their index here. Without assistants the key is
// left out altogether, not sent as an empty list.
Dictionary policy(std::vector<std::string> titles, bool withAssistants = true)
{
    platform::Array items;
    for (const auto& title : titles)
        items.push_back(item(title));
    Dictionary info { { "displayitems", items }, { "display_construction", "1" } };
    if (withAssistants)
        info["assistants"] = platform::Array { Dictionary { { "ass_u_id", "7" }, { "ass_name", "小薇" } } };
    return info;
}

// The smallest answer the client accepts as success, for requests whose content does not matter to
// a test.
testserver::Response ok()
{
    testserver::Response response;
    response.body = R"({"code":0,"msg":"ok"})";
    return response;
}

// The two servers are members, so they run before SetUp stores their addresses and are still there
// while TearDown takes the application apart.
class AppDelegateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Caches an earlier test's sign-in left behind observe nothing of
        // this test's notification centre.
        AssistantGetSessionData::attemptDealloc();
        AssistantGetAssistantData::attemptDealloc();
        AssistantGetGiftData::attemptDealloc();
        AssistantGetPhizData::attemptDealloc();
        // The client finds both servers through these defaults, so they must be set before
        // launch().
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(http.baseUrl(), "kAddress");
        defaults.setObjectForKey(push.address(), "kAliveAddress");
        // This id becomes the suffix of the per-user tables, as in Session_u42, which the queries
        // below spell out.
        defaults.setObjectForKey("u42", "kUserID");
        // Default answers for requests that sign-in or a pushed message sets off in many tests. A
        // test that cares about one routes the path again.
        for (const char* path : { "/im/sure_read.json", "/account/detail.json", "/org/orgpublicrescategory.json",
                                  "/org/broadcast.json" })
            http.route("GET", path, ok());
    }

    void TearDown() override { apptest::tearDownApplication(); }

    AppDelegate& launch()
    {
        // Drops what an earlier launch left, so a test can call launch() twice to act out a
        // relaunch. User defaults survive this, which the start-page and reminder tests need.
        ui::Application::shared().reset();
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        EXPECT_TRUE(ui::Application::shared().launch());
        return *delegate;
    }

    // A launch past the start page, signed in with `info`.
    AppDelegate& signedIn(const Dictionary& info = policy({ "企业助理", "通讯录" }))
    {
        // Without this mark the launch counts as the first one and shows the start page.
        platform::UserDefaults::standard().setObjectForKey("isFirstLoad", "isFirstLoad");
        AppDelegate& app = launch();
        // Hands the answer straight to the delegate; the login screen and its request are skipped.
        app.loginSuccessful(info);
        return app;
    }

    // Gives the bottom of the navigation stack, not the visible screen, so it still returns the
    // home grid while a module is pushed over it. An empty stack gives null.
    ui::ViewController* root() const
    {
        auto* navigation = dynamic_cast<ui::NavigationController*>(
            ui::ViewController::rootViewController(*delegate->window()));
        if (!navigation)
            return ui::ViewController::rootViewController(*delegate->window());
        return navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front().get();
    }

    // The condition is never met, so the loop is pumped for the whole time. Tests use it before
    // checking that something did not happen.
    static void drain(double seconds = 0.2) { test::pumpUntil([] { return false; }, seconds); }

    // The client's requests and socket run on the main loop, so waiting pumps it.
    bool hits(const std::string& path, int count)
    {
        // Satisfied by more requests than asked for. Where the exact number matters, a drain() and
        // an equality check follow.
        return test::pumpUntil([&] { return http.hits("GET", path) >= count; });
    }
    bool opened(int connection)
    {
        // Connections count from 1 over the life of the server, so the first sign-in is 1 and a
        // reconnect or second sign-in is 2.
        return test::pumpUntil([&] { return push.opening(connection).has_value(); });
    }
    bool closed(int connection)
    {
        return test::pumpUntil([&] { return !push.isOpen(connection); });
    }

    testserver::HttpServer http;
    testserver::PushServer push;
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, FirstLaunchShowsTheStartPageLaterLaunchesTheLoginScreen)
{
    launch();
    EXPECT_NE(dynamic_cast<StartPageViewController*>(root()), nullptr);
    // The first launch leaves the mark itself, and that mark is all that makes the second launch
    // below go to the login screen.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("isFirstLoad"), "isFirstLoad");

    launch();
    EXPECT_NE(dynamic_cast<LoginViewController*>(root()), nullptr);
    EXPECT_FALSE(delegate->isLoginStatue());
}

TEST_F(AppDelegateTest, AnAcceptedPasswordChangeIsTheOneTheLoginScreenSignsInWith)
{
    launch();
    // Stores the password the login screen would use, so that the check at the end can tell the
    // replaced value from the old one.
    LoginViewController::changePassWord("old_pw1");
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
    http.route("POST", "/account/update_userpsw.json",
               testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"done",)"
                                          R"("uid":"u42","token":"tok2","remain_time":"7200"}})"));
    auto screen = std::make_shared<PasswordSettingViewController>();
    screen->view();
    screen->m_oldPasswordField->setText("old_pw1");
    screen->m_newPasswordField->setText("new_pw22");
    screen->m_confirmField->setText("new_pw22");
    // Created before submit(), so the answer cannot be missed.
    test::PostRecorder answered({ PasswordSettingViewController::kUpdateNotification });
    screen->submit();
    ASSERT_TRUE(test::pumpUntil([&] { return !answered.posts.empty(); }));
    // Read from the login screen's own keychain item, since the aim is that the next sign-in uses
    // the new password, not just that the server accepted it.
    EXPECT_EQ(platform::Keychain::shared().get(LoginViewController::kPasswordItem), "new_pw22");
}

TEST_F(AppDelegateTest, AfterTerminationTheDelegateGoesWithoutMakingAPushManager)
{
    signedIn();
    // Tests ask through existingMessagerManager(), which does not create a manager;
    // shareMessagerManager() would make the checks below meaningless.
    ASSERT_NE(MessagerManager::existingMessagerManager(), nullptr);
    ui::Application::shared().terminate();
    ASSERT_EQ(MessagerManager::existingMessagerManager(), nullptr);
    ui::Application::shared().reset();
    // The last step that lets the delegate go. Its destruction must not bring back the push
    // manager that termination has just released.
    delegate.reset();
    EXPECT_EQ(MessagerManager::existingMessagerManager(), nullptr);
}

TEST_F(AppDelegateTest, OneReminderIsScheduledSevenDaysOutAndReplacedOnRelaunch)
{
    launch();
    const double firstLaunch = platform::Clock::now();
    auto scheduled = platform::LocalNotifications::shared().scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    // 604800 is 7 × 24 × 3600 seconds.
    EXPECT_DOUBLE_EQ(scheduled[0].fireDate, firstLaunch + 604800);
    EXPECT_EQ(scheduled[0].alertBody, "您的Corvela想您了哦。");
    EXPECT_EQ(scheduled[0].repeatInterval, platform::CalendarUnit::Day);
    EXPECT_EQ(scheduled[0].userInfo.at("CVRLocalNotification"), Value("1"));

    // Moves the clock on by an hour, so a reminder left over from the first launch would have a
    // fire date 3600 seconds too early.
    platform::RunLoop::main().advance(3600);
    launch();
    scheduled = platform::LocalNotifications::shared().scheduledLocalNotifications();
    // One and not two: the relaunch replaced the earlier reminder instead of adding to it.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(scheduled[0].fireDate, firstLaunch + 3600 + 604800);
}

TEST_F(AppDelegateTest, SignInCreatesTheUserTablesAndConnectsThePushSocket)
{
    // Listens before the sign-in, because the post is made while loginSuccessful() runs.
    PostRecorder posts({ "ASSISTANT_INFO_NOTIFICATION" });
    AppDelegate& app = signedIn();
    EXPECT_TRUE(app.isLoginStatue());
    EXPECT_TRUE(app.IsDisplayContruction());
    EXPECT_EQ(platform::UserDefaults::standard().objectForKey("kDomainEnter").boolValue(), false);

    // Views are included because AssaistantSessionView_u42 is one. The names below must match the
    // schema letter by letter, unusual spellings included; four of them carry no user id.
    const auto rows = SqlDabase::Instance()->query("SELECT name FROM sqlite_master WHERE type IN ('table','view')");
    std::vector<std::string> names;
    for (const auto& [key, row] : rows)
        names.push_back(row.at(0));
    for (const char* expected :
         { "Announcements_table_u42", "Assaistant_u42", "Session_u42", "Contacts_u42", "AssaistantSessionView_u42",
           "gifts_u42", "Proceeding_u42", "ProceedingMember_u42", "Shortcut_u42", "ShortcutInviteMember_u42",
           "InviteContacts", "InviteGroup", "InviteGroupPerson", "ProjectGroup_u42", "ProjectGroupMembers_u42",
           "TeamMessages_u42", "FavoriteContacts" })
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

    // The assistant cache existed before the post, so it holds the list.
    ASSERT_EQ(posts.posts.size(), 1u);
    const auto stored = AssistantGetAssistantData::shareAssistantGetSessionData()->m_dataSourceArray();
    ASSERT_EQ(stored->size(), 1u);
    const auto chief = (*stored)[0]["dataDetail"].objectAs<AssistantEntity>();
    ASSERT_TRUE(chief);
    // Taken from "ass_u_id" in the policy. Finding it here shows that the cache was listening when
    // the list was announced.
    EXPECT_EQ(chief->m_ua_id, "7");
    EXPECT_EQ(chief->status(), 2);

    // The socket opens only as the loop is pumped, so it is awaited and not checked at once.
    ASSERT_TRUE(opened(1));
    EXPECT_TRUE(app.hasHeartbeat());
    EXPECT_TRUE(hits("/account/detail.json", 1));
}

TEST_F(AppDelegateTest, SignInMakesTheInviteAndTeamTablesWithTheirColumns)
{
    signedIn();
    // The invite tables are the same for every user, while the team tables are named for the
    // signed-in one; both kinds go through the same comparison.
    auto tables = localtables::inviteTables();
    for (auto& table : localtables::teamTables("u42"))
        tables.push_back(std::move(table));
    for (const auto& [table, schema] : tables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(localtables::columnsOf(table), schema);
    }
}

TEST_F(AppDelegateTest, SignInGivesTheAssistantTableTheMessageTableAndTheirViewTheirColumns)
{
    signedIn();
    // Joins the names in table order, so a column that moved fails as well as one that is missing
    // or renamed.
    auto columns = [](const std::string& table) {
        std::string names;
        for (const auto& column : localtables::columnsOf(table))
            names += (names.empty() ? "" : ",") + column.name;
        return names;
    };
    const std::string assistant = "id,ua_id,name,chinese_name,status,introduce,head_img,skills,personality,"
                                  "speciality,tall,weight,blood,constellation,hobby,favorites,bwh,assistant_image,"
                                  "selfNo,column1,column2,column3";
    EXPECT_EQ(columns("Assaistant_u42"), assistant);
    // The view repeats all columns of the assistant table and adds five of its own at the end, so
    // a change to that table has to reach the view too.
    EXPECT_EQ(columns("AssaistantSessionView_u42"), assistant + ",num,tmessage,date,tmessage2,date2");
    EXPECT_EQ(columns("Session_u42"), "id,ua_id,client_mess_id,tmessage,date,isSelf,read,url,filename,iscontacts,"
                                      "filesize,deal_time,recorde_time,message_id,act_extra,succese,selfNo,column1,"
                                      "column2,column3");
}

TEST_F(AppDelegateTest, TheGiftListIsAskedForOncePerSignInAndAgainInTheForegroundUntilItArrives)
{
    // The scripted 500 is used up by the first request; later ones fall through to the route
    // below. That makes the sign-in attempt fail and the next one succeed.
    http.script("GET", "/gift/restore.json", { testserver::Response::json("{}", 500) });
    http.route("GET", "/gift/restore.json",
               testserver::Response::json(R"({"code":0,"msg":"","gifts":{"gift":[{"alias":"rose","name":"玫瑰",)"
                                          R"("num":"2","price":"5","file_url":"","memo":""}]}})"));
    AppDelegate& app = signedIn();
    ASSERT_TRUE(hits("/gift/restore.json", 1));
    // Gives an automatic retry time to show itself. The count stays at 1, as a failed request
    // waits for the next return to the foreground.
    drain();
    EXPECT_EQ(http.hits("GET", "/gift/restore.json"), 1);
    auto& defaults = platform::UserDefaults::standard();
    // "0" means the list has not arrived yet and is what makes resumeSystem() ask again; it turns
    // to "1" once the list is stored.
    EXPECT_EQ(defaults.stringForKey(AssistantGetGiftData::kPendingDefaultsKey), "0");

    app.resumeSystem();
    ASSERT_TRUE(hits("/gift/restore.json", 2));
    drain();
    EXPECT_EQ(defaults.stringForKey(AssistantGetGiftData::kPendingDefaultsKey), "1");
    ASSERT_EQ(AssistantGetGiftData::getGiftList().size(), 1u);
    // The answer carries the number as the text "2".
    EXPECT_EQ(AssistantGetGiftData::getGiftList()[0]->m_number, 2);
    // A further return to the foreground asks for nothing, as the list is already there.
    app.resumeSystem();
    drain();
    EXPECT_EQ(http.hits("GET", "/gift/restore.json"), 2);
}

TEST_F(AppDelegateTest, HomeGridBadgesCountTheStoresAfterSignInAndOnEachChange)
{
    // Announcements that land before the policy answer made the tables are
    // kept.
    platform::UserDefaults::standard().setObjectForKey("isFirstLoad", "isFirstLoad");
    // launch() and loginSuccessful() are called apart here, since the early announcement has to
    // land between them.
    AppDelegate& app = launch();
    BroadcastModel early;
    early.strBroadID = "b1";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(early));
    // The positions matter below: index 2 is 企业助理, 4 is 项目组 and 6 is 企业公告.
    app.loginSuccessful(policy({ "通讯录", "通话记录", "企业助理", "待办事项", "项目组", "快捷提醒", "企业公告" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    ui::ScreenDriver::settle();
    // Gives "-" for a hidden badge, so a title left on a hidden button is not mistaken for a
    // count.
    auto badge = [home](std::size_t index) {
        IconView& icon = *home->iconViews().at(index);
        return icon.popButton().isHidden() ? std::string("-") : icon.popButton().titleForState(ui::Normal);
    };
    EXPECT_EQ(badge(6), "1");
    EXPECT_EQ(badge(2), "-");
    // The team list is built, so 项目组 opens it rather than a placeholder.
    EXPECT_NE(dynamic_cast<ProjectTeamViewController*>(home->viewControllers().at(4).get()), nullptr);

    // A new unread announcement shows when the service announces its answer.
    BroadcastModel later;
    later.strBroadID = "b2";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(later));
    BroadcastModel read;
    read.strBroadID = "b3";
    read.bHaveRead = true;
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(read));
    // Storing alone does not change the badge; it is counted again on the notification. Then b1
    // and b2 make 2, and b3 is left out because it is already read.
    EXPECT_EQ(badge(6), "1");
    platform::NotificationCenter::defaultCenter().post("annoucement_notification");
    EXPECT_EQ(badge(6), "2");

    // Unread assistant messages show after each pushed message; one for an
    // assistant the policy does not list goes to the chief one.
    for (const auto& [assistant, shown] : { std::pair { "7", "1" }, std::pair { "99", "2" } }) {
        // Each round adds one unread message, so the badge goes to 1 and then 2. The second is
        // addressed to assistant 99, whom the policy does not list.
        auto content = std::make_shared<MessagerContent10>();
        content->ua_id = assistant;
        content->message = "您好";
        auto pushed = std::make_shared<Messager>();
        pushed->msg_type = 10;
        pushed->msg_id = std::string("m-") + assistant;
        pushed->msg_content = content;
        // Handed to the delegate directly, as the push manager would do, so there is no socket to
        // wait for.
        app.messagerManagerMessage(*MessagerManager::shareMessagerManager(), pushed);
        EXPECT_EQ(badge(2), shown) << assistant;
    }
    const auto filed = SqlDabase::Instance()->query("SELECT DISTINCT ua_id FROM \"Session_u42\"");
    // One distinct id for two messages: the one for 99 was filed under 7.
    ASSERT_EQ(filed.size(), 1u);
    EXPECT_EQ(filed.begin()->second, std::vector<std::string> { "7" });
}

TEST_F(AppDelegateTest, AModulesPlaceholderScreenHasABackButtonToTheGrid)
{
    // Every module has its own screen; one whose screen is not registered
    // gets a placeholder named for the module.
    platform::UserDefaults::standard().setObjectForKey("isFirstLoad", "isFirstLoad");
    AppDelegate& app = launch();
    // Must come before the sign-in, which builds the screens from the registry.
    ui::ScreenRegistry::unregisterClass("PersonalProfileVC");
    // Registering again fills the gap with a placeholder. The check on AnnouncementsViewController
    // shows that a module with its own screen keeps it.
    registerModuleScreens();
    app.loginSuccessful(policy({ "个人信息", "企业公告" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->viewControllers().size(), 2u);
    EXPECT_NE(dynamic_cast<AnnouncementsViewController*>(home->viewControllers()[1].get()), nullptr);
    ui::ScreenDriver::settle();
    // The first icon's tag stands for index 0, here 个人信息; later icons count up from it.
    home->modulePressed(MainViewController::kFirstIconTag);
    ui::ScreenDriver::settle();
    ui::NavigationController* navigation = home->navigationController();
    ASSERT_NE(navigation, nullptr);
    auto* module = dynamic_cast<ModulePlaceholderViewController*>(navigation->topViewController());
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(module->navigationLeftButton);
    EXPECT_TRUE(ui::Driver::isVisible(*module->navigationLeftButton));
    EXPECT_EQ(module->navigationTitleLabel->text(), "个人信息");
    ASSERT_TRUE(ui::Driver::tapView(*module->navigationLeftButton));
    ui::ScreenDriver::settle();
    // The back button pops the module, and the same home object is on top again.
    EXPECT_EQ(navigation->topViewController(), home);
}

TEST_F(AppDelegateTest, TheHomeGridOpensTheCardOfASearchedPerson)
{
    signedIn(policy({ "通讯录" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    ui::ScreenDriver::settle();
    auto node = std::make_shared<ContactEntityData>();
    node->setType(ContactEntityData::Person);
    node->setName("李四");
    // An entity with no field set is enough to make this a person node.
    node->setDetail(std::make_shared<ContactPersonEntity>());
    // The grid's directory search bar hands a chosen person on.
    auto* bar = ui::Driver::findFirst<HomeGridSearchBar>(*home->view());
    ASSERT_NE(bar, nullptr);
    // Called directly in place of a tap on a search result, so the test covers the way from the
    // bar through the grid to the card, not the search.
    bar->gotoPersonContactDetail(node);
    ui::ScreenDriver::settle();
    auto* card = dynamic_cast<ContactPersonDetailViewController*>(home->navigationController()->topViewController());
    ASSERT_NE(card, nullptr);
    // The card holds the very node that was handed over, not one rebuilt from its name.
    EXPECT_EQ(card->d_contactEntityData(), node);
    EXPECT_EQ(card->showData().size(), 4u);
}

TEST_F(AppDelegateTest, TheQuickReminderTitleOpensItsOwnTabRoot)
{
    signedIn(policy({ "快捷提醒" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    // One title gives exactly one screen, with no extra module added, so index 0 below is the
    // module under test.
    ASSERT_EQ(home->viewControllers().size(), 1u);
    EXPECT_NE(dynamic_cast<ShortcutRootViewController*>(home->viewControllers()[0].get()), nullptr);
}

TEST_F(AppDelegateTest, TheToDoTitleOpensTheEventsTab)
{
    signedIn(policy({ "待办事项" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->viewControllers().size(), 1u);
    EXPECT_NE(dynamic_cast<ProceedingViewController*>(home->viewControllers()[0].get()), nullptr);
}

TEST_F(AppDelegateTest, TheAssistantTitleOpensTheSharedListUntilLogout)
{
    AppDelegate& app = signedIn(policy({ "企业助理" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->viewControllers().size(), 1u);
    ASSERT_TRUE(AssistantViewController::existing());
    // The grid holds the shared object itself, so the logout below has to release the shared
    // reference as well as replace the grid.
    EXPECT_EQ(home->viewControllers()[0], AssistantViewController::existing());
    app.logout();
    // existing() does not create the controller, so it can show that logout let it go.
    EXPECT_FALSE(AssistantViewController::existing());
}

TEST_F(AppDelegateTest, ModulesFollowThePolicyTitles)
{
    // Starts before the sign-in because the lines checked at the end are printed while the modules
    // load.
    testing::internal::CaptureStdout();
    signedIn(policy({ "通讯录", "不存在的模块", "企业助理", "通话记录", "" }, false));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    const auto& screens = home->viewControllers();
    // Five titles give four screens. The unknown one is skipped with a log line and takes no
    // place, so 企业助理 moves up to index 1 and the empty title to 3.
    ASSERT_EQ(screens.size(), 4u);
    // Both contact titles open the one contacts-area root.
    EXPECT_EQ(screens[0], screens[2]);
    EXPECT_EQ(screens[0].get(), ContactRootViewController::shareController().get());
    EXPECT_EQ(screens[1]->title(), "企业助理");
    EXPECT_TRUE(screens[1]->hidesBottomBarWhenPushed());
    // The empty title is the More menu itself, no placeholder.
    EXPECT_NE(dynamic_cast<MoreViewController*>(screens[3].get()), nullptr);

    // The icon entries run parallel to the screens, so the skipped title must be missing here as
    // well, or an icon would open its neighbour's screen.
    const auto& icons = home->customConfig();
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons[0]["icon"], Value("address_button.png"));
    EXPECT_EQ(icons[2]["icon"], Value("call_button.png"));
    EXPECT_EQ(icons[3]["icon"], Value("more_button.png"));
    EXPECT_EQ(icons[3]["title"], Value(""));

    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_NE(lines.find("Load module : Can't find the ViewController of title <不存在的模块>"), std::string::npos);
    EXPECT_NE(lines.find("assistants config is empty"), std::string::npos);
}

TEST_F(AppDelegateTest, ContactIconsOpenTheAreaOnTheTabOfTheirPlace)
{
    AppDelegate& app = signedIn(policy({ "通讯录", "通话记录", "通讯录" }));
    auto* home = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(home, nullptr);
    ui::ScreenDriver::settle();
    auto area = ContactRootViewController::shareController();
    ui::NavigationController* navigation = home->navigationController();
    ASSERT_NE(navigation, nullptr);
    // Takes the place in the grid, not a tab index, and returns the tab the contacts area ends up
    // on.
    auto open = [&](int position) {
        home->modulePressed(MainViewController::kFirstIconTag + position);
        ui::ScreenDriver::settle();
        return area->tabBarController()->selectedIndex();
    };
    auto stack = [&] { return ui::ScreenDriver::navigationStack(*navigation); };

    // The tab follows the place of the icon: place 1 opens tab 0, and place 0 opens tab 2.
    EXPECT_EQ(open(1), 0);
    EXPECT_EQ(stack(), (std::vector<ui::ViewController*> { home, area.get(), area->tabBarController() }));
    area->goBack();
    ui::ScreenDriver::settle();
    EXPECT_EQ(open(0), 2);
    // Leaves the area on a tab that neither of the first two places selects, so the next check can
    // tell a kept tab from one set by the icon.
    area->selectItemIndex(3);
    area->goBack();
    ui::ScreenDriver::settle();
    // A later place keeps the last tab.
    EXPECT_EQ(open(2), 3);
    // The tab's back button leaves the area for the grid.
    auto* tab = dynamic_cast<RootViewController*>(ui::ScreenDriver::visibleScreen(*delegate->window()));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(ui::Driver::tapView(*tab->navigationLeftButton));
    ui::ScreenDriver::settle();
    // One press removes both the tab bar controller and the area beneath it, so the user does not
    // stop at an empty screen between them.
    EXPECT_EQ(stack(), std::vector<ui::ViewController*> { home });

    // A new sign-in brings a new area, on its first tab.
    app.logout();
    app.loginSuccessful(policy({ "通讯录" }));
    auto* again = dynamic_cast<MainViewController*>(root());
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->viewControllers().size(), 1u);
    // `area` is still held by this test, so the old object cannot have been freed and its address
    // reused; different pointers really mean a new area.
    EXPECT_NE(again->viewControllers()[0], area);
    auto* fresh = dynamic_cast<ContactRootViewController*>(again->viewControllers()[0].get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->tabBarController()->selectedIndex(), 0);
}

TEST_F(AppDelegateTest, HeartbeatReconnectsAfterTheServerDropsTheSocket)
{
    AppDelegate& app = signedIn();
    ASSERT_TRUE(opened(1));
    push.close(1);
    // The client notices the drop only while its loop runs. Moving the clock sooner could let the
    // heartbeat pass while it still believed it was connected.
    ASSERT_TRUE(test::pumpUntil([&] { return !app.messageServiceIsConnected(); }));
    // Ten seconds are enough for a tick that finds the socket gone and opens connection 2.
    platform::RunLoop::main().advance(10);
    EXPECT_TRUE(opened(2));

    // Logged out, the ticks do nothing.
    app.logout();
    const int connections = push.connectionCount();
    // Three times the span that brought the reconnect above, so a tick that still reconnected
    // would show as an extra connection.
    platform::RunLoop::main().advance(30);
    drain();
    EXPECT_EQ(push.connectionCount(), connections);
}

TEST_F(AppDelegateTest, BackgroundClosesTheSocketAndForegroundReopensIt)
{
    PostRecorder posts({ "APP_DID_ENTER_BACKGROUND", "APP_DID_ENTER_FOREGROUND", "UPDATE_CONTACT" });
    AppDelegate& app = signedIn();
    ASSERT_TRUE(opened(1));
    // Drops whatever the sign-in posted, so the lists below hold only what the two state changes
    // cause.
    posts.posts.clear();

    ui::Application::shared().enterBackground();
    EXPECT_EQ(posts.names(), std::vector<std::string> { "APP_DID_ENTER_BACKGROUND" });
    // The heartbeat stops along with the socket; if it went on, its next tick would reopen the
    // connection in the background.
    EXPECT_FALSE(app.hasHeartbeat());
    EXPECT_TRUE(closed(1));

    ui::Application::shared().enterForeground();
    // The order counts: the foreground is announced first and the contact update follows it.
    EXPECT_EQ(posts.names(),
              (std::vector<std::string> { "APP_DID_ENTER_BACKGROUND", "APP_DID_ENTER_FOREGROUND", "UPDATE_CONTACT" }));
    EXPECT_TRUE(app.hasHeartbeat());
    EXPECT_TRUE(opened(2));
}

TEST_F(AppDelegateTest, ExpiredSignInAlertLogsOutOnItsButton)
{
    AppDelegate& app = signedIn();
    ASSERT_TRUE(opened(1));
    // Called directly in place of a request whose answer says that the sign-in has expired.
    app.tipsRegistration();
    ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "用户长时间未操作，已过期，请重新登录");
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));

    EXPECT_FALSE(app.isLoginStatue());
    auto* login = dynamic_cast<LoginViewController*>(root());
    ASSERT_NE(login, nullptr);
    // Stops the login screen from signing in again by itself right after the user was told to do
    // so.
    EXPECT_TRUE(login->isAutoLoginCancelled());
    EXPECT_TRUE(closed(1));
}

TEST_F(AppDelegateTest, LogoutTakesTheTokenFromTheKeychainAndTheHandOffFileAndKeepsTheRest)
{
    AppDelegate& app = signedIn();
    ASSERT_TRUE(opened(1));
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey("示例企业", "kEenterpriseName");
    setEnterpriseName("示例企业");
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok-secret-1"));
    // Has to follow the keychain entry, since the file is written with the token in it. The check
    // on `before` makes sure of that, so the empty token later is the work of the logout.
    writeIncomingShowFile();
    const std::string handOff = getDocumentDir() + "/corvela.txt";
    // The file is Base64 over JSON. Reading it afresh each time gives two independent copies to
    // compare.
    auto zumetOf = [&] {
        Json::Value root;
        const auto text = platform::Files::read(handOff);
        EXPECT_TRUE(text);
        EXPECT_TRUE(logic::parseJson(platform::Crypto::base64Decode(text.value_or("")), root));
        return root["zumet"];
    };
    const Json::Value before = zumetOf();
    ASSERT_EQ(before["tokenValue"].asString(), "tok-secret-1");

    app.logout();
    EXPECT_FALSE(platform::Keychain::shared().get("kToken"));
    Json::Value after = zumetOf();
    EXPECT_EQ(after["tokenValue"].asString(), "");
    // Everything else the hand-off file said stays, and so does what the
    // next sign-in shows.
    after["tokenValue"] = before["tokenValue"];
    EXPECT_EQ(after, before);
    EXPECT_EQ(defaults.stringForKey("kEenterpriseName"), "示例企业");
    EXPECT_EQ(defaults.stringForKey("kUserID"), "u42");
    EXPECT_TRUE(closed(1));
    // Setting the enterprise name changed state of the contact database that the whole process
    // shares.
    resetContactDBForTesting();
}

TEST_F(AppDelegateTest, LogoutEmptiesTheUrlCacheAndRemovesNothingElse)
{
    AppDelegate& app = signedIn();
    const auto cache = platform::UrlCache::installShared(1 << 20, 10 << 20);
    // The address carries the token in its query, so an entry kept after logout would outlive the
    // sign-in it belongs to.
    const std::string address = "http://127.0.0.1:1/notice/detail.html?token=tok-secret-1";
    // The max-age header makes this an answer the cache may keep; the next check confirms that it
    // reached the disk.
    cache->store(address, platform::UrlRequest { .url = address },
                 platform::UrlResponse { .statusCode = 200, .headers = { { "Cache-Control", "max-age=600" } }, .url = {} },
                 platform::Data { 'p' }, platform::Clock::now(), platform::Clock::now());
    ASSERT_TRUE(std::filesystem::exists(platform::UrlCache::defaultDirectory()));
    // A neighbour in the same Caches folder, to show that only the cache's own directory is
    // removed.
    const std::string beside = platform::DeviceRoot::homeDirectory() + "/Library/Caches/beside.txt";
    ASSERT_TRUE(platform::Files::writeAtomically(beside, "kept"));

    app.logout();
    EXPECT_FALSE(std::filesystem::exists(platform::UrlCache::defaultDirectory()));
    // The copy in memory goes as well, through the object installed above, not just the files.
    EXPECT_EQ(cache->memoryUsage(), 0u);
    EXPECT_EQ(platform::Files::read(beside), "kept");
    resetContactDBForTesting();
}

TEST_F(AppDelegateTest, ExpiredAnswersArrivingTogetherOpenOneAlertThatLogsOutOnce)
{
    AppDelegate& app = signedIn();
    ASSERT_TRUE(opened(1));
    // Counts by message text, so other panels that happen to be open do not matter.
    auto expiredAlerts = [] {
        int count = 0;
        for (const auto& panel : ui::PopupPanel::visiblePanels()) {
            auto* alert = dynamic_cast<ui::AlertView*>(panel.get());
            count += alert && alert->message() == "用户长时间未操作，已过期，请重新登录";
        }
        return count;
    };
    // One answer with code 2 per request under way.
    for (int i = 0; i < 3; ++i)
        app.tipsRegistration();
    EXPECT_EQ(expiredAlerts(), 1);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_FALSE(app.isLoginStatue());
    EXPECT_EQ(expiredAlerts(), 0);
    std::string shown;
    for (const auto& panel : ui::PopupPanel::visiblePanels())
        if (auto* alert = dynamic_cast<ui::AlertView*>(panel.get()))
            shown += alert->message() + "; ";
    // False means that there is no alert left to press. The collected messages name the culprit if
    // there is one.
    EXPECT_FALSE(ui::ScreenDriver::pressAlertButton(0)) << "no second alert to log out again: " << shown;
    EXPECT_TRUE(closed(1));

    // Once that alert is gone, a later expiry alerts again.
    app.loginSuccessful(policy({ "企业助理", "通讯录" }));
    // The second sign-in is the server's second connection.
    ASSERT_TRUE(opened(2));
    app.tipsRegistration();
    // The guard against doubles ends with the alert it belonged to; one that lasted for the whole
    // run would leave this at 0.
    EXPECT_EQ(expiredAlerts(), 1);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_FALSE(app.isLoginStatue());
}

// One pushed message and what it should bring: the notification by name, and the number of read
// receipts the server gets because of it, not a running total.
struct DispatchCase {
    int type;
    std::string msgId;
    const char* notification; // none for types no screen observes
    int receipts;
    std::shared_ptr<MessagerContent> content; // a content of no type's own by default
};

// Replaces a null content with a plain one, so a case that has no content of its own still
// delivers a message whose content can be read.
std::shared_ptr<Messager> message(int type, std::string id, std::shared_ptr<MessagerContent> content = nullptr)
{
    auto m = std::make_shared<Messager>();
    m->msg_type = type;
    m->msg_id = std::move(id);
    m->msg_content = content ? std::move(content) : std::make_shared<MessagerContent>();
    return m;
}

TEST_F(AppDelegateTest, PushedMessagesArePostedByTypeWithTheirReadReceipts)
{
    auto notice = std::make_shared<MessagerContent80>();
    // The code that makes a type 80 message an assistant notice. It brings three receipts under
    // "n80", where the plain "m80" brings one.
    notice->act_code = 1005;
    // An assistant message is acknowledged by its item and by the store; an
    // assistant notice also by the dispatch.
    const std::vector<DispatchCase> cases {
        { 10, "m10", "MESSAGE_10_NOTIFICATION", 2, std::make_shared<MessagerContent10>() },
        { 30, "m30", "MESSAGE_30_NOTIFICATION", 0, nullptr },
        { 50, "m50", "MESSAGE_50_NOTIFICATION", 0, nullptr },
        { 60, "m60", "MESSAGE_60_NOTIFICATION", 0, nullptr },
        { 70, "", "MESSAGE_70_NOTIFICATION", 1, nullptr },
        { 80, "m80", "MESSAGE_80_NOTIFICATION", 1, nullptr },
        { 80, "n80", "MESSAGE_80_NOTIFICATION", 3, notice },
        { 80, "", "MESSAGE_80_NOTIFICATION", 0, nullptr },
        { 90, "m90", "MESSAGE_90_NOTIFICATION", 1, std::make_shared<MessagerContent90>() },
        { 90, "", "MESSAGE_90_NOTIFICATION", 0, std::make_shared<MessagerContent90>() },
        { 0, "m0", nullptr, 0, nullptr },
    };
    // An empty id means no receipt for types 80 and 90, while the position request of type 70 is
    // still reported once without one.
    AppDelegate& app = signedIn();
    for (const DispatchCase& c : cases) {
        // A new recorder for each case listens to all seven names, so a message posted under a
        // second type would be counted too.
        PostRecorder posts({ "MESSAGE_10_NOTIFICATION", "MESSAGE_30_NOTIFICATION", "MESSAGE_50_NOTIFICATION",
                             "MESSAGE_60_NOTIFICATION", "MESSAGE_70_NOTIFICATION", "MESSAGE_80_NOTIFICATION",
                             "MESSAGE_90_NOTIFICATION" });
        // The server's count runs on through the loop, so each case is measured from where the
        // last one ended.
        const int receiptsBefore = http.hits("GET", "/im/sure_read.json");
        auto m = message(c.type, c.msgId, c.content);
        app.messagerManagerMessage(*MessagerManager::shareMessagerManager(), m);
        if (c.notification) {
            ASSERT_EQ(posts.posts.size(), 1u) << c.type;
            EXPECT_EQ(posts.posts[0].name, c.notification);
            // Observers get the same message object, not a copy.
            EXPECT_EQ(posts.posts[0].userInfo.at("kMessageContent").objectAs<Messager>(), m);
        } else {
            EXPECT_TRUE(posts.posts.empty()) << c.type;
        }
        // First waits until the expected receipts are in, then the drain and the equality below
        // catch any that are too many. Cases with none rely on the drain alone.
        if (c.receipts > 0) {
            EXPECT_TRUE(hits("/im/sure_read.json", receiptsBefore + c.receipts)) << c.type;
        }
        drain(0.1);
        EXPECT_EQ(http.hits("GET", "/im/sure_read.json"), receiptsBefore + c.receipts) << c.type << " " << c.msgId;
    }
    // Two position requests leave one location manager.
    app.messagerManagerMessage(*MessagerManager::shareMessagerManager(), message(70, ""));
    EXPECT_TRUE(app.locManager()->isUpdating());
    EXPECT_DOUBLE_EQ(app.locManager()->distanceFilter(), 100);
}

TEST_F(AppDelegateTest, ActionMessagesReachTheirServices)
{
    AppDelegate& app = signedIn();
    // The service is chosen by act_code, and act_extra carries the id of the item concerned.
    auto action = [](int code, std::string extra) {
        auto content = std::make_shared<MessagerContent80>();
        content->act_code = code;
        content->act_extra = std::move(extra);
        return content;
    };
    // The sign-in may have asked for announcements already, so only the increase is checked.
    const int before = http.hits("GET", "/org/broadcast.json");
    app.messagerManagerMessage(*MessagerManager::shareMessagerManager(), message(80, "", action(1011, "b9")));
    EXPECT_TRUE(hits("/org/broadcast.json", before + 1));

    // A pushed quick reminder is read and accepted.
    app.messagerManagerMessage(*MessagerManager::shareMessagerManager(), message(80, "", action(1006, "s5")));
    ASSERT_TRUE(hits("/shortcut/read.json", 1));
    ASSERT_TRUE(hits("/shortcut/confirm_accept.json", 1));
    // Looks through everything the server received, because the two requests may arrive in either
    // order. Both must name the reminder from act_extra.
    for (const auto& request : http.requests()) {
        if (request.path == "/shortcut/read.json" || request.path == "/shortcut/confirm_accept.json") {
            EXPECT_EQ(request.fieldValue("shortcut_id"), "s5") << request.path;
        }
        if (request.path == "/shortcut/confirm_accept.json") {
            EXPECT_EQ(request.fieldValue("accept"), "1");
        }
    }
}

TEST_F(AppDelegateTest, TeamPushesFromTheSocketReachTheTeamIntake)
{
    // Rows of the pushed picture when each read receipt arrives.
    std::mutex mutex;
    std::vector<std::string> storedAtReceipt;
    http.route("GET", "/im/sure_read.json", [&](const testserver::Request&) {
        // Asked at the moment the receipt arrives. "1" proves that the row was stored before the
        // message was acknowledged; "0" would mean it could be lost if the application stopped in
        // between.
        const auto rows = SqlDabase::Instance()->query("SELECT msg_id FROM \"TeamMessages_u42\" WHERE msg_id = 'f90'");
        std::lock_guard<std::mutex> lock(mutex);
        storedAtReceipt.push_back(std::to_string(rows.size()));
        return ok();
    });
    signedIn();
    ASSERT_TRUE(opened(1));
    // An address that cannot be fetched is stored at once as a failed row.
    push.sendFrames(1, { R"({"code":0,"msg_type":90,"msg_id":"f90","msg_content":{"create_time":1700000000,)"
                         R"("file_from":"王五","file_group_id":"7","file_source_url":"ftp://127.0.0.1/p.jpg"}})" });
    ASSERT_TRUE(test::pumpUntil([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !storedAtReceipt.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A single entry also shows that the picture was acknowledged once.
        EXPECT_EQ(storedAtReceipt, std::vector<std::string> { "1" });
    }

    push.sendFrames(1, { R"({"code":0,"msg_type":80,"msg_id":"t80","msg_content":{"act_code":1013,)"
                         R"("act_content":{"content":"hi","type":6,"from":"Li"},"act_extra":"7"}})" });
    // The receipts of both messages count here, the picture's being the first.
    ASSERT_TRUE(hits("/im/sure_read.json", 2));
    drain(0.1);
    const auto rows = SqlDabase::Instance()->query(
        "SELECT act_code, act_content, msg_from, group_id FROM \"TeamMessages_u42\" WHERE msg_id = 't80'");
    ASSERT_EQ(rows.size(), 1u);
    // The group comes from act_extra, the sender and the text from act_content.
    EXPECT_EQ(rows.begin()->second, (std::vector<std::string> { "1013", "hi", "Li", "7" }));
}

// Adds a started payment for order T1 and a key pair of its own. Only the public half goes to the
// client, so the test can sign results as the payment service would.
class PaymentTest : public AppDelegateTest {
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        key = platform::RsaKey::generate(1024);
        ASSERT_TRUE(key);
        platform::UserDefaults::standard().setObjectForKey(key->publicKeyPem(), "kPaymentPublicKey");
        platform::PaymentClient::shared().setClientInstalled(true);
        // Started before launch(), which leaves the open order in place. A result is accepted only
        // against such an order.
        ASSERT_TRUE(platform::PaymentClient::shared().pay(R"(partner="p"&out_trade_no="T1"&total_fee="1")", "corvela"));
    }

    std::string resultURL(int status, const std::string& order, bool goodSignature)
    {
        const std::string text = R"(partner="p"&out_trade_no=")" + order + R"("&success="true")";
        // The bad signature is well formed and made with the right key, but over the text with an
        // "x" added, while the URL carries the text without it. Only a check against the actual
        // text can tell the two apart.
        const std::string signature = platform::Crypto::base64Encode(*key->signSha1(goodSignature ? text : text + "x"));
        return platform::PaymentClient::resultURL("corvela", status, "paid", text, signature);
    }

    std::optional<platform::RsaKey> key;
};

TEST_F(PaymentTest, AValidResultIsAnnouncedOnceAndAReplayIsRefused)
{
    PostRecorder posts({ "ALIXPAY_NOTIFICATION" });
    AppDelegate& app = launch();
    const std::string url = resultURL(9000, "T1", true);
    EXPECT_TRUE(app.applicationHandleOpenURL(ui::Application::shared(), url));
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].userInfo.at("ALIXPAY_STATUS"), Value("1"));
    EXPECT_EQ(posts.posts[0].userInfo.at("ALIXPAY_OUT_TRADE_NO"), Value("T1"));

    // The signature still fits the text, so it is the order, settled by the first result, that
    // makes the client refuse. The user sees the same message as for a bad signature.
    app.applicationHandleOpenURL(ui::Application::shared(), url);
    EXPECT_EQ(posts.posts.size(), 1u);
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "签名错误");
}

TEST_F(PaymentTest, BadSignatureAndCancelledPayments)
{
    PostRecorder posts({ "ALIXPAY_NOTIFICATION" });
    AppDelegate& app = launch();
    app.applicationHandleOpenURL(ui::Application::shared(), resultURL(9000, "T1", false));
    EXPECT_TRUE(posts.posts.empty());
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "签名错误");
    // Closes the first alert, so the one found at the end must belong to the cancelled payment.
    ui::ScreenDriver::pressAlertButton(0);

    // The refused result did not use up the order: T1 can still receive this one. Status 9000 was
    // announced as "1" above; 6001, though correctly signed, is announced as "0".
    app.applicationHandleOpenURL(ui::Application::shared(), resultURL(6001, "T1", true));
    ASSERT_EQ(posts.posts.size(), 1u);
    EXPECT_EQ(posts.posts[0].userInfo.at("ALIXPAY_STATUS"), Value("0"));
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(AppDelegateTest, DeviceTokenLosesItsBracketsButKeepsItsSpaces)
{
    AppDelegate& app = launch();
    // Eight bytes, printed by the system as <0a1b2c3d 4e5f6071> in groups of four. The space
    // inside must stay, as it is part of the stored form. None of the bytes is zero, which would
    // end the string early.
    const std::string bytes = "\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71";
    app.applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application::shared(),
                                                                   platform::Data(bytes.begin(), bytes.end()));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("kCVRToken"), "0a1b2c3d 4e5f6071");
}

TEST_F(AppDelegateTest, ClearingTheUsersLocalDataRunsTheRemovalOfEachArea)
{
    AppDelegate& app = signedIn();
    // Each area adds its own removal to this list, so a new area that keeps user data has to
    // appear here as well.
    EXPECT_EQ(UserDataRemovals::names(),
              (std::vector<std::string> { "assistants", "conversations", "profile", "announcements", "URL cache" }));
    const std::vector<std::string> tables { "Assaistant_u42", "Contacts_u42", "Session_u42",
                                            "Announcements_table_u42" };
    // Tells a dropped table from an emptied one: only the rows should go, so the expected answer
    // is "0" and not "no table".
    const auto count = [](const std::string& table) {
        const auto rows = SqlDabase::Instance()->query("SELECT COUNT(*) FROM \"" + table + "\"");
        return rows.empty() ? std::string("no table") : rows.begin()->second.at(0);
    };
    for (const auto& table : tables)
        ASSERT_TRUE(SqlDabase::Instance()->execute("INSERT INTO \"" + table + "\" DEFAULT VALUES")) << table;
    // The path is checked first, since an empty one would make the later check that the file is
    // gone pass without a removal.
    const std::string profile = AccountAdapter::profilePath();
    ASSERT_FALSE(profile.empty());
    std::filesystem::create_directories(std::filesystem::path(profile).parent_path());
    std::ofstream(profile) << "<profile/>";
    ASSERT_TRUE(std::filesystem::exists(profile));
    // Another user's rows are not this user's data.
    GlobalDB::shareDB().CreateTableWithName("Session_u7");
    ASSERT_TRUE(SqlDabase::Instance()->execute("INSERT INTO \"Session_u7\" DEFAULT VALUES"));
    // What the URL cache kept: it is not installed yet in this run.
    const std::string kept = platform::UrlCache::defaultDirectory() + "/" + std::string(64, 'a');
    std::filesystem::create_directories(platform::UrlCache::defaultDirectory());
    std::ofstream(kept) << "kept answer";

    AccountViewController::shareController()->clearLocationData();
    EXPECT_FALSE(std::filesystem::exists(kept));
    for (const auto& table : tables)
        EXPECT_EQ(count(table), "0") << table;
    EXPECT_FALSE(std::filesystem::exists(profile));
    // The removal goes by the signed-in user's id, so the table of u7 keeps its row.
    EXPECT_EQ(count("Session_u7"), "1");
    // Not a sign-out.
    EXPECT_TRUE(app.isLoginStatue());
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("kUserID"), "u42");
    // clearLocationData() was reached through the shared controller, which would otherwise live on
    // into the next test.
    AccountViewController::attemptDealloc();
}

TEST_F(AppDelegateTest, ScreensBelowReachTheSignUpScreensTabBarThroughTheHook)
{
    launch();
    // The hook answers null as long as no sign-up screen has set a tab bar, so callers have to
    // allow for that.
    EXPECT_EQ(SignUpHooks::currentTabBarController(), nullptr);
    auto tabs = CustomTabBarController::initWithBackgroundColorSelectedImage(ui::Color::black(), nullptr);
    AccountViewController::shareController()->setTabBarController(tabs);
    // Set on the controller and read through the hook, with nothing else joining the two here: the
    // hook passes on the controller's current tab bar and does not keep one of its own from
    // launch.
    EXPECT_EQ(SignUpHooks::currentTabBarController(), tabs);
    AccountViewController::attemptDealloc();
}

} // namespace
