/*
 * Follows pushed team messages from the intake to their visible effects: the stored row, the
 * status-bar text, the team's count and last message, and the refresh notifications. Texts go
 * through one entry point; pictures go through another, which downloads from a loopback server and
 * ends later on the run loop, so picture tests wait until nothing is in flight. Table names carry
 * the user id, so a new user gives a case empty tables. Tests advance the main run loop by hand to
 * get past animations, timeouts and pauses between fetches.
 */
#include "app/projectteam/ProjectTeamDatabaseHandle.h"

#include "app/assistant/AssistantGetSessionData.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/CycleLabel.h"
#include "app/shell/DownloadHelper.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/PictureCheck.h"
#include "foundation/ravo_log.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/server/ImageRoutes.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using H = ProjectTeamDatabaseHandle;
using Texts = std::vector<std::string>;

constexpr const char* kChat = "REFRESH_CHAT_MESSAGES_NOTIFICATION_Q";
constexpr const char* kGroup = "REFRESH_GROUP_NOTIFICATION_Q";
constexpr const char* kAdd = "ADD_GROUP_REFRESH_NOTIFICATION_Q";
// The text a new status label holds before its first message. It lets statusShown tell "nothing
// was shown" from "an empty text was shown".
constexpr const char* kDefaultLabel = "default label text";

// The team id travels in different fields: in the cases below codes 1012 and 1013 take it from
// extra, while 1006 takes it from groupId.
std::shared_ptr<Messager> push80(int code, std::string content, std::string extra, std::string msgId,
                                 std::string groupId = "")
{
    auto action = std::make_shared<MessagerContent80>();
    action->act_code = code;
    action->act_content = std::move(content);
    action->act_extra = std::move(extra);
    action->group_id = std::move(groupId);
    auto message = std::make_shared<Messager>();
    message->msg_type = 80;
    message->msg_id = std::move(msgId);
    message->msg_content = action;
    return message;
}

std::shared_ptr<Messager> push90(std::string url, std::string msgId, std::string groupId = "7",
                                 std::string from = "王五")
{
    auto file = std::make_shared<MessagerContent90>();
    // Ten seconds before the 1700000000 that the time test expects as arrival, so a creation time
    // used by mistake would be visible in the file names.
    file->create_time = 1699999990;
    file->file_from = std::move(from);
    file->file_group_id = std::move(groupId);
    file->file_source_url = std::move(url);
    auto message = std::make_shared<Messager>();
    message->msg_type = 90;
    message->msg_id = std::move(msgId);
    message->msg_content = file;
    return message;
}

platform::Dictionary userInfoOf(const std::shared_ptr<Messager>& message)
{
    return platform::Dictionary { { "kMessageContent", message } };
}

// The refresh notifications, in the order posted.
class RefreshRecorder {
public:
    // One observer list for all three names, so the recorded order also holds between different
    // notifications.
    RefreshRecorder()
    {
        for (const char* name : { kChat, kGroup, kAdd })
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { names.push_back(n.name); });
    }
    ~RefreshRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    // The registration is tied to this object's address. A copy would not be registered itself,
    // and the callback would go on filling the first object.
    RefreshRecorder(const RefreshRecorder&) = delete;
    RefreshRecorder& operator=(const RefreshRecorder&) = delete;

    std::vector<std::string> names;
};

class TeamMessageIntakeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Fetches are limited per address; without this reset, attempts of an earlier test could
        // use up the allowance.
        picturecheck::forgetFetches();
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
        useFreshUser();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the log is closed while its temporary
        // folder still exists.
        ravo_log_shutdown();
        CustomStatueBar::atemptToDealloc();
        SqlDabase::Destroy();
    }

    // A user of its own with team "7" (count 2) and fresh settings.
    void useFreshUser()
    {
        // The counter gives each call a new id within the test, u1 from SetUp and then u2, u3 and
        // on, so rows of earlier cases are out of reach.
        user = "u" + std::to_string(++users);
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(user, "kUserID");
        // False stands for no chat showing. With true, messages are stored but neither counted nor
        // shown in the status bar.
        defaults.setObjectForKey(false, "count_flag");
        defaults.setObjectForKey(true, "isAddGroup");
        // A known old value, so that an empty string found later proves the setting was written.
        for (const char* key : { "group_id", "content", "from" })
            defaults.setObjectForKey("before", key);
        H::createGroupTable();
        H::createTeamMessagesTable();
        H::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
            "7", "研发组", "12", "1700000000", "3", "1", "2", "旧消息", "张三");
        // Recorder and overlay are reset last, so nothing caused by the set-up is credited to the
        // case.
        recorder.names.clear();
        CustomStatueBar::atemptToDealloc();
    }

    // act_code, act_content, act_extra, msg_id, msg_type, msg_is_self,
    // msg_show_type, group_id, msg_from of every row, in insert order.
    std::vector<Texts> messageRows(const std::string& columns = "act_code, act_content, act_extra, msg_id, msg_type, "
                                                                "msg_is_self, msg_show_type, group_id, msg_from") const
    {
        std::vector<Texts> out;
        // The map sorts by the number in the id column, so the result does not depend on the order
        // query yields; as text, 10 would come before 2. The id itself is then cut off.
        std::map<int, Texts> ordered;
        // The table name comes from the member user, not from the settings, so a test can read a
        // former user's rows by assigning user.
        for (const auto& [number, row] :
             SqlDabase::Instance()->query("SELECT id, " + columns + " FROM \"TeamMessages_" + user + "\""))
            ordered[std::stoi(row[0])] = Texts(row.begin() + 1, row.end());
        for (auto& [id, row] : ordered)
            out.push_back(std::move(row));
        return out;
    }

    // Goes through the handle and so reads the team of the user in the settings, unlike
    // messageRows. An unknown team gives an empty list.
    static Texts teamCount(const std::string& groupId = "7")
    {
        const auto teams = H::selectGroupWithGroup_id(groupId);
        if (teams.empty())
            return {};
        const auto& t = teams.front();
        return { t.at("message_count").string(), t.at("last_message").string(), t.at("message_from").string() };
    }

    // The status-bar text once its animation has begun; none when nothing
    // was shown since the last fresh user.
    static std::optional<std::string> statusShown()
    {
        platform::RunLoop::main().advance(CustomStatueBar::kShowDelay + CustomStatueBar::kOpenDuration + 0.1);
        // After a reset with no message since, this yields an overlay whose label still has the
        // default text.
        const std::string text = CustomStatueBar::shareCustomStatueBar()->defaultLabel().text();
        if (text == kDefaultLabel)
            return std::nullopt;
        return text;
    }

    std::string logText() const { return test::logFileText(logs.path()); }

    // The expected local times depend on the zone: 1700000000 has to read as 2023-11-15 06:13:20
    // on any machine.
    test::PinnedTimeZone zone;
    test::TempDir logs;
    RefreshRecorder recorder;
    std::string user;
    int users { 0 };
};

// A chat text or shared reminder is stored, counted and shown with its sender. A 1012 notice is
// stored and shown but not counted, and it leaves isAddGroup set for the team list. Other codes
// and short notices leave no trace.
TEST_F(TeamMessageIntakeTest, PushedTextsAreStoredShownCountedAndAnnounced)
{
    // Type 6 marks a member's text: show type 1 and "Li: hi" in the status bar. Another type gives
    // show type 0, drops the sender and posts kAdd as well.
    const std::string chatJson = R"({"content":"hi","type":6,"from":"Li"})";
    const std::string longNotice = "您已被加入项目组研发";
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Messager>> pushes;
        bool chatShowing;
        std::vector<Texts> rows;
        // No value means nothing was shown; an empty string means a message without text was, as
        // for content that is no JSON object.
        std::optional<std::string> status;
        Texts count; // team 7's message_count, last_message, message_from
        std::vector<std::string> notifications;
        // useFreshUser sets this to true, so false means that the intake cleared it.
        bool isAddGroup;
    };
    const Texts untouched { "2", "旧消息", "张三" };
    // The texts are cleaned before they are stored. In a chat text an apostrophe becomes a space
    // and double quotes vanish, so It's "ok" is kept as It s ok, while a tab stays. A shared
    // reminder loses tabs and line breaks, and its closing sentence about accepting is cut off.
    // The same 1012 sent twice gives one row and one kChat, but kAdd both times. For team 9, which
    // has no row, the text is still stored and shown, and only the count has nowhere to go.
    const std::vector<Case> cases = {
        { "a member's chat text", { push80(1013, chatJson, "7", "m1") }, false,
          { { "1013", "hi", "", "m1", "80", "", "1", "7", "Li" } }, "Li: hi", { "3", "hi", "Li" }, { kChat, kGroup },
          false },
        { "a team notice of another type", { push80(1013, R"({"content":"王伟加入了\t项目组","type":"3","from":"x"})", "7", "m2") },
          false, { { "1013", "王伟加入了\t项目组", "", "m2", "80", "", "0", "7", "" } }, "王伟加入了\t项目组",
          { "3", "王伟加入了\t项目组", "" }, { kChat, kGroup, kAdd }, false },
        { "a chat text given as a JSON string holding its object",
          { push80(1013, R"("{\"content\":\"hi\",\"type\":6,\"from\":\"Li\"}")", "7", "m1s") }, false,
          { { "1013", "hi", "", "m1s", "80", "", "1", "7", "Li" } }, "Li: hi", { "3", "hi", "Li" }, { kChat, kGroup },
          false },
        { "content that is no JSON object", { push80(1013, "[1,2]", "7", "m3") }, false,
          { { "1013", "", "", "m3", "80", "", "0", "7", "" } }, "", { "3", "", "" }, { kChat, kGroup, kAdd }, false },
        { "a 1012 notice of three characters", { push80(1012, "新项目", "7", "m4") }, false, {}, std::nullopt,
          untouched, {}, true },
        { "a 1012 notice", { push80(1012, longNotice + "\n", "7\"", "m5") }, false,
          { { "1012", longNotice, "", "m5", "80", "", "0", "7", "" } }, longNotice, untouched, { kChat, kAdd }, true },
        { "the same 1012 twice", { push80(1012, longNotice, "7", "m6"), push80(1012, longNotice, "7", "m6") }, false,
          { { "1012", longNotice, "", "m6", "80", "", "0", "7", "" } }, longNotice, untouched, { kChat, kAdd, kAdd },
          true },
        { "a refused quick reminder", { push80(1006, R"({"content":"张三已经拒绝您的快捷提醒","from":"张三"})", "", "m7", "7") },
          false, {}, std::nullopt, untouched, {}, true },
        { "an accepted quick reminder", { push80(1006, R"({"content":"张三已经接受您的快捷提醒"})", "", "m8", "7") }, false,
          {}, std::nullopt, untouched, {}, true },
        { "a shared quick reminder",
          { push80(1006, R"({"content":"明天\t开会 如果您选择接受，该快捷提醒将写入您的已设提醒中。","from":"张\n三"})", "x", "m9", "7") },
          false, { { "1006", "明天开会", "", "m9", "80", "", "1", "7", "张三" } }, "张三: 明天开会", { "3", "明天开会", "张三" },
          { kChat, kGroup }, false },
        { "a quick reminder set for the user alone", { push80(1006, "李四给您设置了一条提醒", "4", "m11") }, false, {},
          std::nullopt, untouched, {}, true },
        { "quotes", { push80(1013, R"({"content":"It's \"ok\"","type":6,"from":"Li"})", "7", "m10") }, false,
          { { "1013", "It s ok", "", "m10", "80", "", "1", "7", "Li" } }, "Li: It s ok", { "3", "It s ok", "Li" },
          { kChat, kGroup }, false },
        { "a chat showing", { push80(1013, chatJson, "7", "m11"), push80(1012, longNotice, "8", "m12") }, true,
          { { "1013", "hi", "", "m11", "80", "", "1", "7", "Li" }, { "1012", longNotice, "", "m12", "80", "", "0", "8", "" } },
          std::nullopt, untouched, { kChat, kGroup, kChat, kAdd }, true },
        { "an announcement", { push80(1011, chatJson, "7", "m13") }, false, {}, std::nullopt, untouched, {}, true },
        { "a team without a row", { push80(1013, chatJson, "9", "m14") }, false,
          { { "1013", "hi", "", "m14", "80", "", "1", "9", "Li" } }, "Li: hi", untouched, { kChat, kGroup }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFreshUser();
        // Has to follow useFreshUser, which sets the flag back to false.
        platform::UserDefaults::standard().setObjectForKey(c.chatShowing, "count_flag");
        for (const auto& message : c.pushes)
            H::insertTeamMessagesWithDictionary(userInfoOf(message));
        EXPECT_EQ(messageRows(), c.rows);
        EXPECT_EQ(statusShown(), c.status);
        EXPECT_EQ(teamCount(), c.count);
        EXPECT_EQ(recorder.names, c.notifications);
        auto& defaults = platform::UserDefaults::standard();
        EXPECT_EQ(defaults.boolForKey("isAddGroup"), c.isAddGroup);
    }
}

TEST_F(TeamMessageIntakeTest, ANoticeWaitsInTheSettingsForTheTeamList)
{
    // Quotes and line breaks are stripped from the team id too, so the raw "7 with its trailing
    // newline is kept as plain 7.
    H::insertTeamMessagesWithDictionary(userInfoOf(push80(1012, "您已被加入\n项目组研发", "\"7\n", "n1")));
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey("isAddGroup"));
    EXPECT_EQ(defaults.stringForKey("group_id"), "7");
    EXPECT_EQ(defaults.stringForKey("content"), "您已被加入项目组研发");
    EXPECT_EQ(defaults.stringForKey("from"), "");
}

TEST_F(TeamMessageIntakeTest, RowsCarryTheArrivalTimeAndShortNoticesAreLogged)
{
    H::insertTeamMessagesWithDictionary(userInfoOf(push80(1013, R"({"content":"hi","type":6})", "7", "t1")));
    // Rows take their time from the clock at arrival: 61.25 s later the stamp ends in 61.250000,
    // while the readable form drops the fraction and shows 06:14:21.
    platform::RunLoop::main().advance(61.25);
    H::insertTeamMessagesWithDictionary(userInfoOf(push80(1013, R"({"content":"hi","type":6})", "7", "t2")));
    EXPECT_EQ(messageRows("receive_time, local_receive_time"),
              (std::vector<Texts> { { "1700000000.000000", "2023-11-15 06:13:20" },
                                    { "1700000061.250000", "2023-11-15 06:14:21" } }));

    // Three characters of nine bytes: too short.
    H::insertTeamMessagesWithDictionary(userInfoOf(push80(1012, "新项目", "7", "t3")));
    EXPECT_NE(logText().find("Receive null <80msg:1012>, ignore"), std::string::npos) << logText();
    EXPECT_EQ(messageRows().size(), 2u);
}

// The row must equal the one a direct call to the intake gives for the same push.
TEST_F(TeamMessageIntakeTest, TheAssistantHandlerHandsTypeEightyToTheIntakeFirst)
{
    AssistantGetSessionData::shareAssistantGetSessionData()->handleMESSAGE_80(
        userInfoOf(push80(1013, R"({"content":"hi","type":6,"from":"Li"})", "7", "a1")));
    EXPECT_EQ(messageRows(), (std::vector<Texts> { { "1013", "hi", "", "a1", "80", "", "1", "7", "Li" } }));
    AssistantGetSessionData::attemptDealloc();
}

// Pictures against the loopback server.
class TeamImageIntakeTest : public TeamMessageIntakeTest {
protected:
    // Waits until every picture push has its row.
    static void awaitImages()
    {
        // A failed assertion leaves only this helper, so the calling test goes on to its own
        // checks.
        ASSERT_TRUE(test::pumpUntil([] { return H::imagesInFlightForTesting() == 0; }));
        // Pumps a little longer, so that late notifications or surplus rows are seen too.
        test::pumpUntil([] { return false; }, 0.05);
    }

    static std::string drawn(const char* type, double width, double height)
    {
        const auto image = gfx::Image::filled(gfx::Color::fromHex(0x3366cc), { width, height });
        const auto bytes = std::string(type) == "png" ? image->pngData() : image->jpegData(0.9);
        return std::string(bytes.begin(), bytes.end());
    }

    // directory_iterator has no fixed order, hence the sort. It also throws when the folder is
    // missing, so the folder must exist again after a test has removed it.
    static std::vector<std::string> temporaryFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(platform::DeviceRoot::temporaryDirectory()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A missing file gives 0, which fails the comparison with the expected mode.
    static unsigned modeOf(const std::string& path)
    {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }

    // Must stay ahead of routes: members are built in this order and destroyed in reverse, so the
    // server exists for as long as the routes that use it.
    testserver::HttpServer server;
    testserver::ImageRoutes routes { server };
};

TEST_F(TeamImageIntakeTest, APictureIsStoredWithItsThumbnailNamedByTheArrival)
{
    struct Case {
        const char* type;
        double width, height;
        int thumbWidth, thumbHeight;
    };
    // Each side is capped at 100 by itself, without regard to the other: 400x50 becomes 100x50,
    // 30x700 becomes 30x100, and 60x80 keeps its size.
    const Case cases[] = { { "png", 400, 50, 100, 50 }, { "jpg", 60, 80, 60, 80 }, { "png", 30, 700, 30, 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)));
        useFreshUser();
        std::filesystem::remove_all(platform::DeviceRoot::temporaryDirectory());
        const std::string bytes = drawn(c.type, c.width, c.height);
        const std::string url = routes.picture(std::string("team.") + c.type, bytes);
        char arrival[64];
        // The file names are the arrival time with six decimals. It is read just before the push,
        // and the test relies on the clock not moving in between.
        std::snprintf(arrival, sizeof arrival, "%lf", platform::Clock::now());
        H::imageHandle(userInfoOf(push90(url, "p-" + user)));
        awaitImages();

        const std::string folder = platform::DeviceRoot::temporaryDirectory();
        const std::string name = std::string(arrival) + ".jpg";
        const std::string small = folder + "/" + name;
        const std::string large = folder + "/" + arrival + "_l.jpg";
        EXPECT_EQ(messageRows("act_code, act_content, act_extra, msg_id, msg_type, msg_is_self, msg_show_type, "
                              "group_id, msg_from, textType, imagePath, imagePath_l, imageName"),
                  (std::vector<Texts> { { "", "", "", "p-" + user, "", "0", "2", "7", "王五", "1", small, large, name } }));
        EXPECT_EQ(platform::Files::read(large), bytes);
        const auto thumbnail = gfx::Image::fromFile(small);
        ASSERT_FALSE(thumbnail->isEmpty());
        EXPECT_EQ(thumbnail->pixelWidth(), c.thumbWidth);
        EXPECT_EQ(thumbnail->pixelHeight(), c.thumbHeight);
        // JPEG data starts with FF D8. This holds for PNG sources too, because the thumbnail is
        // encoded anew, while the large file keeps the original bytes although its name ends in
        // .jpg.
        EXPECT_EQ(platform::Files::read(small).value_or("").substr(0, 2), "\xff\xd8");
        EXPECT_EQ(modeOf(small), 0600u);
        EXPECT_EQ(modeOf(large), 0600u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(teamCount(), (Texts { "3", "[图片]", "王五" }));
        EXPECT_EQ(recorder.names, (std::vector<std::string> { kChat, kGroup }));
        EXPECT_EQ(statusShown(), "王五: [图片]");
    }
}

// A picture that fails still gets a row, counts for its team and posts the same notifications as a
// good one. The row keeps the web address with text type 2, and no file may be left in the
// temporary folder.
TEST_F(TeamImageIntakeTest, APictureThatDoesNotArriveWholeOrDecodeIsAFailedRow)
{
    struct Case {
        const char* name;
        std::string url;
    };
    const std::vector<Case> cases = {
        { "missing", routes.missing() },
        { "stalled", routes.stalled() },
        { "not a picture", routes.notAPicture() },
        { "over the size cap", routes.oversized(DownloadHelper::kDefaultMaxBytes + 1) },
        { "a huge size claimed", routes.claimedHugePng(30000, 30000) },
        { "no web address", "file:///etc/passwd" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFreshUser();
        std::filesystem::remove_all(platform::DeviceRoot::temporaryDirectory());
        const std::string id = "f-" + user;
        H::imageHandle(userInfoOf(push90(c.url, id)));
        // This response does not end by itself. The test waits until the request has reached the
        // server and only then jumps past the timeout, so that the running transfer is what gets
        // cut off.
        if (std::string(c.name) == "stalled") {
            ASSERT_TRUE(test::pumpUntil([&] { return routes.hits(c.url) == 1; }));
            test::pumpUntil([] { return false; }, 0.1);
            platform::RunLoop::main().advance(std::chrono::duration<double>(DownloadHelper::kDefaultTimeout).count() + 1);
        }
        awaitImages();
        // A failed row repeats the message id in act_extra; a stored picture leaves that field
        // empty.
        EXPECT_EQ(messageRows("act_extra, msg_id, msg_show_type, group_id, msg_from, textType, imagePath, imagePath_l, "
                              "imageName"),
                  (std::vector<Texts> { { id, id, "2", "7", "王五", "2", c.url, "", "" } }));
        EXPECT_TRUE(temporaryFiles().empty());
        EXPECT_EQ(teamCount(), (Texts { "3", "[图片]", "王五" }));
        EXPECT_EQ(recorder.names, (std::vector<std::string> { kChat, kGroup }));
    }
}

// Four pushes with ids of their own name the same address. The first two fetch it and fail; the
// other two get their failed row without a request.
TEST_F(TeamImageIntakeTest, AnAddressThatBringsNoPictureIsFetchedTwiceAtMostAndLoggedPerFetch)
{
    const std::vector<std::pair<std::string, const char*>> cases = {
        { routes.notAPicture(), "not a picture" },
        { routes.claimedHugePng(60000, 60000), "too large" },
    };
    for (const auto& [url, reason] : cases) {
        SCOPED_TRACE(reason);
        useFreshUser();
        for (int n = 0; n < 4; ++n) {
            H::imageHandle(userInfoOf(push90(url, "bad-" + std::to_string(n) + user)));
            awaitImages();
        }
        EXPECT_EQ(routes.hits(url), picturecheck::kMaxFetchesPerAddress);
        // Every push keeps its failed row with the address to fetch it again by hand.
        EXPECT_EQ(messageRows("textType, imagePath").size(), 4u);
        for (const Texts& row : messageRows("textType, imagePath"))
            EXPECT_EQ(row, (Texts { "2", url }));
        EXPECT_TRUE(temporaryFiles().empty());
        const std::string log = logText();
        std::size_t warnings = 0;
        for (std::size_t at = log.find(std::string("not stored: ") + reason); at != std::string::npos;
             at = log.find(std::string("not stored: ") + reason, at + 1))
            ++warnings;
        // One warning for each fetch made, so the two pushes that were not fetched add none.
        EXPECT_EQ(warnings, 2u) << log;
        EXPECT_EQ(log.find(url), std::string::npos) << log;
    }
}

// A failed fetch puts the address to rest for a while. A push one second later gets its row at
// once without a request, and a push after the pause fetches again.
TEST_F(TeamImageIntakeTest, TheIntakesOwnAskingAgainWaitsOutTheRestAfterAFailedFetch)
{
    const std::string url = routes.missing();
    H::imageHandle(userInfoOf(push90(url, "lost-1")));
    awaitImages();
    ASSERT_EQ(routes.hits(url), 1);
    platform::RunLoop::main().advance(1);
    H::imageHandle(userInfoOf(push90(url, "lost-2")));
    awaitImages();
    EXPECT_EQ(routes.hits(url), 1);
    // Both rows keep the address for a person to fetch it again by hand.
    EXPECT_EQ(messageRows("textType, imagePath"), (std::vector<Texts> { { "2", url }, { "2", url } }));
    // With the second already advanced, this ends one second after the pause, clear of its edge.
    platform::RunLoop::main().advance(picturecheck::kPauseAfterFailedFetch);
    H::imageHandle(userInfoOf(push90(url, "lost-3")));
    awaitImages();
    EXPECT_EQ(routes.hits(url), 2);
}

// The message id decides whether a picture is new. An id already stored or still being downloaded
// is dropped without a trace, while an empty id matches nothing.
TEST_F(TeamImageIntakeTest, OnePictureIsFetchedAndStoredOncePerMessageId)
{
    const std::string url = routes.picture("once.png", drawn("png", 20, 20));
    H::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "", "", "", "1", "2023-11-15 06:13:20", "stored", "", "0", "2", "7", "王五", "1", "a.jpg", "a_l.jpg", "a.jpg");
    H::imageHandle(userInfoOf(push90(url, "stored")));
    awaitImages();
    EXPECT_EQ(routes.hits(url), 0);
    EXPECT_EQ(messageRows().size(), 1u);
    EXPECT_TRUE(recorder.names.empty());

    // Twice before the first download has ended.
    H::imageHandle(userInfoOf(push90(url, "twice")));
    H::imageHandle(userInfoOf(push90(url, "twice")));
    awaitImages();
    EXPECT_EQ(routes.hits(url), 1);
    EXPECT_EQ(messageRows().size(), 2u);
    EXPECT_EQ(teamCount(), (Texts { "3", "[图片]", "王五" }));

    // Without ids nothing matches: each push is its own picture.
    H::imageHandle(userInfoOf(push90(url, "")));
    awaitImages();
    // Files are named by arrival time, so moving the clock gives the second picture names of its
    // own.
    platform::RunLoop::main().advance(1);
    H::imageHandle(userInfoOf(push90(url, "")));
    awaitImages();
    EXPECT_EQ(routes.hits(url), 3);
    EXPECT_EQ(messageRows().size(), 4u);
    // The count began at 2; the push "twice" added one and the two without ids one each, which
    // makes 5. The id already stored added nothing.
    EXPECT_EQ(teamCount(), (Texts { "5", "[图片]", "王五" }));
}

TEST_F(TeamImageIntakeTest, APictureIsCountedOnlyForAKnownTeamOfTheSameUserWithNoChatShowing)
{
    const std::string url = routes.picture("team.png", drawn("png", 20, 20));

    // Team 9 has no row here. The picture is stored, but unlike a text for such a team it brings
    // no status text and no kGroup.
    H::imageHandle(userInfoOf(push90(url, "lost", "9")));
    awaitImages();
    EXPECT_EQ(messageRows("group_id, textType"), (std::vector<Texts> { { "9", "1" } }));
    EXPECT_EQ(recorder.names, (std::vector<std::string> { kChat }));
    EXPECT_EQ(teamCount(), (Texts { "2", "旧消息", "张三" }));
    EXPECT_EQ(statusShown(), std::nullopt);
    const std::string log = logText();
    const std::size_t at = log.find("lost msg, cant't find groud in db");
    ASSERT_NE(at, std::string::npos) << log;
    // Looks at the start of the line holding the message: the level tag and one character more.
    EXPECT_EQ(log.substr(log.rfind('\n', at) + 1, 9), "[ERROR:]2") << log;

    useFreshUser();
    platform::UserDefaults::standard().setObjectForKey(true, "count_flag");
    H::imageHandle(userInfoOf(push90(url, "showing")));
    awaitImages();
    EXPECT_EQ(messageRows("msg_id").size(), 1u);
    EXPECT_EQ(recorder.names, (std::vector<std::string> { kChat }));
    EXPECT_EQ(teamCount(), (Texts { "2", "旧消息", "张三" }));
    EXPECT_EQ(statusShown(), std::nullopt);

    // Another user signs in during the download: the row stays with the user
    // it was pushed to, and nothing is announced to the new one.
    useFreshUser();
    const std::string first = user;
    H::imageHandle(userInfoOf(push90(url, "switched")));
    // Switches before the run loop is pumped, so the download ends while the second user is the
    // current one.
    useFreshUser();
    awaitImages();
    EXPECT_TRUE(messageRows().empty());
    EXPECT_TRUE(recorder.names.empty());
    EXPECT_EQ(statusShown(), std::nullopt);
    const std::string second = user;
    // Enough for messageRows, which builds the table name from this member; teamCount also needs
    // the setting changed back below.
    user = first;
    EXPECT_EQ(messageRows("msg_id, textType"), (std::vector<Texts> { { "switched", "1" } }));
    platform::UserDefaults::standard().setObjectForKey(first, "kUserID");
    EXPECT_EQ(teamCount(), (Texts { "2", "旧消息", "张三" }));
}

} // namespace
