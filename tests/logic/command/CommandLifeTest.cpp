// The life of a command from the module operation to its deletion, against
// the loopback server: every outcome reaches the callback once, later, and
// the command is gone afterwards.

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace commandtest;
using platform::RunLoop;
using testserver::Response;

class CommandLifeTest : public CommandTest {};

// Each row runs once per request shape, because `TestCommand` handles a form reply directly but
// passes a map reply through `HttpClient::onHttpResponse` first. Both paths must end with the same
// code, message and clean-up.
TEST_F(CommandLifeTest, EveryOutcomeReachesTheCallbackOnceAndDeletesTheCommand)
{
    struct Case {
        const char* name;
        std::optional<Response> answer; // none: the address itself fails
        std::string address;            // empty: the server's
        // Passed to `RunLoop::advance` once the request is on its way, so the silent server's
        // timeout comes without real waiting; 0 skips the call.
        double advance;
        int code;
        std::string message;
    };
    // -1 stands for a reply that arrived but holds no JSON object. In the 404 row the body says
    // code 0, yet the HTTP status wins and gives -2. A server that accepts and stays silent gives
    // -3, while a refused or unusable address gives -4.
    const Case cases[] = {
        { "JSON", Response::json(R"({"code":0,"msg":"好","zumet":{"x":1}})"), "", 0, 0, "好" },
        { "server error code", Response::json(R"({"code":2,"msg":"expired"})"), "", 0, 2, "expired" },
        { "gzip", Response::gzipped(R"({"code":0,"msg":"packed"})"), "", 0, 0, "packed" },
        { "not JSON", Response::text("<html>oops</html>"), "", 0, -1, "数据错误,请重试" },
        { "JSON but no object", Response::json("[1,2]"), "", 0, -1, "数据错误,请重试" },
        { "404", Response::json(R"({"code":0})", 404), "", 0, -2, "服务器请求失败" },
        { "silent", std::nullopt, addressOn(silent.local_endpoint().port()), 20, -3, "服务器响应超时" },
        { "refused", std::nullopt, addressOn(refusedPort()), 0, -4, "服务器响应超时" },
        { "no URL", std::nullopt, "no address at all/", 0, -4, "服务器响应超时" },
        { "corrupt gzip", Response::corruptGzip(), "", 0, -6, "解压gzip数据失败；失败错误码 = 61" },
    };
    for (auto shape : { TestRequest::Shape::Form, TestRequest::Shape::Map }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shape == TestRequest::Shape::Form ? " (form)" : " (map)"));
            // The checks below expect exactly one answer and one destruction, so both counts start
            // afresh for each row.
            callback = TestCallback {};
            TestCommand::destroyed = 0;
            useAddress(c.address.empty() ? server.baseUrl() : c.address);
            if (c.answer)
                server.script("POST", "/cmd/test.json", { *c.answer });

            // The command deletes itself after answering, so this pointer serves as a key for
            // lookup and comparison and must not be dereferenced later.
            const ICommand* key = sendTestRequest(&callback, { .shape = shape, .path = "cmd/test.json",
                                                               .parameters = { { "x", "1" } } });
            EXPECT_TRUE(callback.answers.empty()); // never inside the module operation
            EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(key));
            // Has to follow the send, since the timeout to be triggered belongs to the request
            // just started.
            if (c.advance > 0)
                RunLoop::main().advance(c.advance);
            ASSERT_TRUE(waitForAnswers(1));
            // Moves the loop another 60 on, so that a timeout left running after the answer would
            // fire now and show up as a second answer.
            drain();

            ASSERT_EQ(callback.answers.size(), 1u);
            EXPECT_EQ(callback.answers[0].code, c.code);
            EXPECT_EQ(callback.answers[0].message, c.message);
            EXPECT_EQ(callback.commands[0], key);
            EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
            EXPECT_EQ(TestCommand::destroyed, 1);
        }
    }
}

TEST_F(CommandLifeTest, FormCommandSendsItsBodyWithTheFormContentType)
{
    server.route("POST", "/account/x.json", Response::json(R"({"code":0,"msg":"ok"})"));
    sendTestRequest(&callback, { .path = "account/x.json", .parameters = { { "imei", "D-1" }, { "x", "1" } } });
    ASSERT_TRUE(waitForAnswers(1));
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    // Each pair ends with its own ampersand, the last one included.
    EXPECT_EQ(request->body, "imei=D-1&x=1&");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(callback.answers[0].code, 0);
}

TEST_F(CommandLifeTest, ParameterMapTravelsByMethod)
{
    struct Case {
        HttpClient::HttpMethodType method;
        const char* methodText;
        const char* path;
        const char* target;
        const char* body;
    };
    // GET puts the parameters in the query, adding a question mark only if the path lacks one;
    // POST puts them in the body. With PUT and DELETE they appear in neither. The request lists
    // `b` before `a`, but they go out ordered by key.
    const Case cases[] = {
        { HttpClient::GET, "GET", "org/list.json", "/org/list.json?a=1&b=2&", "" },
        { HttpClient::GET, "GET", "org/list.json?", "/org/list.json?a=1&b=2&", "" },
        { HttpClient::POST, "POST", "org/list.json", "/org/list.json", "a=1&b=2&" },
        { HttpClient::PUT, "PUT", "org/list.json", "/org/list.json", "" },
        { HttpClient::DELETE, "DELETE", "org/list.json", "/org/list.json", "" },
    };
    server.route("*", "/org/list.json", Response::json(R"({"code":0})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.methodText) + " " + c.path);
        callback = TestCallback {};
        sendTestRequest(&callback, { .shape = TestRequest::Shape::Map, .path = c.path, .method = c.method,
                                     .parameters = { { "b", "2" }, { "a", "1" } } });
        ASSERT_TRUE(waitForAnswers(1));
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, c.methodText);
        EXPECT_EQ(request->target, c.target);
        EXPECT_EQ(request->body, c.body);
        EXPECT_EQ(callback.answers[0].code, 0);
    }
}

TEST_F(CommandLifeTest, SpecialCharactersReachTheServersFormDecoderUnchanged)
{
    // Contains the separators of form text, a plus, a bare percent sign, spaces and multi-byte
    // characters. Without escaping, the first ampersand would cut the value down to "a".
    const std::string value = "a&b=c+d%e 100% 中文=&";
    server.route("*", "/echo.json", Response::json(R"({"code":0})"));
    // The envelope case encrypts its parameters, so the key of this very server has to be stored
    // before sending for the server to read `v` back.
    platform::UserDefaults::standard().setObjectForKey(server.publicKeyBase64(), "rsakey");
    struct Case {
        const char* name;
        TestRequest request;
    };
    const Case cases[] = {
        { "form", { .path = "echo.json", .parameters = { { "v", value } } } },
        { "map POST", { .shape = TestRequest::Shape::Map, .path = "echo.json", .parameters = { { "v", value } } } },
        { "map GET",
          { .shape = TestRequest::Shape::Map, .path = "echo.json", .method = HttpClient::GET,
            .parameters = { { "v", value } } } },
        { "envelope",
          { .shape = TestRequest::Shape::Map, .path = "echo.json", .parameters = { { "v", value } },
            .encrypt = true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callback = TestCallback {};
        sendTestRequest(&callback, c.request);
        ASSERT_TRUE(waitForAnswers(1));
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        // A GET carries the value in its query, the other cases in the body; either way the
        // server's decoded value is compared, not the escaped text.
        const auto received = c.request.method == HttpClient::GET ? request->queryValue("v") : request->formValue("v");
        EXPECT_EQ(received, value);
    }
}

TEST_F(CommandLifeTest, DeletingACommandInFlightSilencesIt)
{
    HeldAnswer late(Response::json(R"({"code":0})"));
    server.route("POST", "/cmd/late.json", late.handler());
    ICommand* command = sendTestRequest(&callback, { .path = "cmd/late.json" });
    // Waits until the server has the request; deleting earlier could cancel it before it was ever
    // in flight.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", "/cmd/late.json") == 1; }));
    ManagerModule::sharedManagerModule()->deleteCommand(command);
    // Checked before the release: deletion destroys the command at once instead of waiting for the
    // outstanding answer.
    EXPECT_EQ(TestCommand::destroyed, 1);
    late.release();

    // A second request on the same path, answered promptly because the handler stays open after
    // the release. Its round trip gives the first answer time to arrive, and `callback` is still
    // alive to record it if it were wrongly delivered.
    TestCallback other;
    sendTestRequest(&other, { .path = "cmd/late.json" });
    ASSERT_TRUE(test::pumpUntil([&] { return !other.answers.empty(); }));
    drain();
    EXPECT_TRUE(callback.answers.empty());
    EXPECT_EQ(TestCommand::destroyed, 2);
}

TEST_F(CommandLifeTest, ResettingTheManagerDropsCommandsInFlight)
{
    HeldAnswer late(Response::json(R"({"code":0})"));
    server.route("POST", "/cmd/late.json", late.handler());
    {
        // The command keeps only a raw pointer to its callback. The reset therefore has to destroy
        // the command inside this block, before the callback is freed at its end.
        auto gone = std::make_unique<TestCallback>();
        sendTestRequest(gone.get(), { .path = "cmd/late.json" });
        ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", "/cmd/late.json") == 1; }));
        ManagerModule::resetForTesting();
        EXPECT_EQ(TestCommand::destroyed, 1);
    }
    // The answer now finds no command, and no callback object that is gone.
    late.release();
    TestCallback other;
    sendTestRequest(&other, { .path = "cmd/late.json" });
    ASSERT_TRUE(test::pumpUntil([&] { return !other.answers.empty(); }));
    drain();
    EXPECT_EQ(other.answers.size(), 1u);
    // One destruction comes from the reset and one from the second command, which shows that the
    // manager accepts and finishes new commands after being reset.
    EXPECT_EQ(TestCommand::destroyed, 2);
}

} // namespace
