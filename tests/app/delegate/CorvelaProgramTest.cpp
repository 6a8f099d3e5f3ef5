// The corvela program as `make run` starts it: its options, and the bundled
// demo script played against the demo enterprise with the password the
// server was given, without complaints and with the pictures under their
// names.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/DeviceRoot.h"
#include "platform/device/AddressBook.h"
#include "tests/app/support/RunPictures.h"
#include "tests/server/HttpServer.h"
#include "tests/server/PushServer.h"
#include "platform/graphics/Image.h"
#include "tests/server/devserver/test/TestSettings.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/MicroblogService.h"
#include "tests/server/devserver/DemoPayments.h"
#include "tests/server/devserver/DemoPushWatcher.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "ua_id|tmessage" of every assistant message of the demo user, in stored order.
std::vector<std::string> sessionRows(const fs::path& database)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ua_id, tmessage FROM \"Session_10001\" ORDER BY id", -1, &statement, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + "|"
                               + reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The numbers of the blacklist file.
std::vector<std::string> blockedNumbers(const fs::path& database)
{
    std::vector<std::string> numbers;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT number FROM \"BlackList\"", -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                if (const unsigned char* number = sqlite3_column_text(statement, 0))
                    numbers.push_back(reinterpret_cast<const char*>(number));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return numbers;
}

// Pixels of a badge's red inside the rectangle (points, picture at 2 pixels
// per point).
int redPixels(const fs::path& picture, std::array<int, 4> points)
{
    const auto image = gfx::Image::fromFile(picture.string());
    int count = 0;
    for (int y = points[1] * 2; image && y < points[3] * 2; ++y)
        for (int x = points[0] * 2; x < points[2] * 2; ++x) {
            const gfx::Color color = image->pixelAt(x, y);
            count += color.r() > 0.7 && color.g() < 0.35 && color.b() < 0.35 ? 1 : 0;
        }
    return count;
}

// The development server's demo enterprise on loopback, as `make run` starts
// it: the pushes the signed-in user gets (the chief assistant's welcome among
// them, and the team's photos) queued and watched for.
struct DemoServers {
    static devserver::DemoSettings settingsWith(std::string password)
    {
        devserver::DemoSettings settings;
        settings.password = std::move(password);
        settings.persons = devserver::test::kTestPersons;
        settings.paymentSimulator = true;
        return settings;
    }

    explicit DemoServers(std::string password)
        : settings(settingsWith(std::move(password)))
        , demo(http, push.address(), settings)
        , watcher(push, demo, [](const std::string&) {})
    {
        // Nothing has connected yet: the program starts after this.
        demo.queueTeamPushes();
    }

    // The environment `make run` gives the program.
    std::vector<std::string> variables() const
    {
        const auto& merchant = demo.payments().merchant();
        return { "CORVELA_API_ADDRESS=" + demo.apiAddress(), "CORVELA_ALIVE_ADDRESS=" + push.address(),
                 "CORVELA_DEMO_PASSWORD=" + settings.password,
                 // The reminder script adds meetings for later today.
                 "TZ=" + test::middayTimeZone(),
                 // The payment settings and simulator.
                 "CORVELA_PAYMENT_PUBLIC_KEY=" + demo.payments().servicePublicKey(),
                 "CORVELA_PAYMENT_PARTNER=" + merchant.partner, "CORVELA_PAYMENT_SELLER=" + merchant.seller,
                 "CORVELA_PAYMENT_NOTIFY_URL=" + merchant.notifyURL,
                 "CORVELA_PAYMENT_SIMULATOR_URL=" + demo.apiAddress() + "pay/simulate.json",
                 // The microblog service the share posts to.
                 "CORVELA_MICROBLOG_SERVICE=" + demo.microblog().address(),
                 "CORVELA_MICROBLOG_APP_KEY=" + demo.microblog().appKey(),
                 "CORVELA_MICROBLOG_APP_SECRET=" + demo.microblog().appSecret() };
    }

    testserver::PushServer push;
    testserver::HttpServer http;
    devserver::DemoSettings settings;
    devserver::DemoEnterprise demo;
    devserver::DemoPushWatcher watcher;
};

class CorvelaProgramTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Runs corvela with `arguments` and `variables` added to this process's
    // environment; its exit status, or -1 when it did not end.
    int run(std::vector<std::string> arguments, const std::vector<std::string>& variables = {})
    {
        std::vector<std::string> environment = variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text = *entry;
            const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const std::string& v) {
                return text.substr(0, text.find('=') + 1) == v.substr(0, v.find('=') + 1);
            });
            if (!replaced)
                environment.emplace_back(text);
        }
        arguments.insert(arguments.begin(), CORVELA_PROGRAM);
        auto pointers = [](std::vector<std::string>& texts) {
            std::vector<char*> list;
            for (auto& text : texts)
                list.push_back(text.data());
            list.push_back(nullptr);
            return list;
        };
        auto argv = pointers(arguments);
        auto envp = pointers(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = posix_spawn(&m_pid, CORVELA_PROGRAM, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        // A child process: no run loop drives it, so its end is polled.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (waitpid(m_pid, &status, WNOHANG) != m_pid) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string out() const { return m_dir.file("stdout"); }
    std::string err() const { return m_dir.file("stderr"); }

    test::TempDir m_dir;
    pid_t m_pid { -1 };
};

TEST_F(CorvelaProgramTest, UnknownOptionsAreRefusedWithTheUsage)
{
    for (const std::vector<std::string>& arguments :
         { std::vector<std::string> { "--colour", "blue" }, { "--script" }, { "--screen", "x" }, { "extra" } }) {
        SCOPED_TRACE(arguments.front());
        EXPECT_EQ(run(arguments), 2);
        EXPECT_NE(readFile(err()).find("usage: "), std::string::npos);
        EXPECT_EQ(readFile(err()).find("ERROR"), std::string::npos);
    }
    EXPECT_EQ(run({ "--help" }), 0);
    EXPECT_NE(readFile(out()).find("usage: "), std::string::npos);
}

TEST_F(CorvelaProgramTest, TheDemoScriptRunsQuietlyAndNamesItsPictures)
{
    DemoServers servers("program-pw-5");
    auto& demo = servers.demo;
    const fs::path device = m_dir.file("device");
    const fs::path screens = m_dir.file("screens");
    const int status = run({ "--device-root", device.string(), "--seed",
                             std::string(CORVELA_SOURCE_DIR) + "/app/run/seed", "--script",
                             std::string(CORVELA_SOURCE_DIR) + "/app/run/demo.script", "--script",
                             std::string(CORVELA_SOURCE_DIR) + "/app/run/contacts.script", "--script",
                             std::string(CORVELA_SOURCE_DIR) + "/app/run/reminders.script",
                             "--screens=" + screens.string() },
                           servers.variables());
    const std::string errors = readFile(err());
    EXPECT_EQ(status, 0) << errors;
    // No script complaint and no sanitizer notice on the error stream.
    EXPECT_EQ(errors.find(".script:"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Suppressions used"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    // Every picture the scripts name.
    std::vector<std::string> shots;
    for (const char* script : { "/app/run/demo.script", "/app/run/contacts.script", "/app/run/reminders.script" })
        for (const std::string& shot : apptest::applicationScriptShots(std::string(CORVELA_SOURCE_DIR) + script))
            shots.push_back(shot);
    for (const char* name : { "start-page.png", "login-forgot-password.png", "home.png", "home-badge.png",
                              "sign-up.png", "profile-status-editor.png", "reminder-grid.png", "reminder-list.png",
                              "calls-blacklist.png", "calls-detail-colleague.png", "calls-detail-unknown.png",
                              "calls-report.png", "calls-blacklist-added.png", "contacts-backup.png",
                              "contacts-picker.png" })
        EXPECT_NE(std::find(shots.begin(), shots.end(), name), shots.end()) << name;
    for (const std::string& name : shots)
        EXPECT_TRUE(fs::exists(screens / name)) << name;
    // The welcome series is filed under the chief assistant, and its badge is drawn
    // at the assistant icon's top right (the third icon of the first row).
    const std::vector<std::string> rows = sessionRows(device / "home/Document/mynewdb.sqlite3");
    // The welcome series and its notices, then the typed message, the voice
    // message and the text sent again after its refusal, with 小薇's reply
    // to each, and the two gifts given.
    ASSERT_EQ(rows.size(), 17u);
    // The share reached the microblog service.
    ASSERT_EQ(demo.microblog().posts().size(), 1u);
    EXPECT_EQ(rows[0], std::string("101|") + devserver::DemoEnterprise::kWelcomeText);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "101|明天上午十点帮我订一间会议室"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "101|收到您的语音"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "101|这条消息会被拒收"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "101|[奶茶]"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "101|[玫瑰]"), rows.end());
    for (const std::string& row : rows)
        EXPECT_EQ(row.rfind("101|", 0), 0u) << row;
    EXPECT_GT(redPixels(screens / "home-badge.png", { 270, 115, 320, 150 }), 50);
    EXPECT_EQ(redPixels(screens / "home-badge.png", { 60, 115, 110, 150 }), 0);
    // The seeded phone is jailbroken: its data folder is "Document", and the
    // sign-in fetched the caller data into it.
    EXPECT_TRUE(fs::is_directory(device / "Applications/Cydia.app"));
    EXPECT_TRUE(fs::exists(device / "var/wireless/Library/CallHistory/call_history.db"));
    EXPECT_TRUE(fs::exists(device / "home/Document/myblacklist.sqlite3"));
    // The unknown caller the contacts script reported as harassment and blocked.
    const auto reports = demo.numberReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].number, "95588");
    EXPECT_EQ(reports[0].type, "骚扰");
    EXPECT_EQ(reports[0].desc, "");
    const auto blocked = blockedNumbers(device / "home/Document/myblacklist.sqlite3");
    EXPECT_NE(std::find(blocked.begin(), blocked.end(), "95588"), blocked.end());
    EXPECT_EQ(servers.http.hits("GET", std::string(devserver::DemoEnterprise::kCallerPackagePath)), 1);
    const std::string log = readFile(device / "home/Document/ravo.log");
    EXPECT_NE(log.find("account/policy.json"), std::string::npos);
    EXPECT_EQ(log.find(servers.settings.password), std::string::npos);

    // The seeded address book is in the device root, read as the phone would.
    const std::string testRoot = platform::DeviceRoot::path();
    ASSERT_TRUE(platform::DeviceRoot::configure(device.string()));
    platform::AddressBook::resetProcessState();
    const auto people = platform::AddressBook::createForDevice()->copyAllPeople();
    platform::DeviceRoot::configure(testRoot);
    EXPECT_TRUE(std::any_of(people.begin(), people.end(), [](const platform::AddressBookRecord& person) {
        return person->lastName == "李" && !person->phones.empty() && person->phones[0].value == "13900139000";
    }));
}

// A step the run without skin pictures may miss: the script and line, the
// picture whose control the step taps (the control shows nothing else), and why.
struct AllowedMiss {
    const char* script;
    int line;
    const char* picture;
    const char* why;
};

// None: every control a script taps keeps its place, a title or a drawn look
// without its picture.
const std::vector<AllowedMiss> kAllowedMissesWithoutSkins {};

// Plays every bundled script on the wall clock: several minutes, run apart.
class CorvelaProgramWholeRun : public CorvelaProgramTest {};

TEST_F(CorvelaProgramWholeRun, WithoutSkinPicturesEveryScriptReachesItsScreens)
{
    // The bundle as shipped, less every skin picture.
    const fs::path bundle = m_dir.file("bundle");
    fs::copy(std::string(CORVELA_SOURCE_DIR) + "/resources", bundle, fs::copy_options::recursive);
    int removed = 0;
    for (const char* folder : { "skin1", "skin2" })
        for (const auto& entry : fs::directory_iterator(bundle / folder))
            if (entry.is_regular_file())
                removed += fs::remove(entry.path()) ? 1 : 0;
    ASSERT_GT(removed, 300);

    DemoServers servers("program-pw-6");

    // Every script `make run` plays, in its order.
    const std::vector<std::string> scripts { "demo.script", "contacts.script", "announcements.script",
                                             "reminders.script", "more.script" };
    const std::string folder = std::string(CORVELA_SOURCE_DIR) + "/app/run/";
    const fs::path device = m_dir.file("device");
    const fs::path screens = m_dir.file("screens");
    std::vector<std::string> arguments { "--device-root", device.string(), "--bundle", bundle.string(),
                                         "--seed", folder + "seed", "--screens=" + screens.string() };
    for (const std::string& script : scripts) {
        arguments.push_back("--script");
        arguments.push_back(folder + script);
    }
    const int status = run(arguments, servers.variables());
    ASSERT_NE(status, -1);
    // The runner reports each step it could not do as "<script>:<line>: why";
    // each must be an allowed one, and the exit status says whether any was.
    std::vector<std::string> unexpected;
    int reported = 0;
    std::istringstream lines(readFile(err()));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(folder, 0) != 0)
            continue;
        ++reported;
        const std::string miss = line.substr(folder.size());
        const bool allowed = std::any_of(
            kAllowedMissesWithoutSkins.begin(), kAllowedMissesWithoutSkins.end(), [&](const AllowedMiss& entry) {
                return miss.rfind(std::string(entry.script) + ":" + std::to_string(entry.line) + ":", 0) == 0;
            });
        if (!allowed)
            unexpected.push_back(miss);
    }
    EXPECT_EQ(status, reported == 0 ? 0 : 1);
    std::string listed;
    for (const std::string& miss : unexpected)
        listed += miss + "\n";
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " step(s) failed without skin pictures:\n" << listed;
    // Every picture the scripts name is saved.
    for (const std::string& script : scripts)
        for (const std::string& shot : apptest::applicationScriptShots(folder + script))
            EXPECT_TRUE(fs::exists(screens / shot)) << shot;
}

TEST_F(CorvelaProgramTest, ABrokenSeedFileStopsItBeforeAnythingIsWritten)
{
    const fs::path seed = m_dir.file("seed");
    fs::create_directories(seed);
    std::ofstream(seed / "address-book.json") << R"({"people": [{"firstName": "甲"})";
    const fs::path device = m_dir.file("device");
    EXPECT_EQ(run({ "--device-root", device.string(), "--seed", seed.string() }), 1);
    EXPECT_NE(readFile(err()).find((seed / "address-book.json").string()), std::string::npos) << readFile(err());
    EXPECT_FALSE(fs::exists(device));
}

} // namespace
