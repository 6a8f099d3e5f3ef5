/*
 * Drives the real ProjectTeamAdapter against a local HTTP server and checks what it posts, alerts
 * and logs. Each test picks an operation by a short name; the fixture routes a canned answer to
 * that operation's path, sends the request through the shared adapter and pumps until a post or an
 * alert shows up. Matching pairs of helpers build the JSON the server sends and the dictionary the
 * post must then carry. The adapter, the manager module and the application object are shared by
 * the whole process, so the fixture resets them after each test.
 */
#include "app/projectteam/ProjectTeamAdapter.h"

#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Array;
using platform::Dictionary;
using testserver::Response;
using A = ProjectTeamAdapter;

// The recorder is built from this list, so a notification under test has to be named here for its
// post to be counted.
const char* const kNames[] = {
    A::kDisbandTeamNotification, A::kUpdateGroupNotification,         A::kAddGroupNotification,
    A::kGetGroupsAndMembersNotification, A::kExitGroupNotification,   A::kCreateUserExitGroupNotification,
    A::kGroupNoteNotification,   A::kGroupChatNotification,           A::kSendImageNotification,
};

std::string memberJson(const std::string& id, const std::string& name)
{
    return R"({"id":")" + id + R"(","id_code":"E)" + id + R"(","name":")" + name + R"(","main_phone":"138000000)" + id
        + R"(","email":")" + id + R"(@x.cn","department":"研发部","station":"工程师","wrok_state":"1"})";
}

// Counterpart of memberJson as it must appear in a post: id becomes user_id and name becomes
// user_name, while the other keys keep their spelling, wrok_state included. Change both functions
// together.
Dictionary memberInfo(const std::string& id, const std::string& name)
{
    return Dictionary { { "user_id", id },
                        { "user_name", name },
                        { "main_phone", "138000000" + id },
                        { "department", "研发部" },
                        { "station", "工程师" },
                        { "wrok_state", "1" },
                        { "email", id + "@x.cn" },
                        { "id_code", "E" + id } };
}

// Mixes JSON types on purpose of coverage: group_id, the count, the time and owner are numbers
// here while create_user is a string. The expected dictionary holds strings for all of them.
const std::string kTeamOfThree = R"({"group_id":5,"group_member_count":3,"create_time":1700000000,"owner":1,)"
                                 R"("group_name":"项目组","create_user":"12","group_member":[)"
    + memberJson("12", "王伟") + "," + memberJson("13", "李娜") + "," + memberJson("14", "Wang") + "]}";
// Here group_id is a string, unlike the number 5 above, so the listing test covers both forms in
// one answer.
const std::string kEmptyTeam = R"({"group_id":"6","group_member_count":0,"create_time":1700000100,"owner":0,)"
                               R"("group_name":"空组","create_user":"20","group_member":[]})";

// The JSON key group_member turns into members, and numbers turn into text, for example 1700000000
// into "1700000000".
Dictionary teamOfThreeInfo()
{
    return Dictionary { { "group_id", "5" },
                        { "group_member_count", "3" },
                        { "create_time", "1700000000" },
                        { "owner", "1" },
                        { "group_name", "项目组" },
                        { "create_user", "12" },
                        { "members", Array { memberInfo("12", "王伟"), memberInfo("13", "李娜"), memberInfo("14", "Wang") } } };
}

// A team without members still carries the members key, holding an empty array.
Dictionary emptyTeamInfo()
{
    return Dictionary { { "group_id", "6" },     { "group_member_count", "0" }, { "create_time", "1700000100" },
                        { "owner", "0" },        { "group_name", "空组" },       { "create_user", "20" },
                        { "members", Array {} } };
}


// Takes rest by value, so the three outcome keys are added to a copy. errorCode and errorMessage
// stand for the outer code and msg of an answer, resultCode for the one nested under zumet; the
// quit row has "0" outside and "3" inside.
Dictionary withOutcome(const char* code, const char* msg, const char* resultCode, Dictionary rest)
{
    rest["errorCode"] = code;
    rest["errorMessage"] = msg;
    rest["result_code"] = resultCode;
    return rest;
}

// Wraps fields in an envelope whose outer code is always 0. The argument is a bare list of fields,
// since the braces are added here; answers with another outer code are written out in full by
// their tests.
std::string zumet(const std::string& inner) { return R"({"code":0,"msg":"ok","zumet":{)" + inner + "}}"; }

// One forwarder with the path its request goes to.
struct Operation {
    const char* path;
    std::function<void(A&)> send;
};

const std::vector<std::uint8_t> kPicture { 'j', 'p', 'g' };

// Maps a short name to its path and call. A name that matches no branch falls through to the image
// upload, so a misspelt one sends an image rather than failing here.
Operation op(const std::string& name)
{
    if (name == "del")
        return { "/group/group_del.json", [](A& a) { a.deleteGroup({ "5" }); } };
    if (name == "update")
        return { "/group/group_update.json", [](A& a) { a.updateGroup({ "5", "项目组", R"(["12","13","14"])" }); } };
    if (name == "add")
        return { "/group/group_add.json", [](A& a) { a.addGroup({ "项目组", R"(["12","13","14"])" }); } };
    if (name == "list")
        return { "/group/group_person_read.json", [](A& a) { a.getGroupAndMember({ "" }); } };
    if (name == "quit")
        return { "/group/group_quit.json", [](A& a) { a.quitGroup({ "5" }); } };
    if (name == "creator_quit")
        return { "/group/group_create_user_quit.json", [](A& a) { a.createUserQuitGroup({ "5", "13" }); } };
    if (name == "note")
        return { "/group/group_sendnote.json", [](A& a) { a.groupSendNote({ "5", "开会" }); } };
    if (name == "chat")
        return { "/group/group_sendchat.json", [](A& a) { a.groupSendChat({ "5", "你好" }); } };
    IProjectTeam::sendImageRequestStruct image;
    image.file_data = kPicture;
    image.file_name = "a.jpg";
    image.file_length = static_cast<int>(kPicture.size());
    image.contacts = R"({"send_type":"group","ids":5})";
    // The upload's posts must bring this id back, on success as well as on failure.
    image.msg_id = "M-1";
    // The struct is captured by copy because the local is gone by the time exchange runs the
    // lambda.
    return { "/message/file.json", [image](A& a) { a.sendImage(image); } };
}

// Must stay in step with the names op compares; "image" is the one served by its fall-through.
const char* const kOperations[] = { "del", "update", "add", "list", "quit", "creator_quit", "note", "chat", "image" };

class ProjectTeamAdapterTest : public testing::Test {
protected:
    // The server address and the token are stored before a test first asks for the shared adapter.
    // A failed ASSERT here makes googletest skip the test body.
    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "Team-Token_77"));
        ui::Application::shared().setDelegate(delegate);
    }

    // Runs while the fixture's server, delegate and recorder still exist, as members are destroyed
    // only after TearDown.
    void TearDown() override
    {
        ManagerModule::resetForTesting();
        A::resetForTesting();
        ui::Application::shared().reset();
    }

    // Sends one request answered by `answer` and waits until it was handled
    // (the module's answer and any post are on the same pass).
    void exchange(const std::string& name, Response answer)
    {
        const Operation o = op(name);
        server.route("POST", o.path, std::move(answer));
        // The counts are taken before sending because several tests call exchange repeatedly, and
        // server hits and alerts add up over the test.
        const int hitsBefore = server.hits("POST", o.path);
        const int alertsBefore = delegate->alerts;
        const std::size_t postsBefore = recorder.posts.size();
        o.send(*A::sharedProjectTeamAdapter());
        // Either event ends the wait: an expired sign-in raises an alert without a post, the other
        // answers a post.
        test::pumpUntil([&] { return recorder.posts.size() > postsBefore || delegate->alerts > alertsBefore; });
        test::pumpUntil([] { return false; }, 0.1); // time for a post that must not come
        // Exactly one more hit is expected, so a request sent twice or to another path is
        // reported.
        EXPECT_EQ(server.hits("POST", o.path), hitsBefore + 1) << name;
    }

    testserver::HttpServer server;
    std::shared_ptr<apptest::RecordingAppDelegate> delegate { std::make_shared<apptest::RecordingAppDelegate>() };
    test::PostRecorder recorder { { std::begin(kNames), std::end(kNames) } };
};

TEST_F(ProjectTeamAdapterTest, EachAnswerPostsItsNotificationWithEveryKey)
{
    struct Row {
        const char* operation;
        std::string answer;
        const char* name;
        Dictionary expected;
    };
    // Expected dictionaries are compared whole, so an extra or missing key fails. The server's
    // desc is posted as mess for note and chat but as desc elsewhere, and event_id 812 arrives as
    // "812". The quit row shows that a nested result_code of 3 is still posted, with errorCode
    // "0".
    const std::vector<Row> rows = {
        { "del", zumet(R"("result_code":0,"desc":"已解散")"), A::kDisbandTeamNotification,
          withOutcome("0", "ok", "0", { { "desc", "已解散" } }) },
        { "update", zumet(R"("result_code":0,"desc":"已修改","result":)" + kTeamOfThree),
          A::kUpdateGroupNotification, withOutcome("0", "ok", "0", { { "desc", "已修改" }, { "group", teamOfThreeInfo() } }) },
        { "add", zumet(R"("result_code":0,"desc":"已建","result":)" + kTeamOfThree), A::kAddGroupNotification,
          withOutcome("0", "ok", "0", { { "desc", "已建" }, { "group", teamOfThreeInfo() } }) },
        { "list", zumet(R"("result_code":0,"desc":"d","result":[)" + kTeamOfThree + "," + kEmptyTeam + "]"),
          A::kGetGroupsAndMembersNotification,
          withOutcome("0", "ok", "0", { { "desc", "d" }, { "allGroup", Array { teamOfThreeInfo(), emptyTeamInfo() } } }) },
        { "quit", zumet(R"("result_code":3,"desc":"不在组内")"), A::kExitGroupNotification,
          withOutcome("0", "ok", "3", { { "desc", "不在组内" } }) },
        { "creator_quit", zumet(R"("result_code":0,"desc":"已退出")"), A::kCreateUserExitGroupNotification,
          withOutcome("0", "ok", "0", { { "desc", "已退出" } }) },
        { "note", zumet(R"("result_code":0,"desc":"已发送")"), A::kGroupNoteNotification,
          withOutcome("0", "ok", "0", { { "mess", "已发送" } }) },
        { "chat", zumet(R"("result_code":0,"desc":"已发","result":{"event_id":812})"), A::kGroupChatNotification,
          withOutcome("0", "ok", "0", { { "event_id", "812" }, { "mess", "已发" } }) },
        { "image", zumet(R"("result_code":0,"desc":"收到","result":{"event_id":9})"), A::kSendImageNotification,
          withOutcome("0", "ok", "0", { { "desc", "收到" }, { "event_id", "9" }, { "msg_id", "M-1" } }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        // Emptied for each row so that posts[0] below belongs to this row.
        recorder.posts.clear();
        exchange(row.operation, Response::json(row.answer));
        ASSERT_EQ(recorder.posts.size(), 1u);
        EXPECT_EQ(recorder.posts[0].name, row.name);
        EXPECT_EQ(recorder.posts[0].userInfo, row.expected);
    }
    EXPECT_EQ(delegate->alerts, 0);
}

// Outer code 0 with a nested result_code of 2 is what counts as expired here, whichever operation
// got the answer.
TEST_F(ProjectTeamAdapterTest, AnExpiredSignInInAnyAnswerAlertsAndPostsNothing)
{
    int alerts = 0;
    for (const char* operation : kOperations) {
        SCOPED_TRACE(operation);
        recorder.posts.clear();
        exchange(operation, Response::json(zumet(R"("result_code":2,"desc":"登录过期")")));
        EXPECT_TRUE(recorder.posts.empty());
        // The delegate's count is never reset, so it must read 1 after the first operation and 9
        // after the last.
        EXPECT_EQ(delegate->alerts, ++alerts);
    }
}

// A record no answer filled names no team: no blank one is posted.
TEST_F(ProjectTeamAdapterTest, AFailedCreateOrUpdatePostsNoTeam)
{
    struct Row {
        const char* operation;
        std::string answer;
        const char* name;
        Dictionary expected;
    };
    // An outer code of 3 yields result_code "-1" even in the first row, whose nested result_code
    // is 0; the second row has no zumet at all. Neither expected dictionary has a group key.
    const std::vector<Row> rows = {
        { "add", R"({"code":3,"msg":"名称重复","zumet":{"result_code":0}})", A::kAddGroupNotification,
          withOutcome("3", "名称重复", "-1", { { "desc", "" } }) },
        { "update", R"({"code":3,"msg":"无权限"})", A::kUpdateGroupNotification,
          withOutcome("3", "无权限", "-1", { { "desc", "" } }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        recorder.posts.clear();
        exchange(row.operation, Response::json(row.answer));
        ASSERT_EQ(recorder.posts.size(), 1u);
        EXPECT_EQ(recorder.posts[0].name, row.name);
        EXPECT_EQ(recorder.posts[0].userInfo, row.expected);
    }
}

// A 500 with a plain text body still has to produce a post carrying the msg_id, so the receiver
// can tell which upload failed. Only errorCode being other than "0" is required, not a certain
// value.
TEST_F(ProjectTeamAdapterTest, AFailedImageUploadNamesItsOwnRequest)
{
    exchange("image", Response::text("busy", 500));
    ASSERT_EQ(recorder.posts.size(), 1u);
    const Dictionary& info = recorder.posts[0].userInfo;
    EXPECT_EQ(info.at("msg_id"), platform::Value("M-1"));
    EXPECT_EQ(info.at("result_code"), platform::Value("-1"));
    EXPECT_NE(info.at("errorCode"), platform::Value("0"));
}

// The server closes the connection without answering. The post then holds errorCode "-4",
// result_code "-1" and event_id "0", so the event_id key is present even on failure.
TEST_F(ProjectTeamAdapterTest, AChatLostAtTheTransportCarriesItsCode)
{
    exchange("chat", Response::closeWithoutAnswer());
    ASSERT_EQ(recorder.posts.size(), 1u);
    const Dictionary& info = recorder.posts[0].userInfo;
    EXPECT_EQ(info.at("errorCode"), platform::Value("-4"));
    EXPECT_EQ(info.at("result_code"), platform::Value("-1"));
    EXPECT_EQ(info.at("event_id"), platform::Value("0"));
}

// Calls the callback directly, with no request involved. The second call passes 2, the value that
// raises an alert as a nested result_code, and here must not.
TEST_F(ProjectTeamAdapterTest, TheUnusedUpdateCallbackPostsNothing)
{
    A::sharedProjectTeamAdapter()->updateDataCallback(0, "ok", {});
    A::sharedProjectTeamAdapter()->updateDataCallback(2, "", {});
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_TRUE(recorder.posts.empty());
    EXPECT_EQ(delegate->alerts, 0);
}

TEST_F(ProjectTeamAdapterTest, TeamListingsGoToTheLogFileOnlyAndOtherAnswersToTheConsole)
{
    test::TempDir logs;
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    // Capture starts before the first exchange so that console output of all four answers is
    // collected.
    testing::internal::CaptureStdout();
    exchange("update", Response::json(zumet(R"("result_code":0,"result":)" + kTeamOfThree)));
    exchange("add", Response::json(zumet(R"("result_code":0,"result":)" + kTeamOfThree)));
    exchange("list", Response::json(zumet(R"("result_code":0,"result":[)" + kTeamOfThree + "]")));
    exchange("quit", Response::json(zumet(R"("result_code":0,"desc":"已退出")")));
    const std::string out = testing::internal::GetCapturedStdout();
    ravo_log_shutdown();
    // Checked only after capture has ended and the log is shut down, since a failing ASSERT leaves
    // the function at once and would skip both.
    ASSERT_EQ(recorder.posts.size(), 4u);

    const std::string log = test::logFileText(logs.path());
    // Labels of the update, add and list answers. Each needs a debug line in the file that
    // includes member 13's phone, and the label must be absent from the console.
    for (const char* label : { "修改 = ", "新建项目组 = ", "获取群和群成员 = " }) {
        SCOPED_TRACE(label);
        const std::string line = test::lineHolding(log, label);
        ASSERT_FALSE(line.empty()) << log;
        EXPECT_NE(line.find("[DEBUG:]"), std::string::npos) << line;
        EXPECT_NE(line.find("13800000013"), std::string::npos) << line;
        EXPECT_EQ(out.find(label), std::string::npos) << out;
    }
    // Searches for the phone by itself, which also catches member data printed under some other
    // label.
    EXPECT_EQ(out.find("13800000013"), std::string::npos) << out;
    // The quit answer does reach the console, which shows that the absences above are not due to a
    // capture that collected nothing.
    EXPECT_NE(out.find("退出项目组（非创建者） = "), std::string::npos) << out;
}

} // namespace
