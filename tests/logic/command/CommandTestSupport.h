#pragma once
// Shared pieces of the command-path tests: a command of the usual shape
// (form text or parameter map) with a recording callback, a fixture that
// points the API address at a loopback server, and addresses that refuse or
// never answer.

#include "logic/command/AbstractLogic.h"
#include "logic/command/HttpClient.h"
#include "logic/command/HttpConnection.h"
#include "logic/command/ICommand.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/MessageCacheCenter.h"
#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace commandtest {

struct TestRequest {
    enum class Shape { Form, Map };
    Shape shape { Shape::Form };
    std::string path {}; // after the API base address
    HttpClient::HttpMethodType method { HttpClient::POST };
    HttpClient::Parameters parameters {};
    bool encrypt { false };
    bool cache { false };
    bool cacheEveryAnswer { false }; // offer every answer to the cache, not only successes
};

struct TestAnswer {
    int code { 0 };
    std::string message;
    Json::Value root;
    bool fromNetwork { true };
};

class TestCallback {
public:
    void testCallback(const TestAnswer& answer, ICommand* command)
    {
        answers.push_back(answer);
        commands.push_back(command);
    }

    std::vector<TestAnswer> answers;
    std::vector<ICommand*> commands;
};

// A command as the services write them: the answer handler parses, calls
// back once and deletes the command as its last step.
class TestCommand : public ICommand, public HttpClient {
public:
    static inline int destroyed = 0;

    ~TestCommand() override { ++destroyed; }

    void excuteCommand(void* callback, const void* request, void*) override
    {
        m_callback = static_cast<TestCallback*>(callback);
        const auto& r = *static_cast<const TestRequest*>(request);
        m_shape = r.shape;
        m_cacheEveryAnswer = r.cacheEveryAnswer;
        HttpHeaders headers = formHeaders();
        const std::string url = getAddress() + r.path;
        logRequestUrl(url);
        if (r.shape == TestRequest::Shape::Form) {
            const std::string body = formText(r.parameters);
            httpRequest(url, r.method, headers, body.data(), body.size(), nullptr);
            return;
        }
        setEncrypt(r.encrypt);
        setUseMsgCache(r.cache);
        configMsgCache(3600, 3600);
        httpRequestEx(url, r.method, headers, r.parameters, nullptr);
    }

    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override
    {
        if (m_shape == TestRequest::Shape::Map)
            return HttpClient::onHttpResponse(headers, body, length);
        handle(body, length);
    }

    void onResponse(const HttpHeaders&, const char* body, std::size_t length) override { handle(body, length); }

private:
    void handle(const char* body, std::size_t length)
    {
        TestAnswer answer { -1, kDataErrorMessage, {}, isFromNetwork() };
        if (parseResponse(body, length, answer.root)) {
            getErrorInfo(answer.root, answer.code, answer.message);
            if (answer.code == 0 || m_cacheEveryAnswer)
                addMsgCache();
        }
        m_callback->testCallback(answer, this);
        ManagerModule::sharedManagerModule()->deleteCommand(this);
    }

    TestCallback* m_callback { nullptr };
    TestRequest::Shape m_shape { TestRequest::Shape::Form };
    bool m_cacheEveryAnswer { false };
};

// The module operation of the test command.
inline ICommand* sendTestRequest(TestCallback* callback, const TestRequest& request)
{
    return AbstractLogic<TestCommand>::executeLogic(callback, &request, nullptr);
}

// A port on which nothing listens.
inline std::uint16_t refusedPort()
{
    asio::io_context context;
    asio::ip::tcp::acceptor probe(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

inline std::string addressOn(std::uint16_t port)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

class CommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        TestCommand::destroyed = 0;
        useAddress(server.baseUrl());
    }

    void TearDown() override
    {
        ManagerModule::resetForTesting();
        MCC_close();
        HttpConnection::setTimeoutForTesting(0);
    }

    static void useAddress(const std::string& address)
    {
        platform::UserDefaults::standard().setObjectForKey(address, "kAddress");
    }

    // Runs the loop until the callback has `count` answers.
    bool waitForAnswers(std::size_t count)
    {
        return test::pumpUntil([&] { return callback.answers.size() >= count; });
    }

    // Lets late events (timers included) happen: nothing may arrive any more.
    static void drain()
    {
        platform::RunLoop::main().poll();
        platform::RunLoop::main().advance(60);
        test::pumpUntil([] { return false; }, 0.05);
    }

    testserver::HttpServer server;
    TestCallback callback;
    // Accepted by the kernel, never answered.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
};

} // namespace commandtest

namespace commandtest {

// A route handler that holds its answer until release() (or a few seconds
// passed), so a test can act while the request is known to be in flight.
class HeldAnswer {
public:
    explicit HeldAnswer(testserver::Response answer)
        : m_state(std::make_shared<State>(std::move(answer)))
    {
    }
    ~HeldAnswer() { release(); }
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    // Shares the state, so a late request never sees it gone.
    testserver::HttpServer::Handler handler() const
    {
        return [state = m_state](const testserver::Request&) {
            std::unique_lock lock(state->mutex);
            state->released.wait_for(lock, std::chrono::seconds(5), [&] { return state->open; });
            return state->answer;
        };
    }
    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->open = true;
        m_state->released.notify_all();
    }

private:
    struct State {
        explicit State(testserver::Response a) : answer(std::move(a)) {}
        testserver::Response answer;
        std::mutex mutex;
        std::condition_variable released;
        bool open { false };
    };
    std::shared_ptr<State> m_state;
};

} // namespace commandtest
