#include "LoginTestSupport.h"

#include "app/application/DemoSeed.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/shell/SkinManager.h"
#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantManagementViewController.h"
#include "app/application/AppDelegate.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantStores.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/proceeding/ProceedingAdapter.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/assistant/AssistantViewController.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/share/WeiBoViewController.h"
#include "app/shell/Utility.h"
#include "app/shell/ConsoleGesture.h"
#include "app/register/AccountViewController.h"
#include "tests/app/support/RunPictures.h"
#include "logic/push/Messager.h"
#include "app/application/ModuleScreens.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/more/MoreViewController.h"
#include "app/more/RecommendedSoftwareViewController.h"
#include "app/more/PersonalProfileVC.h"
#include "app/more/PersonalStatusVC.h"
#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/CustomStatueBar.h"
#include "app/teams/ProjectTeamViewController.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementsViewController.h"
#include "app/notify/CommonResourceShareViewController.h"
#include "app/login/AppDelegateAdapter.h"
#include "platform/core/DeviceRoot.h"
#include "platform/services/MicroblogClients.h"
#include "tests/server/MicroblogService.h"
#include "platform/ui/WebView.h"
#include "app/login/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/shell/ScriptRunner.h"
#include "app/login/StartPageViewController.h"
#include "app/proceeding/ProceedingViewController.h"
#include "app/shortcutremind/ShortcutRootViewController.h"
#include "platform/graphics/Image.h"
#include "app/invite/InviteAdapter.h"
#include "platform/device/AddressBook.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "tests/server/devserver/test/TestSettings.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/DemoPayments.h"
#include "tests/server/devserver/PictureFolder.h"

#include "logic/core/Settings.h"
#include "platform/core/Files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <vector>

namespace logintest {
namespace {

// What the application delegate does with these screens, in small.
class DemoDelegate : public RecordingDelegate {
public:
    // The payment application's return, taken as the application takes it.
    bool applicationHandleOpenURL(ui::Application& application, const std::string& url) override
    {
        return returns.applicationHandleOpenURL(application, url);
    }
    AppDelegate returns;
    void goToMainView() override
    {
        RecordingDelegate::goToMainView();
        show(LoginViewController::init());
    }
    void loginSuccessful(const platform::Dictionary& info) override
    {
        RecordingDelegate::loginSuccessful(info);
        // The signed-in user's team tables, as the application makes them.
        ProjectTeamDatabaseHandle::createGroupTable();
        ProjectTeamDatabaseHandle::createGroupMembersTable();
        ProjectTeamDatabaseHandle::createTeamMessagesTable();
        fillRecommendedSoftware();
        platform::Array icons;
        std::vector<std::shared_ptr<ui::ViewController>> screens;
        const platform::Value& items = info.count("displayitems") ? info.at("displayitems") : platform::Value::null();
        if (items.isArray())
            for (const auto& item : items.array()) {
                icons.push_back(platform::Dictionary { { "icon", item["icon"] }, { "title", item["title"] } });
                const std::string title = item["title"].isString() ? item["title"].string() : std::string();
                std::shared_ptr<ui::ViewController> screen = builtScreen(title);
                if (!screen)
                    screen = std::make_shared<ModulePlaceholderViewController>("Module");
                screen->setTitle(title);
                screens.push_back(std::move(screen));
            }
        auto home = MainViewController::initWithCustomConfig(icons);
        home->setViewControllers(std::move(screens));
        show(home);
        storeAssistants(info, picturesAddress);
        storeTeamChat();
    }
    // The demo enterprise whose team chat pushes arrive at sign-in.
    const devserver::DemoEnterprise* enterprise = nullptr;
    // The chat team's notice and two texts, handed to the push store as the
    // push connection would.
    void storeTeamChat() const
    {
        if (!enterprise)
            return;
        for (const auto& team : enterprise->teams()) {
            if (team.name != devserver::DemoEnterprise::kChatTeam)
                continue;
            // The two photos shared in the team before the texts, as the
            // server pushes them: one the server serves, one it does not.
            int n = 0;
            for (const std::string_view photo : { devserver::DemoEnterprise::kTeamPhoto,
                                                  devserver::DemoEnterprise::kWithdrawnTeamPhoto }) {
                auto file = std::make_shared<MessagerContent90>();
                file->file_from = "李娜";
                file->file_group_id = std::to_string(team.id);
                file->file_source_url = picturesAddress + std::string(photo);
                auto message = std::make_shared<Messager>();
                message->msg_type = 90;
                message->msg_id = "F-" + std::to_string(++n);
                message->msg_content = file;
                ProjectTeamDatabaseHandle::imageHandle({ { "kMessageContent", platform::Value(message) } });
            }
            // The texts arrive a second later, so the chat's order is known.
            platform::RunLoop::main().advance(1);
            const std::pair<std::string, std::string> chat[] = {
                { R"({"content":")" + std::string(devserver::DemoEnterprise::kChatNotice) + R"(","type":3,"from":""})", "T-1" },
                { R"({"content":")" + std::string(devserver::DemoEnterprise::kChatTexts[0]) + R"(","type":6,"from":"李娜"})", "T-2" },
                { R"({"content":")" + std::string(devserver::DemoEnterprise::kChatTexts[1]) + R"(","type":6,"from":"王芳"})", "T-3" },
            };
            for (const auto& [content, id] : chat) {
                auto action = std::make_shared<MessagerContent80>();
                action->act_code = 1013;
                action->act_content = content;
                action->act_extra = std::to_string(team.id);
                auto message = std::make_shared<Messager>();
                message->msg_type = 80;
                message->msg_id = id;
                message->msg_content = action;
                ProjectTeamDatabaseHandle::insertTeamMessagesWithDictionary(
                    { { "kMessageContent", platform::Value(message) } });
            }
        }
    }
    // Where the server's pictures are.
    std::string picturesAddress;
    // The policy's assistants stored, and the chief assistant's welcome and
    // picture message as the push connection would deliver them.
    static void storeAssistants(const platform::Dictionary& info, const std::string& pictures)
    {
        AssaistantDataHandle::createAssaistantTable();
        SessionDataHandle::createSessionTable();
        AssaistantDataHandle::createAssaistantSessionView();
        AssistantGetAssistantData::shareAssistantGetSessionData();
        // The gift list, asked for once as the sign-in does.
        AssistantGetGiftData::createGiftTable();
        AssistantGetGiftData::shareAssistantGetGiftData()->requestGiftData();
        if (info.count("assistants"))
            platform::NotificationCenter::defaultCenter().post("ASSISTANT_INFO_NOTIFICATION",
                                                               { { "assistants", info.at("assistants") } });
        const std::string picture = std::string(devserver::DemoEnterprise::kPictureText) + "[img]" + pictures
            + std::string(devserver::DemoEnterprise::kAssistantPhoto) + "[/img]";
        int n = 0;
        for (const std::string& text : { std::string(devserver::DemoEnterprise::kWelcomeText), picture }) {
            auto content = std::make_shared<MessagerContent10>();
            content->ua_id = std::string(devserver::DemoEnterprise::kChiefAssistant);
            content->message = text;
            auto message = std::make_shared<Messager>();
            message->msg_type = 10;
            message->msg_id = "A-" + std::to_string(++n);
            message->msg_content = content;
            AssistantGetSessionData::shareAssistantGetSessionData()->handleMESSAGE_10(
                { { "kMessageContent", platform::Value(message) } });
        }
    }
    // The module screens the scripts visit, by their title; the others are
    // placeholders.
    static std::shared_ptr<ui::ViewController> builtScreen(const std::string& title)
    {
        if (title == "快捷提醒")
            return ui::ScreenRegistry::create(ShortcutRootViewController::kClassName);
        if (title == "企业公告")
            return std::make_shared<AnnouncementsViewController>();
        if (title == "项目组")
            return ui::ScreenRegistry::create(ProjectTeamViewController::kClassName);
        if (title == "企业助理")
            return AssistantViewController::init();
        if (title.empty())
            return ui::ScreenRegistry::create(MoreViewController::kClassName);
        if (title == "待办事项")
            return ui::ScreenRegistry::create(ProceedingViewController::kClassName);
        if (title == "个人信息")
            return ui::ScreenRegistry::create(PersonalProfileVC::kClassName);
        return nullptr;
    }
    void show(std::shared_ptr<ui::ViewController> root)
    {
        ui::ScreenDriver::show(*ui::Window::keyWindow(),
                               ui::NavigationController::initWithRootViewController(std::move(root)));
    }
};

// The log's entries: a line that starts with a level and the lines after it
// that do not (a styled body spans several).
std::vector<std::string> logEntries(const std::string& log)
{
    std::vector<std::string> entries;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[", 0) == 0 && line.find(":]") != std::string::npos && line.find(":]") < 9)
            entries.push_back(line);
        else if (!entries.empty())
            entries.back() += "\n" + line;
        else
            entries.push_back(line);
    }
    return entries;
}

bool holdsAnAnswerBody(const std::string& text)
{
    return text.find("\"zumet\"") != std::string::npos || text.find("\"code\"") != std::string::npos;
}

// The bundled scripts played against the demo enterprise on a loopback
// server, with the screens and stores the application sets up.
class DemoScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The sign-in talks to a real loopback server, so the date is the wall's;
        // the scripts' waits pass on the virtual clock, each reply still coming
        // before any later timer fires.
        platform::RunLoop::main().useVirtualClock(
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
        // The scripts add meetings for later today.
        zone = std::make_unique<test::PinnedTimeZone>(test::middayTimeZone().c_str());
        // The phone's own screen, whatever size a test before left.
        ui::Screen::main().reset();
        ui::Application::shared().setDelegate(delegate);
        platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
        // The server has no password of its own; the script reads the one it
        // is given from the environment, as `make run` passes it.
        settings.password = "script-pw-42";
        settings.persons = devserver::test::kTestPersons;
        settings.paymentSimulator = true;
        password = std::make_unique<test::ScopedEnv>("CORVELA_DEMO_PASSWORD", settings.password.c_str());
        demo = std::make_unique<devserver::DemoEnterprise>(server, "127.0.0.1:9", settings);
        // The payment settings and the simulator's address, as `make run` passes them.
        const auto& merchant = demo->payments().merchant();
        const std::string simulator = demo->apiAddress() + "pay/simulate.json";
        const std::string paymentKey = demo->payments().servicePublicKey();
        const std::pair<const char*, std::string> variables[] = { { "CORVELA_PAYMENT_PUBLIC_KEY", paymentKey },
                                                                  { "CORVELA_PAYMENT_PARTNER", merchant.partner },
                                                                  { "CORVELA_PAYMENT_SELLER", merchant.seller },
                                                                  { "CORVELA_PAYMENT_NOTIFY_URL", merchant.notifyURL },
                                                                  { "CORVELA_PAYMENT_SIMULATOR_URL", simulator } };
        for (const auto& [name, value] : variables)
            paymentEnv.push_back(std::make_unique<test::ScopedEnv>(name, value.c_str()));
        // The pictures the server names (the download code, the software icons).
        devserver::PictureFolder(devserver::PictureFolder::treeFolder()).install(server);
        delegate->enterprise = demo.get();
        delegate->picturesAddress = server.baseUrl() + std::string(devserver::PictureFolder::kPrefix.substr(1));
        platform::UserDefaults::standard().setObjectForKey(demo->apiAddress(), "kAddress");
        // The phone's address book as `make run` seeds it, the invite screens
        // that the script presents by name, and their table.
        DemoSeed seed;
        std::string seedError;
        ASSERT_TRUE(seed.read(std::string(CORVELA_SOURCE_DIR) + "/app/run/seed", &seedError)) << seedError;
        ASSERT_TRUE(seed.apply(&seedError)) << seedError;
        platform::AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Authorized);
        registerAssistantManagementScreen();
        registerInviteScreens();
        registerMoreScreens();
        registerPublicResourceScreens();
        registerShortcutRemindScreens();
        registerTeamScreens();
        ProceedingViewController::registerScreen();
        // The sign-up screen the demo script shows by name.
        AccountViewController::registerScriptScreen();
        // The conversation's share sheet opens the first microblog service,
        // whose client logs in with the development server's service as in `make run`.
        WeiBoViewController::registerScreen();
        platform::MicroblogEngine::reset();
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(demo->microblog().address(), platform::kMicroblogServiceSetting);
        defaults.setObjectForKey(demo->microblog().appKey(), WeiBoViewController::kAppKeySetting);
        defaults.setObjectForKey(demo->microblog().appSecret(), WeiBoViewController::kAppSecretSetting);
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        InviteDataHandle::createContactsTable();
        InviteDataHandle::createGroupTable();
        InviteDataHandle::createGroupPersonTable();
        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
        // Cards and composers go over the delegate's window, as in the application.
        delegate->setWindow(window);
        ui::ScreenDriver::show(*window, StartPageViewController::init());
        // The console opens over the window's screen by its two swipes, as the
        // application delegate attaches them.
        console = std::make_unique<ConsoleGesture>([this] { return ui::ViewController::rootViewController(*window); });
        console->attachToWindow(*window);

        // The announcements list reaches the services as the application wires it.
        AnnouncementsViewController::setEnvironment({
            [] { AppDelegateAdapter::getBroadcast(); },
            [] { AccountAdapter::sharedAccountAdapter()->verifyToken(nullptr); },
        });
        ui::WebView::setFetchesPages(true);
    }

    void TearDown() override
    {
        console.reset();
        if (window)
            ui::ViewController::setRootViewController(*window, nullptr);
        platform::RunLoop::main().poll();
        AssistantViewController::attemptDealloc();
        AssistantGetSessionData::attemptDealloc();
        AssistantGetAssistantData::attemptDealloc();
        AssistantGetGiftData::attemptDealloc();
        AnnouncementsViewController::setEnvironment({});
        // The directory store the public numbers filled (categories and their stamp).
        EnterPriseGetContactsStruct::attemptDealloc();
        ui::WebView::setFetchesPages(false);
        platform::Reachability::clearNetworkStatusForTesting();
        AccountAdapter::resetForTesting();
        MoreAdapter::resetForTesting();
        AnnouncementAdapter::resetForTesting();
        InviteAdapter::resetForTesting();
        ProjectTeamAdapter::resetForTesting();
        // The adapters keep the modules the manager below deletes: a later run
        // in this process makes them anew.
        AssistantAdapter::resetForTesting();
        ContactsAdapter::resetForTesting();
        ProceedingAdapter::resetForTesting();
        ShortcutRemindAdapter::resetForTesting();
        AssistantGiftOrders::resetForTesting();
        // The pushed team texts showed on the status bar.
        CustomStatueBar::atemptToDealloc();
        SqlDabase::Destroy();
        ManagerModule::resetForTesting();
        ui::PopupPanel::reset();
        ui::Application::shared().reset();
    }

    // Plays the scripts of app/run/ named in `names`, in order, saving their
    // pictures into `shots`; the run's output is kept in `out` and `err`.
    void play(const std::vector<std::string>& names)
    {
        std::vector<std::string> scripts;
        for (const std::string& name : names)
            scripts.push_back(std::string(CORVELA_SOURCE_DIR) + "/app/run/" + name);
        played = scripts;
        ScriptRunner runner(scripts, shots.path());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(runner.start());
        // The guard only stops a hang.
        const bool finished = platform::RunLoop::main().runVirtualUntil([&] { return runner.isFinished(); }, 240);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(finished) << out << err;
        failures = runner.failures();
    }

    std::unique_ptr<test::PinnedTimeZone> zone;
    std::shared_ptr<DemoDelegate> delegate { std::make_shared<DemoDelegate>() };
    testserver::HttpServer server;
    devserver::DemoSettings settings;
    std::unique_ptr<test::ScopedEnv> password;
    std::unique_ptr<devserver::DemoEnterprise> demo;
    std::vector<std::unique_ptr<test::ScopedEnv>> paymentEnv;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ConsoleGesture> console;
    test::TempDir shots;
    std::string out;
    std::string err;
    int failures { -1 };
    std::vector<std::string> played;
};

TEST_F(DemoScriptTest, TheBundledScriptSignsTheDemoUserInAndSavesItsShots)
{
    play({ "demo.script", "announcements.script", "reminders.script", "more.script" });
    EXPECT_EQ(failures, 0) << err;
    // No secret and no whole answer anywhere but in the log file's DEBUG lines.
    const std::string logPath = getDocumentDir() + "/ravo.log";
    const std::string log = platform::Files::read(logPath).value_or("");
    ASSERT_FALSE(log.empty());
    struct stat info {};
    ASSERT_EQ(::stat(logPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string token = demo->currentToken();
    ASSERT_FALSE(token.empty());
    const std::pair<const char*, const std::string*> outputs[] = { { "log", &log }, { "stdout", &out }, { "stderr", &err } };
    for (const auto& [name, text] : outputs) {
        EXPECT_EQ(text->find(token), std::string::npos) << name << ":\n" << *text;
        EXPECT_EQ(text->find(settings.password), std::string::npos) << name << ":\n" << *text;
    }
    for (const std::string& entry : logEntries(log))
        EXPECT_FALSE(entry.rfind("[DEBUG:]", 0) != 0 && holdsAnAnswerBody(entry)) << entry;
    for (const std::string* stream : { &out, &err })
        EXPECT_FALSE(holdsAnAnswerBody(*stream)) << *stream;
    EXPECT_EQ(delegate->policies.size(), 1u);
    // The public number's card dialled through the URL opener.
    const auto& urls = ui::Application::shared().openedURLs();
    EXPECT_TRUE(std::any_of(urls.begin(), urls.end(), [](const std::string& url) { return url.rfind("tel://", 0) == 0; }));
    // The form saved its person; the look-up marked the seeded colleagues.
    const auto people = platform::AddressBook::createForDevice()->copyAllPeople();
    EXPECT_TRUE(std::any_of(people.begin(), people.end(), [](const platform::AddressBookRecord& person) {
        return person->firstName == "LiLei" && person->phones.size() == 1 && person->phones[0].value == "13800138008";
    }));
    const auto contacts = InviteDataHandle::selectAllContacts();
    EXPECT_GE(std::count_if(contacts.begin(), contacts.end(),
                            [](const auto& row) { return row.at("is_assistant").string() == "0"; }),
              3);
    EXPECT_TRUE(std::any_of(contacts.begin(), contacts.end(),
                            [](const auto& row) { return row.at("phone_number").string() == "13800138008"; }));
    // The groups segment stored the demo groups and created the default one
    // the server did not have yet.
    std::vector<std::string> groupNames;
    for (const auto& row : InviteDataHandle::getGroups())
        groupNames.push_back(row.at("name").string());
    EXPECT_EQ(groupNames, (std::vector<std::string> { "同事", "家人", "项目A", "项目伙伴" }));
    // The new group holds its two picks and the contact added afterwards.
    for (const auto& row : InviteDataHandle::getGroups()) {
        if (row.at("name").string() != "项目伙伴")
            continue;
        std::vector<std::string> members;
        for (const auto& member : InviteDataHandle::getGroupPersonsWithGroup_id(std::stoi(row.at("group_id").string())))
            members.push_back(member.at("display_name").string());
        EXPECT_EQ(members, (std::vector<std::string> { "崔文博", "白志强", "陈静" }));
    }
    // The management screen made 小安 the chief assistant, and 小薇 an ordinary one.
    std::map<std::string, int> assistantStatuses;
    for (const auto& assistant : AssaistantDataHandle::getAssaistants())
        assistantStatuses[assistant->m_name] = assistant->status();
    EXPECT_EQ(assistantStatuses, (std::map<std::string, int> { { "小薇", 1 }, { "小安", 2 } }));
    // The demo teams, newest first, and the one the script created; the
    // script left 年会筹备组.
    std::vector<std::string> teamNames;
    for (const auto& row : ProjectTeamDatabaseHandle::selectAllGroups())
        teamNames.push_back(row.at("group_name").string());
    EXPECT_EQ(teamNames, (std::vector<std::string> { "市场推广组", "客户回访小组", "移动办公项目组" }));
    // The chat team's pushed notice and texts, which its chat showed, and the
    // text sent from its input bar.
    for (const auto& team : demo->teams()) {
        if (team.name != devserver::DemoEnterprise::kChatTeam)
            continue;
        std::vector<std::string> chat;
        // Pictures as sender ("1" the user) and state ("2" failed).
        std::vector<std::string> pictures;
        for (const auto& row : ProjectTeamDatabaseHandle::selectMessagesWithGroup_idLimitOffset(std::to_string(team.id), 10, 0)) {
            if (row.at("msg_show_type").string() == "2")
                pictures.push_back(row.at("msg_is_self").string() + row.at("textType").string());
            else
                chat.push_back(row.at("act_content").string());
        }
        // The two pushed photos (of one moment, in either order), one of
        // which could not be fetched, and the one the script sent.
        std::sort(pictures.begin(), pictures.end());
        EXPECT_EQ(pictures, (std::vector<std::string> { "01", "02", "11" }));
        // Then the text the script typed into the input bar and sent, and
        // the meeting invitation's confirmation.
        ASSERT_EQ(chat.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(chat.begin(), chat.begin() + 4),
                  (std::vector<std::string> { devserver::DemoEnterprise::kChatNotice, devserver::DemoEnterprise::kChatTexts[0],
                                              devserver::DemoEnterprise::kChatTexts[1], "下午三点在302开会" }));
        EXPECT_EQ(chat[4].rfind("会议邀请设置成功，主题\"周例会\" 提醒时间为:", 0), 0u) << chat[4];
    }
    const auto created = ProjectTeamDatabaseHandle::selectAllGroups();
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(created.front().at("owner").string(), "1");
    EXPECT_EQ(ProjectTeamDatabaseHandle::selectMemberCountWith(created.front().at("group_id").string()), 1);
    // Every picture the scripts save, among them those only a gesture or a
    // name reaches.
    std::vector<std::string> saved;
    for (const std::string& script : played)
        for (const std::string& shot : apptest::applicationScriptShots(script))
            saved.push_back(shot);
    for (const char* shot : { "start-page.png", "login.png", "login-forgot-password.png", "home.png", "sign-up.png",
                              "invite-upload.png", "profile-status-editor.png", "more-about-web.png", "console.png",
                              "team-chat-copy.png", "announcement-reply.png" })
        EXPECT_NE(std::find(saved.begin(), saved.end(), shot), saved.end()) << shot;
    for (const std::string& shot : saved) {
        const auto picture = ui::Image::fromFile(shots.file(shot));
        EXPECT_FALSE(picture->isEmpty()) << shot;
        // The phone's screen, status bar included, without the window's strip below it.
        EXPECT_EQ(picture->pixelWidth(), 640) << shot;
        EXPECT_EQ(picture->pixelHeight(), 960) << shot;
    }
    // The one-time editor sent the meeting at 10:00, its word the title and
    // the day and time.
    const auto sent = demo->reminders();
    const auto meeting = std::find_if(sent.begin(), sent.end(), [](const devserver::DemoReminder& r) {
        return r.remindType == "会议提醒" && r.title == "季度评审会";
    });
    ASSERT_NE(meeting, sent.end());
    EXPECT_EQ(meeting->repeatCondition, "不重复");
    EXPECT_EQ(meeting->descText, "三楼大会议室，带上季度报表");
    EXPECT_EQ(meeting->extraInfo, "");
    EXPECT_EQ(meeting->word, "季度评审会," + Utility::stringFromDateFormat(meeting->remindTime / 1000.0, "yyyy-MM-dd HH:mm"));
    EXPECT_TRUE(meeting->word.ends_with(" 10:00")) << meeting->word;
    // The About screen kept the server's download code, the software list
    // its icons.
    EXPECT_FALSE(ui::Image::fromFile(platform::DeviceRoot::documentsDirectory() + "/AboutUsInfor/erweimaimage.png")
                     ->isEmpty());
    for (const char* sortId : { "1", "2", "3", "10", "12" })
        EXPECT_FALSE(
            ui::Image::fromFile(Utility::getDocumentsDirectory() + "/SoftwareImage/" + sortId + ".png")->isEmpty())
            << sortId;

    // The share reached the service once, with the seeded picture.
    const auto posts = demo->microblog().posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].text, AssistantSessionViewController::shareText());
    EXPECT_FALSE(posts[0].picture.empty());
    AssistantSessionViewController::setShareScreenFactory({});

    // 小薇's conversation kept the typed message and the recorded one, whose
    // sound went to the server.
    bool typed = false;
    bool voice = false;
    for (const auto& item : SessionDataHandle::getTheLastNumRecordByUa_id(50, 101)) {
        typed = typed || item->tmessage() == "明天上午十点帮我订一间会议室";
        voice = voice
                || (item->cellType() == AssistantSessionItem::kAudioKind
                    && platform::Files::read(AssistantGetSessionData::audioFolder() + "/" + item->filename())
                           .value_or("")
                           .size() > 1000);
    }
    EXPECT_TRUE(typed);
    EXPECT_TRUE(voice);
    // The refused text went through when its mark was tapped.
    const auto refused = SessionDataHandle::getTheLastNumRecordByUa_id(50, 101);
    const auto resent = std::find_if(refused.begin(), refused.end(),
                                     [](const auto& item) { return item->tmessage() == "这条消息会被拒收"; });
    ASSERT_NE(resent, refused.end());
    EXPECT_EQ((*resent)->succese(), 1);

    // The gift shop showed the server's six gifts, cheapest first, with the
    // pictures fetched at sign-in.
    std::vector<std::string> giftCodes;
    for (const auto& gift : AssistantGetGiftData::getGiftList()) {
        giftCodes.push_back(gift->m_giftCode);
        EXPECT_FALSE(ui::Image::fromFile(gift->stillPicturePath())->isEmpty()) << gift->m_giftCode;
    }
    EXPECT_EQ(giftCodes, (std::vector<std::string> { "rose", "heart", "flower", "tea", "coffee", "cake" }));
    // Two 奶茶 were paid and credited, one given; a free 玫瑰 was taken and
    // given. Nothing paid is left waiting for its credit.
    EXPECT_EQ(demo->held("tea"), 1);
    EXPECT_EQ(demo->held("rose"), 0);
    std::vector<std::string> gifts;
    for (const auto& item : SessionDataHandle::getTheLastNumRecordByUa_id(50, 101))
        if (item->cellType() == AssistantSessionItem::kGiftKind)
            gifts.push_back(item->tmessage());
    EXPECT_EQ(gifts, (std::vector<std::string> { "[奶茶]", "[玫瑰]" }));
    EXPECT_TRUE(AssistantGiftOrders::orders().empty());
}


// The same run on a copy of the bundle without any skin picture: every use
// of a missing picture draws nothing in its place, and nothing crashes.
class DemoScriptWithoutSkinsTest : public DemoScriptTest {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path copy = fs::path(bundle.path()) / "bundle";
        fs::copy(platform::DeviceRoot::bundleDirectory(), copy, fs::copy_options::recursive);
        for (const char* folder : { "skin1", SkinManager::kSkinFolder })
            for (const auto& entry : fs::directory_iterator(copy / folder))
                if (entry.is_regular_file())
                    removed += fs::remove(entry.path()) ? 1 : 0;
        platform::DeviceRoot::setBundleDirectory(copy.string());
        SkinManager::resetCache();
        DemoScriptTest::SetUp();
    }

    void TearDown() override
    {
        DemoScriptTest::TearDown();
        platform::DeviceRoot::setBundleDirectory({});
        SkinManager::resetCache();
    }

    test::TempDir bundle;
    int removed { 0 };
};

TEST_F(DemoScriptWithoutSkinsTest, EveryScriptReachesItsScreens)
{
    ASSERT_GT(removed, 300);
    EXPECT_TRUE(SkinManager::getImageWithName("title_bar.png")->isEmpty());
    // The scripts whose screens this delegate builds, in the order `make run`
    // plays them (the contacts area is the application's own: the program's
    // run without skin pictures plays it).
    const std::vector<std::string> scripts { "demo.script", "announcements.script", "reminders.script",
                                             "more.script" };
    play(scripts);
    if (HasFatalFailure())
        return;
    // The runner reports each step it could not do as "<script>:<line>: why".
    const std::string folder = std::string(CORVELA_SOURCE_DIR) + "/app/run/";
    std::vector<std::string> reported;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(folder, 0) == 0)
            reported.push_back(line.substr(folder.size()));
    EXPECT_EQ(failures, 0) << err;
    std::string listed;
    for (const std::string& miss : reported)
        listed += miss + "\n";
    EXPECT_TRUE(reported.empty()) << reported.size() << " step(s) failed without skin pictures:\n" << listed;
    // Every picture is still saved.
    for (const std::string& script : scripts) {
        std::istringstream steps(platform::Files::read(folder + script).value_or(""));
        for (std::string line; std::getline(steps, line);) {
            if (line.rfind("shot ", 0) == 0) {
                EXPECT_FALSE(ui::Image::fromFile(shots.file(line.substr(5) + ".png"))->isEmpty()) << line;
            }
        }
    }
}

} // namespace
} // namespace logintest
