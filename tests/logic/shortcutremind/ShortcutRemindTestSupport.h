/*
 * A test hands a sending function to answerOf, which empties the log, sends, and pumps the main
 * run loop until the callback has stored an answer. Each callback method first completes its log
 * entry and then runs the test's hook, if one is set. The API address and the token are stored
 * process-wide, so SetUp writes them before a test sends anything. TearDown resets the manager
 * while the callback and the server still exist.
 */
#pragma once
// What the quick-reminder command tests share: a callback that keeps a copy
// of every answer (with how many commands were listed at that moment) and a
// fixture that points the API address at a loopback server with a stored
// token and answers every route with a success.

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/logic/command/CommandTestSupport.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace remindtest {

constexpr const char* kAddPath = "/shortcut/add.json";
constexpr const char* kReadPath = "/shortcut/read.json";
constexpr const char* kRestorePath = "/shortcut/restore.json";
constexpr const char* kDeletePath = "/shortcut/del.json";
constexpr const char* kAcceptPath = "/shortcut/confirm_accept.json";

// One type serves all the callbacks. Only the response member that belongs to the operation is
// filled; the others keep their defaults, and a "set" answer fills none of them.
struct Answer {
    std::string operation; // "add", "delete", "read", "set", "accept", "restore"
    int code { 0 };
    std::string msg;
    IShortcutRemindCallback::ShortcutAddResponseStruct added;
    IShortcutRemindCallback::ShortcutDeleteResponseStruct deleted;
    IShortcutRemindCallback::ShortcutReadResponseStruct read;
    IShortcutRemindCallback::ConfirmAcceptResponseStruct accepted;
    IShortcutRemindCallback::ShortcutRestoreResponseStruct restored;
    std::size_t liveCommands { 0 };
};

class RecordingCallback : public IShortcutRemindCallback, public commandtest::AnswerLog<Answer> {
public:
    void shortcutAddCallback(const int& code, const std::string& msg, const ShortcutAddResponseStruct& r) override
    {
        // The entry is already in the log when record() returns it, and the assignment completes
        // it. This comes before finish(), so a hook that looks at the log or sends another request
        // finds the whole answer.
        record("add", code, msg).added = r;
        finish();
    }
    void shortcutDeleteCallback(const int& code, const std::string& msg,
                                const ShortcutDeleteResponseStruct& r) override
    {
        record("delete", code, msg).deleted = r;
        finish();
    }
    void shortcutReadCallback(const int& code, const std::string& msg, const ShortcutReadResponseStruct& r) override
    {
        record("read", code, msg).read = r;
        finish();
    }
    void shortcutSetCallback(const int& code, const std::string& msg, const ShortcutSetResponseStruct&) override
    {
        // Only the code and the message are kept, since Answer has no member for this response.
        record("set", code, msg);
        finish();
    }
    void confirmAcceptCallback(const int& code, const std::string& msg, const ConfirmAcceptResponseStruct& r) override
    {
        record("accept", code, msg).accepted = r;
        finish();
    }
    void shortcutRestoreCallback(const int& code, const std::string& msg,
                                 const ShortcutRestoreResponseStruct& r) override
    {
        record("restore", code, msg).restored = r;
        finish();
    }

    // Runs inside the next callback, once.
    std::function<void()> onNextAnswer;

private:
    void finish()
    {
        // The hook is emptied before it is called. A hook may therefore set a new one for the
        // following answer, and a request it sends does not run it again.
        if (onNextAnswer)
            std::exchange(onNextAnswer, nullptr)();
    }
};

class ShortcutCommandTest : public testing::Test {
protected:
    static constexpr const char* kToken = "Remind-Token_2718";

    void SetUp() override
    {
        useAddress(server.baseUrl());
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its token.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        // One body serves all five routes: it carries the success codes but no reminder data. A
        // test that needs data sets its own route over it.
        const auto ok = testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"ok"}})");
        server.route("POST", kAddPath, ok);
        server.route("GET", kReadPath, ok);
        server.route("GET", kRestorePath, ok);
        server.route("GET", kDeletePath, ok);
        server.route("GET", kAcceptPath, ok);
    }

    // GoogleTest calls this before it destroys the fixture's members, so the manager is reset
    // while the callback that commands were given still exists.
    void TearDown() override { ManagerModule::resetForTesting(); }

    // Looked up on every call and not stored, so that no reference is carried over a reset of the
    // manager.
    static IShortcutRemind& module() { return *ManagerModule::sharedManagerModule()->getIShortcutRemindInstance(); }

    ICommand* add(const IShortcutRemind::ShortcutAddRequestStruct& r = {}) { return module().shortcutAdd(&callback, r); }
    ICommand* read(const std::string& id) { return module().shortcutRead(&callback, { id }); }
    ICommand* remove(const std::string& id) { return module().shortcutDelete(&callback, { id }); }
    ICommand* accept(const std::string& id, int accept) { return module().confirmAccept(&callback, { id, accept }); }
    ICommand* restore(int sinceId, int count) { return module().shortcutRestore(&callback, { sinceId, count }); }

    // The one answer of a one-request step; clears the answers first.
    // `advance` seconds of the virtual clock pass after sending.
    std::optional<Answer> answerOf(const std::function<void()>& send, double advance = 0)
    {
        // Makes front() below the answer to this step and not to an earlier one.
        callback.answers.clear();
        send();
        // The clock moves only after sending, because a time-out must already be running for the
        // advance to reach it.
        if (advance > 0)
            platform::RunLoop::main().advance(advance);
        // An empty result means that no answer came before pumping gave up, so callers must test
        // it before reading.
        if (!test::pumpUntil([&] { return !callback.answers.empty(); }))
            return std::nullopt;
        // Reports a second answer that came in the same pumping. The failure is not fatal, and the
        // first answer is still returned.
        EXPECT_EQ(callback.answers.size(), 1u);
        return callback.answers.front();
    }

    // The one answer of a request that no server ever answers: the
    // transport's time-out, 20 s on the virtual clock.
    std::optional<Answer> timedOutAnswerOf(const std::function<void()>& send)
    {
        // The acceptor was bound to port 0, which lets the kernel pick a free port, so the number
        // has to be read back here.
        useAddress(commandtest::addressOn(silent.local_endpoint().port()));
        auto answer = answerOf(send, 20);
        // Put back even when no answer came, so that later steps of the same test reach the real
        // test server again.
        useAddress(server.baseUrl());
        return answer;
    }

    static void useAddress(const std::string& address)
    {
        platform::UserDefaults::standard().setObjectForKey(address, "kAddress");
    }

    static std::string logText() { return test::logFileText(getDocumentDir()); }

    testserver::HttpServer server;
    RecordingCallback callback;
    // Accepted by the kernel, never answered.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
};

} // namespace remindtest
