/*
 * Runs the delete and accept commands against a local test server, then puts all five commands of
 * the family through the same failures. The send lambdas in the case tables start a command, and
 * answerOf() or timedOutAnswerOf() waits for its callback and returns the recorded answer.
 * Requests are compared as the raw target, while answers are compared field by field. The last
 * test relies on a single answer type with one record per command, so it can check that no record
 * was filled, whichever command ran.
 */
#include "tests/logic/shortcutremind/ShortcutRemindTestSupport.h"

#include <string>

namespace remindtest {
namespace {

using testserver::Response;

class ShortcutDeleteAcceptTest : public ShortcutCommandTest {};

TEST_F(ShortcutDeleteAcceptTest, DeleteAndAcceptanceSendTheirParametersInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* path;
        std::string query; // as it arrives, undecoded
    };
    const std::string device = getDeviceUID();
    const std::string token = kToken;
    // The two commands differ in order: delete puts the token before the id, accept puts the id
    // before the token. An id of "4&x=1" must arrive as "4%26x%3D1", or the server would see an
    // extra parameter x. The accept value is sent unchanged, even 5, and an empty id keeps its
    // name in the query.
    const Case cases[] = {
        { "delete", [&] { remove("41"); }, kDeletePath, "imei=" + device + "&token=" + token + "&shortcut_id=41" },
        { "delete, id with separators", [&] { remove("4&x=1"); }, kDeletePath,
          "imei=" + device + "&token=" + token + "&shortcut_id=4%26x%3D1" },
        { "accept", [&] { accept("41", 1); }, kAcceptPath,
          "imei=" + device + "&shortcut_id=41&token=" + token + "&accept=1" },
        { "refuse", [&] { accept("41", 0); }, kAcceptPath,
          "imei=" + device + "&shortcut_id=41&token=" + token + "&accept=0" },
        { "any other value", [&] { accept("", 5); }, kAcceptPath,
          "imei=" + device + "&shortcut_id=&token=" + token + "&accept=5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(answerOf(c.send));
        const auto request = server.lastRequestTo(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // Compares the undecoded target, so both the order and the encoding of the parameters
        // count.
        EXPECT_EQ(request->target, std::string(c.path) + "?" + c.query);
        EXPECT_TRUE(request->body.empty());
    }
    const std::string log = logText();
    // The trailing line break pins the end of the address, so nothing may follow the last
    // parameter in the log.
    EXPECT_NE(log.find("shortcut/del.json?imei=" + device + "&token=***&shortcut_id=41\r\n"), std::string::npos);
    EXPECT_NE(log.find("shortcut/confirm_accept.json?imei=" + device + "&shortcut_id=41&token=***&accept=1\r\n"),
              std::string::npos);
    EXPECT_EQ(log.find(kToken), std::string::npos);
}

TEST_F(ShortcutDeleteAcceptTest, TheDeletedIdComesOnlyFromTheRootResult)
{
    struct Case {
        const char* name;
        const char* body;
        int resultCode;
        std::string desc;
        std::string id;
    };
    // The id is taken from the "result" beside "zumet", not from one inside it, and just when
    // "zumet" is present too. An id given as the number 7 is not converted and leaves the field
    // empty. An empty "zumet" leaves the result code at -1 but does not make the command fail.
    const Case cases[] = {
        { "root result", R"({"code":0,"zumet":{"result_code":0,"desc":"已删除"},"result":{"shortcut_id":"7"}})", 0,
          "已删除", "7" },
        { "result inside zumet", R"({"code":0,"zumet":{"result_code":0,"desc":"ok","result":{"shortcut_id":"7"}}})", 0,
          "ok", "" },
        { "root result without zumet", R"({"code":0,"result":{"shortcut_id":"7"}})", -1, "", "" },
        { "result not an object", R"({"code":0,"zumet":{"result_code":"1"},"result":"7"})", 1, "", "" },
        { "id as a number", R"({"code":0,"zumet":{},"result":{"shortcut_id":7}})", -1, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kDeletePath, Response::json(c.body));
        const auto a = answerOf([&] { remove("7"); });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, "delete");
        EXPECT_EQ(a->code, 0);
        EXPECT_EQ(a->deleted.result_code, c.resultCode);
        EXPECT_EQ(a->deleted.desc, c.desc);
        EXPECT_EQ(a->deleted.shortcut_id, c.id);
    }
}

TEST_F(ShortcutDeleteAcceptTest, AnAcceptanceAnswerGivesItsResultCodeAndDescription)
{
    server.route("GET", kAcceptPath,
                 Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":2,"desc":"登录已过期","result":{}}})"));
    const auto a = answerOf([&] { accept("41", 1); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->operation, "accept");
    EXPECT_EQ(a->code, 0);
    EXPECT_EQ(a->msg, "ok");
    EXPECT_EQ(a->accepted.result_code, 2); // passed on, not acted upon
    EXPECT_EQ(a->accepted.desc, "登录已过期");
}

// The failure rows hold for every command of the family.
TEST_F(ShortcutDeleteAcceptTest, FailuresReachEveryCommandsCallbackOnceWithAnEmptyRecord)
{
    // Together with the failure table below this gives 5 x 4 = 20 runs.
    struct Command {
        const char* operation;
        const char* method;
        const char* path;
        std::function<void()> send;
    };
    const Command commands[] = {
        { "add", "POST", kAddPath, [&] { add(); } },
        { "read", "GET", kReadPath, [&] { read("1"); } },
        { "restore", "GET", kRestorePath, [&] { restore(0, 20); } },
        { "delete", "GET", kDeletePath, [&] { remove("1"); } },
        { "accept", "GET", kAcceptPath, [&] { accept("1", 1); } },
    };
    struct Failure {
        const char* name;
        // Without a response the route is left alone and timedOutAnswerOf() is used in place of
        // answerOf().
        std::optional<Response> response; // none: never answered
        int code;
        std::string msg;
    };
    // Holds the data of all five commands at once: a shortcut, a page of shortcuts and a root
    // result. Whichever command gets it with code 3, a wrongly read payload would fill some field
    // and be noticed.
    const char* payload = R"("zumet":{"result_code":4,"desc":"d","mess":"m","result":{"shortcut":{"shortcut_id":"1"},
        "shortcuts":{"count":1,"shortcut":[{}]}}},"result":{"shortcut_id":"1"})";
    const Failure failures[] = {
        { "not JSON", Response::text("<p>unreadable-42</p>"), -1, "数据错误,请重试" },
        { "JSON but no object", Response::json("[1]"), -1, "数据错误,请重试" },
        { "code 3 with a payload", Response::json(std::string(R"({"code":3,"msg":"失败",)") + payload + "}"), 3,
          "失败" },
        { "time-out", std::nullopt, -3, "服务器响应超时" },
    };
    for (const Command& command : commands) {
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(command.operation) + ": " + f.name);
            if (f.response)
                server.route(command.method, command.path, *f.response);
            const auto a = f.response ? answerOf(command.send) : timedOutAnswerOf(command.send);
            ASSERT_TRUE(a);
            EXPECT_EQ(a->operation, command.operation);
            EXPECT_EQ(a->code, f.code);
            EXPECT_EQ(a->msg, f.msg);
            // Fresh records: none reads as a success.
            for (const int resultCode : { a->added.result_code, a->read.result_code, a->restored.result_code,
                                          a->deleted.result_code, a->accepted.result_code })
                EXPECT_EQ(resultCode, -1);
            // The records of the other commands are checked as well, since one answer carries them
            // all.
            EXPECT_TRUE(a->added.shortcut_id.empty() && a->read.shortcut_id.empty() && a->deleted.shortcut_id.empty());
            EXPECT_TRUE(a->restored.shortcuts.empty());
            EXPECT_EQ(a->restored.count, 0);
            // Waits 0.05 s without a condition to let a second callback show itself.
            test::pumpUntil([] { return false; }, 0.05);
            EXPECT_EQ(callback.answers.size(), 1u);
            EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
        }
    }
    // No line of its own for an unreadable answer (the restore's body line
    // is its one mention).
    const std::string log = logText();
    // The unreadable body goes to five commands, but the restore is the one that logs its answer's
    // body, so the text must appear once and not five times.
    std::size_t mentions = 0;
    for (std::size_t at = log.find("unreadable-42"); at != std::string::npos; at = log.find("unreadable-42", at + 1))
        ++mentions;
    EXPECT_EQ(mentions, 1u);
    EXPECT_EQ(log.find("[ERROR:]"), std::string::npos);
}

} // namespace
} // namespace remindtest
