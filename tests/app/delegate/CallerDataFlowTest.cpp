// The sign-in's caller-data steps through the whole application against the
// demo enterprise on a jailbroken phone: the login screen asks for the keys
// and, with no database yet, the resources; the home grid follows with the
// status, the package address and the package; the database then answers
// look-ups, and the user's own node comes from the personal information.

#include "app/application/AppDelegate.h"
#include "app/callhistory/CallHistoryCell.h"
#include "app/contacts/TalkRecordHandle.h"
#include "tests/app/delegate/ApplicationTeardown.h"
#include "app/account/AccountAdapter.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/more/MoreAdapter.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/IconView.h"
#include "app/login/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/core/MessageCacheCenter.h"
#include "logic/core/Settings.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/CallHistory.h"
#include "platform/net/Reachability.h"
#include "platform/security/Crypto.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/extension/host/HostProcess.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/test/TestSettings.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kPassword = "flowPass42";
const std::string kApi = "/interface2/contacts/";

class CallerDataFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Only a jailbroken phone takes the caller data.
        std::filesystem::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
        platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWiFi);
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(demo.apiAddress(), "kAddress");
        defaults.setObjectForKey("isFirstLoad", "isFirstLoad");
        delegate = std::make_shared<AppDelegate>();
        ui::Application::shared().setDelegate(delegate);
        ASSERT_TRUE(ui::Application::shared().launch());
    }

    void TearDown() override { apptest::tearDownApplication(); }

    LoginViewController* loginScreen() const
    {
        auto* navigation = dynamic_cast<ui::NavigationController*>(
            ui::ViewController::rootViewController(*delegate->window()));
        if (!navigation || navigation->viewControllers().empty())
            return nullptr;
        return dynamic_cast<LoginViewController*>(navigation->viewControllers().front().get());
    }

    // Signs the demo user in through the login screen and waits until the
    // caller-data steps are over: the download's answer, or the status
    // answer when `download` is false.
    void signIn(bool download)
    {
        LoginViewController* login = loginScreen();
        ASSERT_NE(login, nullptr);
        login->enterpriseField()->setText("demo");
        login->accountField()->setText("zhangsan");
        login->passwordField()->setText(kPassword);
        ui::View* button = login->view()->viewWithTag(LoginViewController::kLoginButtonTag);
        ASSERT_NE(button, nullptr);
        const std::size_t before = countOf(download ? ContactsAdapter::kDownloadNotification
                                                    : ContactsAdapter::kStatusNotification);
        ui::Driver::tapView(*button);
        ASSERT_TRUE(test::pumpUntil([&] {
            return countOf(download ? ContactsAdapter::kDownloadNotification : ContactsAdapter::kStatusNotification)
                > before;
        }));
        // Whatever else the step starts has time to arrive.
        test::pumpUntil([] { return false; }, 0.3);
    }

    std::size_t countOf(const std::string& name) const
    {
        std::size_t count = 0;
        for (const auto& post : posts.posts)
            count += post.name == name;
        return count;
    }

    const platform::Notification& last(const std::string& name) const
    {
        for (auto it = posts.posts.rbegin(); it != posts.posts.rend(); ++it) {
            if (it->name == name)
                return *it;
        }
        static const platform::Notification none;
        return none;
    }

    // The caller-data requests in the order they were sent.
    std::vector<std::string> callerDataRequests() const
    {
        std::vector<std::string> out;
        for (const auto& request : server.requests()) {
            const std::string& path = request.path;
            if (path == std::string(devserver::DemoEnterprise::kCallerPackagePath))
                out.push_back("package");
            else if (path.rfind(kApi + "get_", 0) == 0 && path != kApi + "get_my_department.json")
                out.push_back(path.substr(kApi.size()));
        }
        return out;
    }

    // A colleague of the demo user and the mobile number the directory
    // lists for him.
    const devserver::DirectoryPerson& colleague() const
    {
        for (const auto& person : demo.directory().persons()) {
            if (person.name == "李四")
                return person;
        }
        return demo.directory().persons().back();
    }

    // The members of the hand-off document.
    static Json::Value handOff()
    {
        const auto file = platform::Files::read(getDocumentDir() + "/corvela.txt");
        Json::Value root;
        if (file)
            Json::Reader().parse(platform::Crypto::base64Decode(*file), root);
        return root["zumet"];
    }

    static devserver::DemoSettings settings()
    {
        devserver::DemoSettings demoSettings;
        demoSettings.password = kPassword;
        demoSettings.persons = devserver::test::kTestPersons;
        return demoSettings;
    }

    testserver::PushServer push;
    testserver::HttpServer server;
    devserver::DemoEnterprise demo { server, push.address(), settings() };
    std::shared_ptr<AppDelegate> delegate;
    test::PostRecorder posts { { ContactsAdapter::kKeyNotification, ContactsAdapter::kResourcesNotification,
                                 ContactsAdapter::kStatusNotification, ContactsAdapter::kPackageAddressNotification,
                                 ContactsAdapter::kDownloadNotification,
                                 ContactsAdapter::kMyDepartmentNotification } };
};

TEST_F(CallerDataFlowTest, TheFirstSignInDownloadsTheCallerDataAndALaterOneOnlyRewritesTheHandOff)
{
    ASSERT_NO_FATAL_FAILURE(signIn(true));
    EXPECT_EQ(callerDataRequests(), (std::vector<std::string> { "get_key.json", "get_accessiable_resources.json",
                                                                "get_my_contacts_status.json", "get_my_contacts.json",
                                                                "package" }));
    const auto& downloaded = last(ContactsAdapter::kDownloadNotification);
    EXPECT_EQ(downloaded.userInfo.at("iErrorCode"), platform::Value("0"));
    EXPECT_EQ(downloaded.userInfo.at("errorCode"), platform::Value("0"));

    // The database answers, the version is kept, the hand-off names it.
    const ContactBrief found = queryEContactsByPhone(colleague().mobile.c_str());
    EXPECT_TRUE(found.found);
    EXPECT_EQ(std::string(found.name), colleague().name);
    const std::string version = last(ContactsAdapter::kStatusNotification).userInfo.at("last_update_time").string();
    ASSERT_FALSE(version.empty());
    EXPECT_FALSE(isDbVersionOverdue(version.c_str()));
    const std::string database = getDocumentDir() + "/MYDB_" + currentEnterpriseId() + ".sqlite";
    EXPECT_TRUE(existDB());
    EXPECT_EQ(handOff()["sql"].asString(), database);
    EXPECT_EQ(handOff()["tokenValue"].asString(), demo.currentToken());

    // The personal information made the user's own node.
    ASSERT_TRUE(test::pumpUntil([&] { return countOf(ContactsAdapter::kMyDepartmentNotification) > 0; }));
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    EXPECT_EQ(store->selfEntityData()->name(), "张三");
    EXPECT_EQ(store->selfEntityData()->department(), "研发部");
    ASSERT_TRUE(store->myDepartment());
    EXPECT_EQ(store->myDepartment()->name(), "研发部");
    EXPECT_TRUE(store->getRequestStatus(EnterPriseGetContactsStruct::MyDepartmentRequest));

    // Signed out and in again with no newer data: only the hand-off file is
    // written again, under the new token.
    const std::string firstToken = demo.currentToken();
    delegate->logout();
    std::filesystem::remove(getDocumentDir() + "/corvela.txt");
    const auto requestsBefore = callerDataRequests();
    ASSERT_NO_FATAL_FAILURE(signIn(false));
    const auto requestsAfter = callerDataRequests();
    EXPECT_EQ(std::vector<std::string>(requestsAfter.begin() + requestsBefore.size(), requestsAfter.end()),
              (std::vector<std::string> { "get_key.json", "get_my_contacts_status.json" }));
    EXPECT_NE(demo.currentToken(), firstToken);
    EXPECT_EQ(handOff()["sql"].asString(), database);
    EXPECT_EQ(handOff()["tokenValue"].asString(), demo.currentToken());
    EXPECT_TRUE(queryEContactsByPhone(colleague().mobile.c_str()).found);
}

// Ringward on the phone the application signed in on: it finds the colleague
// by the number the server lists and asks the same server about him.
TEST_F(CallerDataFlowTest, RingwardRecognisesAColleagueByTheNumberTheServerLists)
{
    ASSERT_NO_FATAL_FAILURE(signIn(true));
    const std::string number = colleague().mobile;
    const auto run = hosttest::runHost(platform::DeviceRoot::path(),
                                       { "--virtual-clock", "--call", number, "--duration", "1" });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto cards = hosttest::eventsOfKind(run.events, "view-added");
    ASSERT_EQ(cards.size(), 1u);
    ASSERT_GE(cards[0]["texts"].size(), 1u);
    EXPECT_EQ(cards[0]["texts"][0].asString(), colleague().name);
    const auto check = server.lastRequestTo(
        "/" + std::string(devserver::DemoEnterprise::kApiPrefix) + "app/check_phone_number.json");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->formValue("phoneNumber"), number);
    EXPECT_EQ(check->formValue("org_name"), "demo");
    // The server's answer for a colleague without the application.
    EXPECT_EQ(hosttest::eventsOfKind(run.events, "alert-shown").size(), 1u);
}

TEST_F(CallerDataFlowTest, AFailedDownloadIsOfferedAgainAndTheRetryDownloads)
{
    server.script("GET", std::string(devserver::DemoEnterprise::kCallerPackagePath),
                  { testserver::Response::json("{}", 500) });
    ASSERT_NO_FATAL_FAILURE(signIn(true));
    EXPECT_EQ(last(ContactsAdapter::kDownloadNotification).userInfo.at("iErrorCode"), platform::Value("-1"));
    EXPECT_FALSE(existDB());
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "取消", "重试" }));

    const std::size_t before = countOf(ContactsAdapter::kDownloadNotification);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    ASSERT_TRUE(test::pumpUntil([&] { return countOf(ContactsAdapter::kDownloadNotification) > before; }));
    EXPECT_EQ(server.hits("GET", std::string(devserver::DemoEnterprise::kCallerPackagePath)), 2);
    EXPECT_EQ(last(ContactsAdapter::kDownloadNotification).userInfo.at("iErrorCode"), platform::Value("0"));
    EXPECT_TRUE(queryEContactsByPhone(colleague().mobile.c_str()).found);
}

// The phone's call log at each activation: the home grid's second icon shows
// the new missed calls, and a sign-in forgets the callers named so far.
TEST_F(CallerDataFlowTest, TheHomeGridShowsTheMissedCallsOfTheLogAndASignInAsksTheDirectoryAgain)
{
    const std::int64_t now = static_cast<std::int64_t>(platform::Clock::now());
    ASSERT_TRUE(platform::CallHistory::append({ { "+86" + colleague().mobile, now - 3000, 0, 4 },
                                                { "10086", now - 2000, 30, 4 },
                                                { "13912345678", now - 1500, 0, 1769476 },
                                                { "13912345678", now - 1000, 0, 4 } }));
    ui::Application::shared().resignActive();
    ui::Application::shared().becomeActive();
    const auto reader = TalkRecordHandle::shareTalkRecordHandle();
    ASSERT_NE(reader->callRecords(), nullptr);
    EXPECT_EQ(reader->callRecords()->size(), 4u);
    EXPECT_TRUE(LoginViewController::environment().canReadCallLog());

    ASSERT_NO_FATAL_FAILURE(signIn(true));
    MainViewController* home = delegate->homeGrid();
    ASSERT_NE(home, nullptr);
    ui::ScreenDriver::settle();
    auto badge = [home] {
        IconView& icon = *home->iconViews().at(1);
        return icon.popButton().isHidden() ? std::string("-") : icon.popButton().titleForState(ui::Normal);
    };
    EXPECT_EQ(badge(), "2");

    // A missed call while away shows at the next activation.
    ASSERT_TRUE(platform::CallHistory::append({ { "13700137000", now + 10, 0, 4 } }));
    ui::Application::shared().resignActive();
    ui::Application::shared().becomeActive();
    EXPECT_EQ(badge(), "3");

    CallHistoryCell::s_cache()["13800138000"] = ContactBrief { true, "E1", "研发部", "工程师", "张三", 0 };
    delegate->logout();
    ASSERT_NO_FATAL_FAILURE(signIn(false));
    // The stale answer is gone; the call records tab may have looked the
    // number up again since.
    const auto& cache = CallHistoryCell::s_cache();
    const auto cached = cache.find("13800138000");
    EXPECT_TRUE(cached == cache.end() || std::string(cached->second.vem_code) != "E1");
}

// Without the call log the caller data is not asked for.
TEST(CallLogEnvironment, AReaderThatCannotReadTheLogStopsTheCallerDataSteps)
{
    TalkRecordHandle::resetSharedForTesting();
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ASSERT_TRUE(ui::Application::shared().launch());
    EXPECT_FALSE(TalkRecordHandle::shareTalkRecordHandle()->bCanReadTalkRecord());
    EXPECT_FALSE(LoginViewController::environment().canReadCallLog());
    EXPECT_FALSE(MainViewController::environment().canReadCallLog());
    EXPECT_EQ(MainViewController::environment().missedCallCount(), 0);
    apptest::tearDownApplication();
}

} // namespace
