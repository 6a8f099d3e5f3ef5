/*
 * Runs the team commands against the loopback server and checks both directions: what each one
 * sends, and how an answer becomes codes and teams. The table from operations() maps a recorded
 * name to a path and a ready request; answerTo routes a canned body to that path, sends the
 * request and returns the recorded answer. Two result levels run through the tests: the outer code
 * and msg of the callback, and the result_code in its payload, which can report a failure while
 * the outer code is 0. parseGroupResponse is also tested directly, without a server.
 */
#include "logic/command/HttpConnection.h"
#include "logic/projectteam/GroupRecords.h"
#include "platform/core/RunLoop.h"
#include "tests/logic/projectteam/ProjectTeamTestSupport.h"

#include <json/reader.h>

#include <chrono>
#include <map>

namespace {

using namespace projectteamtest;
using testserver::Pairs;
using testserver::Response;

// Holds "&", "=", a space and non-ASCII text. Sent without escaping, the "&" and "=" would split
// the form into extra pairs, so a name that comes back whole proves the encoding.
constexpr const char* kTeamName = "A&B=C 项目";
// The member list travels as JSON text inside one form value, not as repeated form keys.
constexpr const char* kMembers = R"(["12","13"])";

// Each form operation by the name the callback records, with the path it
// posts to.
struct Operation {
    const char* path;
    // The callback is a parameter, so the request is fixed when the table is built and the
    // receiver is chosen when it is sent.
    std::function<void(IProjectTeamCallback*)> send;
};

// Builds a new table on each call. The lambdas copy their request structs, because those locals
// are gone once the function returns, while m refers to the module itself. A table therefore must
// not be kept past the manager reset in TearDown; calling this again in each test avoids that.
std::map<std::string, Operation> operations()
{
    // Left at its defaults on purpose: the parameter test expects the listing to send an empty
    // group_id.
    IProjectTeam::getGroupAndMemberRequestStruct list;
    IProjectTeam::AddGroupRequestStruct add { kTeamName, kMembers };
    IProjectTeam::updateGroupRequestStruct update { "7", kTeamName, kMembers };
    IProjectTeam::deleteGroupRequestStruct del { "7" };
    // Quitting takes the same request type as the listing, here with a team id filled in.
    IProjectTeam::getGroupAndMemberRequestStruct quit { "8" };
    IProjectTeam::createUserQuitGroupRequestStruct creatorQuit { "9", "13" };
    IProjectTeam::sendNoteRequestStruct note { "7", "a&b=c 会议" };
    IProjectTeam::sendChatRequestStruck chat { "7", "x=1&y 你好" };
    auto& m = *ManagerModule::sharedManagerModule()->getIProjectTeamInstance();
    return {
        { "list", { "/group/group_person_read.json", [&m, list](auto* c) { m.getGroupAndMember(c, list); } } },
        { "add", { "/group/group_add.json", [&m, add](auto* c) { m.addGroup(c, add); } } },
        { "update", { "/group/group_update.json", [&m, update](auto* c) { m.updateGroup(c, update); } } },
        { "del", { "/group/group_del.json", [&m, del](auto* c) { m.deleteGroup(c, del); } } },
        { "quit", { "/group/group_quit.json", [&m, quit](auto* c) { m.quitGroup(c, quit); } } },
        { "creator_quit",
          { "/group/group_create_user_quit.json", [&m, creatorQuit](auto* c) { m.createUserQuitGroup(c, creatorQuit); } } },
        { "note", { "/group/group_sendnote.json", [&m, note](auto* c) { m.groupSendNote(c, note); } } },
        { "chat", { "/group/group_sendchat.json", [&m, chat](auto* c) { m.groupSendChat(c, chat); } } },
    };
}

class TeamCommandsTest : public ProjectTeamCommandTest {
protected:
    // An unknown operation name throws from at() instead of quietly testing nothing. The route is
    // set before the send, so the canned body is there when the request comes in.
    std::optional<Answer> answerTo(const std::string& operation, const std::string& body)
    {
        // Has to be a copy: the map is a temporary, and a reference from at() would dangle after
        // this statement.
        const Operation op = operations().at(operation);
        server.route("POST", op.path, Response::json(body));
        return answerOf([&] { op.send(&callback); });
    }
};

// Compares decoded pairs in their order, token first. The commands fall into two styles: list,
// del, quit and creator_quit put the pairs in the URL and leave the body empty, while add, update,
// note and chat, which carry free text, put them in the body.
TEST_F(TeamCommandsTest, EachFormCommandPostsItsParametersInTheQueryOrTheBody)
{
    const std::string token = kToken;
    struct Case {
        const char* operation;
        bool queryStyle;
        Pairs parameters; // after the token
    };
    const std::vector<Case> cases = {
        { "list", true, { { "group_id", "" } } },
        { "add", false, { { "group_name", kTeamName }, { "group_member", kMembers } } },
        { "update", false, { { "group_id", "7" }, { "group_name", kTeamName }, { "group_member", kMembers } } },
        { "del", true, { { "group_id", "7" } } },
        { "quit", true, { { "group_id", "8" } } },
        { "creator_quit", true, { { "group_id", "9" }, { "create_user", "13" } } },
        { "note", false, { { "group_id", "7" }, { "note_content", "a&b=c 会议" } } },
        { "chat", false, { { "group_id", "7" }, { "note_content", "x=1&y 你好" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const Operation op = operations().at(c.operation);
        // The payload is of no interest here; the answer is awaited so that the request has surely
        // reached the server before it is read back.
        ASSERT_TRUE(answerTo(c.operation, R"({"code":0,"msg":"ok","zumet":{"result_code":0}})"));
        const auto request = server.lastRequestTo(op.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        // For del this gives token, then group_id=7; for creator_quit it gives token, group_id=9,
        // create_user=13.
        Pairs expected { { "token", token } };
        expected.insert(expected.end(), c.parameters.begin(), c.parameters.end());
        if (c.queryStyle) {
            EXPECT_EQ(request->queryPairs, expected);
            EXPECT_EQ(request->body, "");
        } else {
            // The path's "?" stays, with nothing after it.
            EXPECT_EQ(request->target, std::string(op.path) + "?");
            // Parsing undoes the escaping, so the values are compared with the original text,
            // including "a&b=c" as a single value.
            EXPECT_EQ(testserver::parseForm(request->body), expected);
        }
    }
    // An empty team id leaves its key with nothing after "=".
    const std::string listTarget = server.lastRequestTo("/group/group_person_read.json")->target;
    // The text "&group_id=" is ten characters long, so this compares the very end of the target
    // and would fail if a value or another parameter followed.
    EXPECT_EQ(listTarget.substr(listTarget.size() - 10), "&group_id=");
}

// The answers carry the token as well, so the search covers what is written about requests and
// about responses. The positive check on the URLs matters too: without it an empty log would pass.
TEST_F(TeamCommandsTest, TheTokenIsInNoLogOrOutputLine)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const auto& [name, op] : operations()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(answerTo(name, R"({"code":0,"msg":"ok","token":")" + std::string(kToken)
                                       + R"(","zumet":{"result_code":0}})"));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Read after the last answer, so the lines of all eight operations can be in it.
    const std::string log = logText();
    for (const std::string& output : { out, err, log })
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
    // The paths below start without a slash because baseUrl() already ends in one. Query-style
    // commands show their parameters with the token as "***"; body-style ones end at the "?", so a
    // team name or chat text does not appear in the URL line.
    const std::string base = "\r\nurl:" + server.baseUrl();
    for (const std::string& url : { base + "group/group_person_read.json?token=***&group_id=\r\n",
                                    base + "group/group_del.json?token=***&group_id=7\r\n",
                                    base + "group/group_quit.json?token=***&group_id=8\r\n",
                                    base + "group/group_create_user_quit.json?token=***&group_id=9&create_user=13\r\n",
                                    base + "group/group_add.json?\r\n", base + "group/group_sendchat.json?\r\n" })
        EXPECT_NE(log.find(url), std::string::npos) << url;
}

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. A text
// that does not parse is reported and the test goes on with whatever value is there.
Json::Value parsed(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

// Missing or mistyped fields must give defaults and not an error, since one odd team should not
// spoil a listing. The walk argument decides whether members given as an object are read or
// ignored.
TEST(ParseGroupResponseTest, ReadsTeamsTolerantly)
{
    using logic::projectteam::MemberWalk;
    using logic::projectteam::parseGroupResponse;
    // The key "wrok_state" is spelled this way in the JSON and in the struct; changing it on one
    // side would leave the field empty.
    const std::string member = R"({"id":"12","id_code":"E012","name":"张三","main_phone":"13800000012",)"
                               R"("email":"z@x.cn","department":"研发部","station":"工程师","wrok_state":"1"})";
    struct Case {
        const char* name;
        std::string team;
        MemberWalk walk;
        int groupId;
        int owner;
        std::size_t members;
    };
    // Ids may be numbers or numeric text, so "12" gives 12, while "x12" gives 0. The member count
    // includes entries that are no objects: "object walked" holds one record and the number 5 and
    // yields 2. The same kind of object under ArrayOnly yields 0, whereas an array is read in both
    // modes.
    const std::vector<Case> cases = {
        { "id as text", R"({"group_id":"12","owner":1})", MemberWalk::ArrayOrObject, 12, 1, 0 },
        { "id not a number", R"({"group_id":"x12"})", MemberWalk::ArrayOrObject, 0, 0, 0 },
        { "no owner", R"({"group_id":3})", MemberWalk::ArrayOrObject, 3, 0, 0 },
        { "empty members", R"({"group_id":3,"group_member":[]})", MemberWalk::ArrayOrObject, 3, 0, 0 },
        { "array", R"({"group_member":[)" + member + "," + member + "]}", MemberWalk::ArrayOrObject, 0, 0, 2 },
        { "object walked", R"({"group_member":{"b":)" + member + R"(,"a":5}})", MemberWalk::ArrayOrObject, 0, 0, 2 },
        { "object skipped", R"({"group_member":{"a":)" + member + "}}", MemberWalk::ArrayOnly, 0, 0, 0 },
        { "array on update", R"({"group_member":[)" + member + "]}", MemberWalk::ArrayOnly, 0, 0, 1 },
        { "scalar members", R"({"group_member":"12"})", MemberWalk::ArrayOrObject, 0, 0, 0 },
        { "not an object", "[1]", MemberWalk::ArrayOrObject, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto team = parseGroupResponse(parsed(c.team), c.walk);
        EXPECT_EQ(team.group_id, c.groupId);
        EXPECT_EQ(team.owner, c.owner);
        EXPECT_EQ(team.members.size(), c.members);
    }

    // Mixes text and number types to show that integer fields accept both. The member array holds
    // a full record, the number 7, and a record whose id is a number.
    const auto full = parseGroupResponse(parsed(R"({"group_id":5,"group_member_count":"2","create_time":1700000000,)"
                                                R"("owner":0,"group_name":"项目组","create_user":"12","group_member":[)"
                                                + member + R"(,7,{"id":12,"name":"李四"}]})"));
    EXPECT_EQ(full.group_id, 5);
    // Comes from the field "2" and not from the array, which has three entries.
    EXPECT_EQ(full.group_member_count, 2);
    EXPECT_EQ(full.create_time, 1700000000);
    EXPECT_EQ(full.group_name, "项目组");
    EXPECT_EQ(full.create_user, "12");
    // Fatal, because front() and std::next below need these elements to exist.
    ASSERT_EQ(full.members.size(), 3u);
    const MembersStruct& first = full.members.front();
    // Comparing the eight texts as one list also catches two fields that were swapped.
    EXPECT_EQ(std::vector<std::string>({ first.id, first.id_code, first.name, first.main_phone, first.email,
                                         first.department, first.station, first.wrok_state }),
              std::vector<std::string>({ "12", "E012", "张三", "13800000012", "z@x.cn", "研发部", "工程师", "1" }));
    // A member that is no object reads as eight empty texts; a number is no text.
    const MembersStruct& second = *std::next(full.members.begin());
    EXPECT_TRUE(second.id.empty() && second.id_code.empty() && second.name.empty() && second.main_phone.empty()
                && second.email.empty() && second.department.empty() && second.station.empty()
                && second.wrok_state.empty());
    // The id 12 is a number and text fields take strings, so it reads as empty, yet the name
    // beside it is still read.
    EXPECT_EQ(full.members.back().id, "");
    EXPECT_EQ(full.members.back().name, "李四");
}

// Pins how each command maps a body to the outer code and to the payload's result_code. The
// listing, the quit and the remaining commands differ when something is missing, so code that
// merges their parsing has to keep these differences.
TEST_F(TeamCommandsTest, ResultCodesFollowEachCommandsRules)
{
    constexpr const char* kDataError = "数据错误,请重试";
    constexpr const char* kNullAnswer = "请求失败,服务器异常(null)";
    struct Case {
        const char* operation;
        std::string body;
        int code;
        std::string msg;
        int resultCode;
    };
    std::vector<Case> cases;
    // These seven agree on all but the first body; quit has its own list below because it is
    // stricter about an empty answer.
    for (const char* op : { "list", "add", "update", "del", "creator_quit", "note", "chat" }) {
        // Only the listing keeps its failure code when the server names none;
        // the operations and the sends read it as done.
        const bool listing = op == std::string("list");
        cases.push_back({ op, R"({"code":0,"msg":"ok","zumet":{"desc":"d"}})", 0, "ok", listing ? -1 : 0 });
        // A code that is there but no number is no success anywhere.
        cases.push_back({ op, R"({"code":0,"msg":"ok","zumet":{"result_code":"ok","desc":"d"}})", 0, "ok", -1 });
        // An object without any field passes as outer code 0 with an empty msg, and only
        // result_code -1 shows that nothing was done. A body with no text at all is a data error
        // on both levels.
        cases.push_back({ op, "{}", 0, "", -1 });
        cases.push_back({ op, "", -1, kDataError, -1 });
        // A refusal by the server wins: the payload says result_code 0, but with outer code 3 the
        // result stays -1.
        cases.push_back({ op, R"({"code":3,"msg":"refused","zumet":{"result_code":0}})", 3, "refused", -1 });
    }
    // With some content in the payload but no result_code, quit counts as done, like the
    // operations above.
    cases.push_back({ "quit", R"({"code":0,"msg":"ok","zumet":{"desc":"d"}})", 0, "ok", 0 });
    cases.push_back({ "quit", R"({"code":0,"msg":"ok","zumet":{"result_code":4,"desc":"d"}})", 0, "ok", 4 });
    // Here quit departs from the others: "{}" is already a data error, where the seven report code
    // 0.
    cases.push_back({ "quit", "{}", -1, kDataError, -1 });
    cases.push_back({ "quit", "", -1, kDataError, -1 });
    // A null payload and one without any field are treated alike, with a message of their own. The
    // desc in the first quit case is what keeps that body out of this rule.
    cases.push_back({ "quit", R"({"code":0,"msg":"ok","zumet":null})", -1, kNullAnswer, -1 });
    cases.push_back({ "quit", R"({"code":0,"msg":"ok","zumet":{}})", -1, kNullAnswer, -1 });
    // The listing accepts a null payload as an outer success and shows the failure in result_code.
    cases.push_back({ "list", R"({"code":0,"msg":"ok","zumet":null})", 0, "ok", -1 });
    // A result_code in numeric text is read as its number, so "2" gives 2, unlike "ok", which
    // gives -1.
    cases.push_back({ "del", R"({"code":0,"msg":"ok","zumet":{"result_code":"2","desc":"无权限"}})", 0, "ok", 2 });

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.body);
        const auto a = answerTo(c.operation, c.body);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, c.operation);
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->msg, c.msg);
        // The result_code sits in a different payload field for each group of operations. The last
        // branch serves del, quit and creator_quit; reading the wrong field would compare a
        // default value.
        const int resultCode = a->operation == "list" ? a->list.result_code
            : a->operation == "add" || a->operation == "update" ? a->single.result_code
            : a->operation == "note" || a->operation == "chat" ? a->sent.result_code
                                                                : a->result.result_code;
        EXPECT_EQ(resultCode, c.resultCode);
        // A finished command must have left the manager's list, also after a failed or empty
        // answer; a leftover would show as a count above 0.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
    EXPECT_NE(logText().find("server error....."), std::string::npos);
}

// A null payload counts as done for add and update, with result_code 0 and a default team, while a
// body of "{}" gives them -1. A caller therefore cannot take result_code 0 as proof that a team
// came back.
TEST_F(TeamCommandsTest, CreateWithANullPayloadReportsAnEmptyTeam)
{
    for (const char* op : { "add", "update" }) {
        SCOPED_TRACE(op);
        const auto a = answerTo(op, R"({"code":0,"msg":"ok","zumet":null})");
        ASSERT_TRUE(a);
        EXPECT_EQ(a->code, 0);
        EXPECT_EQ(a->single.result_code, 0);
        EXPECT_EQ(a->single.group.group_id, 0);
        EXPECT_EQ(a->single.group.group_name, "");
        EXPECT_TRUE(a->single.group.members.empty());
    }
}

// Uses one team with its members as an object in three commands, which shows the walk each one
// chooses: list and add find two members, update finds none.
TEST_F(TeamCommandsTest, ListingAndCreateReadTheirTeams)
{
    const std::string team = R"({"group_id":5,"group_member_count":2,"create_time":1700000000,"owner":1,)"
                             R"("group_name":"项目组","create_user":"12","group_member":{"a":{"id":"12"},"b":{"id":"13"}}})";
    const auto list = answerTo("list", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"d","timestamp":99,)"
                                       R"("uid":"12","result":[)" + team + R"(,{"group_id":6}]}})");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->list.result_code, 0);
    EXPECT_EQ(list->list.desc, "d");
    EXPECT_EQ(list->list.timestamp, 99);
    // The uid arrives as the text "12" and is stored as a number.
    EXPECT_EQ(list->list.uid, 12);
    ASSERT_EQ(list->list.groups.size(), 2u);
    EXPECT_EQ(list->list.groups.front().owner, 1);
    EXPECT_EQ(list->list.groups.front().members.size(), 2u);
    // Teams keep the order of the answer, and one with nothing but an id is still listed.
    EXPECT_EQ(list->list.groups.back().group_id, 6);

    // An empty array is a successful listing without teams, unlike a null payload, which leaves
    // result_code at -1.
    const auto none = answerTo("list", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"result":[]}})");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->list.result_code, 0);
    EXPECT_TRUE(none->list.groups.empty());

    const auto added = answerTo("add", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"result":)" + team + "}}");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->single.group.group_name, "项目组");
    EXPECT_EQ(added->single.group.members.size(), 2u);
    // The update reads an object of members as none.
    const auto updated = answerTo("update", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"result":)" + team + "}}");
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->single.group.group_id, 5);
    EXPECT_TRUE(updated->single.group.members.empty());
}

// The steps of answerOf are written out here because the clock has to be moved between the send
// and the answer.
TEST_F(TeamCommandsTest, ASilentServerEndsInATimeoutWithAFailedResult)
{
    const Operation op = operations().at("del");
    // The long delay keeps the server's own answer from arriving before the timeout does.
    server.route("POST", op.path, Response::json("{}").delayedBy(std::chrono::seconds(60)));
    callback.answers.clear();
    op.send(&callback);
    // Waits until the request is at the server, so that the timeout hits a command in flight and
    // not one that has yet to be sent.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", op.path) >= 1; }));
    // Moves the run loop on by the full timeout, so the test does not have to wait that long.
    platform::RunLoop::main().advance(HttpConnection::timeoutSeconds());
    ASSERT_TRUE(test::pumpUntil([&] { return !callback.answers.empty(); }));
    // A timeout has its own outer code, -3, apart from the -1 of an unreadable answer, and the
    // payload still says failed.
    EXPECT_EQ(callback.answers.front().code, -3);
    EXPECT_EQ(callback.answers.front().result.result_code, -1);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

} // namespace
