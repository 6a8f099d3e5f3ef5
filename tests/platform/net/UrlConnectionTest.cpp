/*
 * Drives UrlConnection against servers on the loopback address and checks which delegate callbacks
 * arrive, in what order and with what content. A test sets up a route, canned bytes or a bare
 * listener, starts a connection with a recorder as its delegate and pumps the main run loop until
 * the recorder's last call is a finish or a fail. The recorded calls, folded into a string, are
 * then compared. Long timeouts are reached by advancing the run loop's clock. A test that reuses
 * the fixture's recorder assigns a fresh one before each start, or the old ending would satisfy
 * the next wait.
 */
#include "platform/net/UrlConnection.h"

#include "platform/core/RunLoop.h"
#include "tests/server/Codec.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Data;
using platform::RunLoop;
using platform::UrlConnection;
using platform::UrlError;
using platform::UrlRequest;
using platform::UrlResponse;
using testserver::Response;

// Copies by iterator range, so zero bytes inside the text are kept; the payload of the echo test
// starts with one.
Data dataOf(std::string_view text)
{
    return Data(text.begin(), text.end());
}

std::string text(const Data& data)
{
    return std::string(data.begin(), data.end());
}

// Records every callback, in order, and whether it came on the main thread.
class ConnectionRecorder : public platform::UrlConnectionDelegate {
public:
    void connectionDidReceiveResponse(UrlConnection& connection, const UrlResponse& value) override
    {
        note("response");
        response = value;
        // The hook comes last because it may delete the connection; after it returns, the
        // reference must not be used again.
        if (onResponse)
            onResponse(connection);
    }
    void connectionDidReceiveData(UrlConnection& connection, const Data& chunk) override
    {
        note("data");
        body += text(chunk);
        if (onData)
            onData(connection);
    }
    void connectionDidFinishLoading(UrlConnection& connection) override
    {
        note("finish");
        if (onFinish)
            onFinish(connection);
    }
    void connectionDidFailWithError(UrlConnection&, const UrlError& value) override
    {
        note("fail");
        error = value;
    }

    // Looks at the last call alone: should anything else arrive after a finish, this turns false
    // again and the wait goes on. The check for an empty list is needed because back() on an empty
    // vector is undefined.
    bool ended() const { return !calls.empty() && (calls.back() == "finish" || calls.back() == "fail"); }
    // "response,data,finish" with repeated data collapsed.
    std::string sequence() const
    {
        std::string result;
        for (const auto& call : calls) {
            // Chunk counts depend on timing and must not matter: response, data, data, finish
            // gives "response,data,finish". Data that came after the finish would still show, as
            // "finish,data".
            if (call == "data" && result.ends_with("data"))
                continue;
            result += (result.empty() ? "" : ",") + call;
        }
        return result;
    }

    std::vector<std::string> calls;
    std::optional<UrlResponse> response;
    std::string body;
    std::optional<UrlError> error;
    bool allOnMainThread { true };
    std::function<void(UrlConnection&)> onResponse, onData, onFinish;

private:
    void note(const char* call)
    {
        calls.emplace_back(call);
        allOnMainThread = allOnMainThread && RunLoop::isMainThread();
    }
};

// Answers the first request of one connection with bytes given verbatim. Its
// handlers run on the main loop.
class CannedServer {
public:
    // Port 0 lets the system pick a free port, which url() reads back. The handlers capture this
    // object, so it must stay in place until the destructor has run them out.
    explicit CannedServer(std::string reply)
        : m_acceptor(RunLoop::main().context(), asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
        , m_reply(std::move(reply))
    {
        m_acceptor.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
            if (error)
                return;
            m_socket.emplace(std::move(socket));
            // Neither buffer is copied: the read fills m_request and the write reads m_reply in
            // place, so both have to be members. The blank line ends the request head, so a
            // request body would not be waited for.
            asio::async_read_until(*m_socket, asio::dynamic_buffer(m_request), "\r\n\r\n",
                                   [this](asio::error_code error, std::size_t) {
                                       if (!error)
                                           asio::async_write(*m_socket, asio::buffer(m_reply),
                                                             [](asio::error_code, std::size_t) {});
                                   });
        });
    }
    ~CannedServer()
    {
        // Let the aborted handlers run while they can still see this object.
        m_acceptor.close();
        if (m_socket)
            m_socket->close();
        RunLoop::main().poll();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + "/"; }

private:
    asio::ip::tcp::acceptor m_acceptor;
    std::optional<asio::ip::tcp::socket> m_socket;
    std::string m_request;
    std::string m_reply;
};

// Shares one server and one recorder per test. A connection holds the recorder's address, and the
// tests keep connections as locals, so these are gone before the fixture's members are destroyed.
class UrlConnectionTest : public testing::Test {
protected:
    // The default is process-wide. Left shortened, it would break later tests that count on the
    // twenty seconds; zero removes the override.
    void TearDown() override { UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds(0)); }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server.port()) + path; }

    std::unique_ptr<UrlConnection> start(UrlRequest request)
    {
        auto connection = std::make_unique<UrlConnection>(std::move(request), &recorder);
        connection->start();
        return connection;
    }

    // Gives false if the end did not come in time. Tests assert on it, since reading the response
    // or error afterwards relies on the callback having happened.
    bool runToEnd() { return test::pumpUntil([&] { return recorder.ended(); }); }

    testserver::HttpServer server;
    ConnectionRecorder recorder;
};

TEST_F(UrlConnectionTest, GetDeliversResponseDataAndFinishOnTheMainThread)
{
    server.route("GET", "/hello", Response::text("hello, world").withHeader("X-Reply", "yes"));
    auto connection = start({ .url = url("/hello?a=1"), .headers = { { "X-Ask", "please" } } });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "response,data,finish");
    EXPECT_TRUE(recorder.allOnMainThread);
    EXPECT_EQ(recorder.response->statusCode, 200);
    // The name is looked up in another case than the server sent it. A missing header gives null,
    // so this must stop the test before the dereference.
    ASSERT_NE(recorder.response->header("x-reply"), nullptr);
    EXPECT_EQ(*recorder.response->header("x-reply"), "yes");
    EXPECT_EQ(recorder.body, "hello, world");
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->target, "/hello?a=1");
    EXPECT_EQ(request->header("X-Ask"), "please");
}

// Connections stay open between exchanges, also after a burst; one the
// server closes is replaced, even when the new socket gets the old number.
TEST_F(UrlConnectionTest, BurstsReuseKeptConnectionsAndClosedOnesAreReplaced)
{
    server.route("GET", "/kept", Response::text("kept"));
    server.route("GET", "/closing", Response::text("closing").withHeader("Connection", "close"));
    constexpr int kBurst = 12;
    // Starts all twelve before pumping, so that they are in flight together, and returns when each
    // has ended.
    auto burst = [&](const std::string& path) {
        // Sized at once: the connections keep pointers to the elements, which a growing vector
        // would move.
        std::vector<ConnectionRecorder> recorders(kBurst);
        std::vector<std::unique_ptr<UrlConnection>> connections;
        for (ConnectionRecorder& each : recorders) {
            connections.push_back(std::make_unique<UrlConnection>(UrlRequest { .url = url(path) }, &each));
            connections.back()->start();
        }
        EXPECT_TRUE(test::pumpUntil([&] {
            return std::all_of(recorders.begin(), recorders.end(), [](const auto& each) { return each.ended(); });
        }));
        for (const ConnectionRecorder& each : recorders)
            EXPECT_EQ(each.sequence() + ":" + each.body, "response,data,finish:" + path.substr(1)) << path;
    };

    burst("/kept");
    const int opened = server.connectionCount();
    // At most, not exactly: a connection that is done early may serve another request of the same
    // burst.
    EXPECT_LE(opened, kBurst);
    burst("/kept");
    EXPECT_EQ(server.connectionCount(), opened);

    for (int round = 0; round < 3; ++round) {
        burst("/closing");
        burst("/kept");
    }
    // Two bursts before the loop and three in it: 5 * 12 = 60 requests, against 3 * 12 = 36 on the
    // closing route.
    EXPECT_EQ(server.hits("GET", "/kept"), 5 * kBurst);
    EXPECT_EQ(server.hits("GET", "/closing"), 3 * kBurst);
}

TEST_F(UrlConnectionTest, PostSendsTheBodyAtOnceAndGetsItBackByteExact)
{
    // Large enough that curl would otherwise wait for "100 Continue".
    std::string payload(300 * 1024, '\0');
    // Seven and 256 share no factor, so each run of 256 bytes holds every byte value once, zero
    // included. A body cut at a zero byte or shifted by less than 256 would not compare equal.
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 % 256);
    server.route("POST", "/echo", [](const testserver::Request& request) { return Response::text(request.body); });

    auto connection = start({ .url = url("/echo"), .method = "POST",
                              .headers = { { "Content-Type", "application/octet-stream" } },
                              .body = dataOf(payload) });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "response,data,finish");
    EXPECT_TRUE(recorder.body == payload);
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->body == payload);
    EXPECT_FALSE(request->header("Expect"));
    EXPECT_EQ(request->header("Content-Type"), "application/octet-stream");
}

TEST_F(UrlConnectionTest, MethodsOtherThanGetAndPostAreSentAsGiven)
{
    server.route("*", "/thing", [](const testserver::Request& request) {
        return Response::text(request.method + ":" + request.body);
    });
    struct Case {
        const char* method;
        const char* body;
        const char* answer;
    };
    // A body given to a GET is dropped, not sent, while PUT carries its body; DELETE has none
    // here.
    for (const Case& c : { Case { "PUT", "data", "PUT:data" }, Case { "DELETE", "", "DELETE:" },
                           Case { "GET", "ignored", "GET:" } }) {
        SCOPED_TRACE(c.method);
        recorder = ConnectionRecorder {};
        auto connection = start({ .url = url("/thing"), .method = c.method, .body = dataOf(c.body) });
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.body, c.answer);
    }
}

TEST_F(UrlConnectionTest, NotFoundIsAResponseNotAFailure)
{
    server.route("GET", "/missing", Response::text("no such thing", 404));
    auto connection = start({ .url = url("/missing") });

    ASSERT_TRUE(runToEnd());
    // The status does not pick the callback: a 404 takes the same path as a 200, page included, so
    // a delegate has to look at statusCode itself.
    EXPECT_EQ(recorder.sequence(), "response,data,finish");
    EXPECT_EQ(recorder.response->statusCode, 404);
    EXPECT_EQ(recorder.body, "no such thing");
}

TEST_F(UrlConnectionTest, EmptyBodyFinishesAfterTheResponse)
{
    server.route("GET", "/empty", Response::empty(200));
    auto connection = start({ .url = url("/empty") });

    ASSERT_TRUE(runToEnd());
    // No data call is made for an empty body, so a delegate cannot rely on getting one before the
    // finish.
    EXPECT_EQ(recorder.sequence(), "response,finish");
}

TEST_F(UrlConnectionTest, RedirectIsFollowedAndOnlyTheFinalResponseReported)
{
    server.route("GET", "/old", Response::text("moved", 302).withHeader("Location", "/new"));
    server.route("GET", "/new", Response::text("here"));
    auto connection = start({ .url = url("/old") });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "response,data,finish");
    EXPECT_EQ(recorder.response->statusCode, 200);
    EXPECT_TRUE(recorder.response->url.ends_with("/new"));
    EXPECT_EQ(recorder.body, "here");
}

TEST_F(UrlConnectionTest, InterimResponseIsSkippedAndRepeatedHeadersAreJoined)
{
    // Sent as raw bytes for full control of the head: an interim 100, one header name twice in
    // different case, and a value folded onto a second line. The length 5 matches "final", so the
    // body ends there.
    CannedServer canned("HTTP/1.1 100 Continue\r\n\r\n"
                        "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX-Folded: first\r\n second\r\n"
                        "set-cookie: b=2\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfinal");
    auto connection = start({ .url = canned.url() });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "response,data,finish");
    EXPECT_EQ(recorder.response->statusCode, 200);
    ASSERT_NE(recorder.response->header("SET-COOKIE"), nullptr);
    // Equal names are matched without regard to case and joined with a comma in order of arrival;
    // the fold becomes one space.
    EXPECT_EQ(*recorder.response->header("set-cookie"), "a=1, b=2");
    EXPECT_EQ(*recorder.response->header("X-Folded"), "first second");
    EXPECT_EQ(recorder.body, "final");
}

TEST_F(UrlConnectionTest, GzipBodyArrivesDecoded)
{
    const std::string json = R"({"result":"0","list":[1,2,3],"text":"压缩"})";
    server.route("GET", "/zipped", Response::gzipped(json));
    auto connection = start({ .url = url("/zipped") });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.body, json);
    EXPECT_NE(server.lastRequest()->header("Accept-Encoding")->find("gzip"), std::string::npos);
}

// A gzip answer of a few kilobytes that inflates to `size` bytes.
Response inflatingTo(std::size_t size)
{
    Response answer = Response::text(testserver::gzipCompress(std::string(size, 'x')));
    answer.headers.emplace_back("Content-Encoding", "gzip");
    return answer;
}

TEST_F(UrlConnectionTest, DecodedBodyPastTheCapFailsWithoutKeepingMoreThanTheCap)
{
    constexpr std::size_t cap = 1024 * 1024;
    struct Case {
        const char* name;
        std::size_t inflated;
        bool fits;
    };
    // The compressed answer stays far below the cap in each case, so its announced length cannot
    // trigger the failure; the limit has to count decoded bytes. The cap itself, 1048576 bytes,
    // still fits, and 1048577 do not.
    for (const Case& c : { Case { "exactly the cap", cap, true }, Case { "one byte more", cap + 1, false },
                           Case { "thirty-two times the cap", 32 * cap, false } }) {
        SCOPED_TRACE(c.name);
        recorder = ConnectionRecorder {};
        server.script("GET", "/inflating", { inflatingTo(c.inflated) });
        // The high-water mark belongs to the process; without the reset it would still hold the
        // previous case's value.
        UrlConnection::resetLargestBodyForTesting();
        auto connection = start({ .url = url("/inflating"), .maxBodyBytes = cap });
        ASSERT_TRUE(runToEnd());
        if (c.fits) {
            EXPECT_EQ(recorder.sequence(), "response,data,finish");
            EXPECT_EQ(recorder.body.size(), c.inflated);
        } else {
            EXPECT_EQ(recorder.calls.back(), "fail");
            EXPECT_EQ(recorder.error->code, platform::kUrlErrorTooLarge);
            EXPECT_LE(recorder.body.size(), cap);
        }
        // Holds for the failing cases too: the chunk that would cross the cap must be refused
        // before it is stored.
        EXPECT_LE(UrlConnection::largestBodyForTesting(), cap);
    }
}

TEST_F(UrlConnectionTest, AnnouncedLengthPastTheCapFailsBeforeAnyBody)
{
    server.route("GET", "/long", Response::text(std::string(5000, 'z')));
    // One byte less than the 5000 announced. No response is reported before the failure, since the
    // length alone already decides it.
    auto connection = start({ .url = url("/long"), .maxBodyBytes = 4999 });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "fail");
    EXPECT_EQ(recorder.error->code, platform::kUrlErrorTooLarge);
    EXPECT_TRUE(recorder.body.empty());
}

TEST_F(UrlConnectionTest, WithoutFollowingTheRedirectIsTheAnswer)
{
    server.route("GET", "/old", Response::text("moved", 302).withHeader("Location", "/new"));
    server.route("GET", "/new", Response::text("here"));
    auto connection = start({ .url = url("/old"), .redirects = platform::RedirectPolicy::None });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "response,data,finish");
    EXPECT_EQ(recorder.response->statusCode, 302);
    EXPECT_EQ(recorder.body, "moved");
    EXPECT_EQ(server.hits("*", "/new"), 0);
}

// A POST becomes a GET without its body on 301, 302 and 303; on 307 and 308
// (and for other methods) it would be sent again, so it is not followed.
TEST_F(UrlConnectionTest, RedirectThatWouldSendTheBodyAgainIsNotFollowed)
{
    server.route("*", "/target", [](const testserver::Request& request) {
        return Response::text(request.method + ":" + request.body);
    });
    struct Case {
        const char* method;
        int status;
        const char* answer; // empty: the redirect itself is the answer
    };
    // A POST turned into a GET reaches the target with nothing after the colon. PUT keeps its
    // method even on 302, so it would resend the body and stops at the redirect. The GET may
    // follow a 307 because its body was never sent.
    const Case cases[] = {
        { "POST", 301, "GET:" }, { "POST", 302, "GET:" }, { "POST", 303, "GET:" },
        { "POST", 307, "" },     { "POST", 308, "" },     { "PUT", 302, "" },
        { "PUT", 307, "" },      { "GET", 307, "GET:" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        recorder = ConnectionRecorder {};
        server.clearRecords();
        server.script("*", "/form", { Response::text("moved", c.status).withHeader("Location", "/target") });
        auto connection = start({ .url = url("/form"), .method = c.method, .body = dataOf("secret=1") });
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.calls.back(), "finish");
        if (*c.answer) {
            EXPECT_EQ(recorder.response->statusCode, 200);
            EXPECT_EQ(recorder.body, c.answer);
        } else {
            EXPECT_EQ(recorder.response->statusCode, c.status);
            EXPECT_EQ(server.hits("*", "/target"), 0);
        }
        for (const auto& request : server.requests()) {
            if (request.path == "/target") {
                EXPECT_TRUE(request.body.empty());
            }
        }
    }
}

TEST_F(UrlConnectionTest, PlainRedirectMayGoToAnotherHostButNotToHttps)
{
    testserver::HttpServer other;
    other.route("GET", "/there", Response::text("other host"));
    const std::string otherPort = std::to_string(other.port());
    struct Case {
        std::string location;
        int status;
        const char* body;
    };
    // The first two differ from the start in port, the first in host name as well, and are
    // followed. The third changes the scheme and is not, even though the host is the same.
    const Case cases[] = {
        { "http://localhost:" + otherPort + "/there", 200, "other host" },
        { "http://127.0.0.1:" + otherPort + "/there", 200, "other host" },
        { "https://127.0.0.1:" + otherPort + "/there", 302, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        recorder = ConnectionRecorder {};
        other.clearRecords();
        server.script("GET", "/go", { Response::text("moved", 302).withHeader("Location", c.location) });
        auto connection = start({ .url = url("/go") });
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.calls.back(), "finish");
        EXPECT_EQ(recorder.response->statusCode, c.status);
        // For the refused redirect the body is empty, although the server sent "moved"; with
        // RedirectPolicy::None the same text is delivered.
        EXPECT_EQ(recorder.body, c.body);
        EXPECT_EQ(other.requestCount(), c.status == 200 ? 1u : 0u);
    }
}

TEST_F(UrlConnectionTest, SpacesAndChineseInTheUrlArrivePercentEncoded)
{
    server.route("GET", "/a%20b/%E4%B8%AD%E6%96%87", Response::text("found"));
    auto connection = start({ .url = url("/a b/中文?q=x y&n=名") });

    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.body, "found");
    // Each Chinese character becomes its three UTF-8 bytes, 中 giving %E4%B8%AD. A space turns into
    // %20 in the query too, not into a plus, while the separators ?, = and & stay as they are.
    EXPECT_EQ(server.lastRequest()->target, "/a%20b/%E4%B8%AD%E6%96%87?q=x%20y&n=%E5%90%8D");
}

TEST_F(UrlConnectionTest, SilentServerFailsWhenTheTimeoutPassesOnTheRunLoopClock)
{
    // Accepted by the kernel but never answered.
    asio::ip::tcp::acceptor silent(RunLoop::main().context(),
                                   asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto connection = start({ .url = "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/" });
    test::pumpUntil([] { return false; }, 0.1);

    // The two steps, 19.9 and then 0.2 seconds, end on either side of the twenty-second default.
    // No real time of that length passes.
    RunLoop::main().advance(19.9);
    EXPECT_TRUE(recorder.calls.empty());
    RunLoop::main().advance(0.2);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.sequence(), "fail");
    EXPECT_EQ(recorder.error->code, 28);
    EXPECT_EQ(recorder.error->domain, platform::kUrlErrorDomain);
}

TEST_F(UrlConnectionTest, TimeoutCanBeShortenedForTheProcessOrPerRequest)
{
    asio::ip::tcp::acceptor silent(RunLoop::main().context(),
                                   asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const std::string address = "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/";
    struct Case {
        std::chrono::milliseconds processDefault;
        std::chrono::milliseconds perRequest;
        double expectedSeconds;
    };
    using std::chrono::milliseconds;
    // The first case leaves the request's timeout at zero, so the process default of 2 seconds
    // applies; the second has no process default and sets 0.5 on the request.
    for (const Case& c : { Case { milliseconds(2000), milliseconds(0), 2.0 },
                           Case { milliseconds(0), milliseconds(500), 0.5 } }) {
        SCOPED_TRACE(c.expectedSeconds);
        recorder = ConnectionRecorder {};
        UrlConnection::setDefaultTimeoutForTesting(c.processDefault);
        auto connection = start({ .url = address, .timeout = c.perRequest });
        // For 2.0 this is 1.9 seconds with no callback; the next 0.1 lands on the limit itself,
        // which must already count as passed.
        RunLoop::main().advance(c.expectedSeconds - 0.1);
        EXPECT_TRUE(recorder.calls.empty());
        RunLoop::main().advance(0.1);
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.sequence(), "fail");
        EXPECT_EQ(recorder.error->code, 28);
    }
}

TEST_F(UrlConnectionTest, HeadersThenAStallFailAtTheTimeout)
{
    server.route("GET", "/stall", Response::stallAfterHeaders(0));
    auto connection = start({ .url = url("/stall") });
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.response.has_value(); }));

    RunLoop::main().advance(19.9);
    EXPECT_EQ(recorder.sequence(), "response");
    RunLoop::main().advance(0.1);
    ASSERT_TRUE(runToEnd());
    // A response is thus no promise of a finish: a delegate must be ready for a failure after it.
    EXPECT_EQ(recorder.sequence(), "response,fail");
    EXPECT_EQ(recorder.error->code, 28);
}

TEST_F(UrlConnectionTest, TransportFailuresReportANonZeroCode)
{
    std::uint16_t refusedPort = 0;
    {
        // Binding to port 0 finds a port that was free, and leaving the block closes the listener
        // again, so a connect to it is refused.
        asio::io_context context;
        asio::ip::tcp::acceptor probe(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        refusedPort = probe.local_endpoint().port();
    }
    server.route("GET", "/close", Response::closeWithoutAnswer());
    server.route("GET", "/reset", Response::reset());
    struct Case {
        std::string url;
        int code;
    };
    // libcurl's codes: 7 could not connect, 52 the server closed without sending anything, 56
    // receiving failed, here through the reset.
    for (const Case& c : { Case { "http://127.0.0.1:" + std::to_string(refusedPort) + "/", 7 },
                           Case { url("/close"), 52 }, Case { url("/reset"), 56 } }) {
        SCOPED_TRACE(c.url);
        recorder = ConnectionRecorder {};
        auto connection = start({ .url = c.url });
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.sequence(), "fail");
        EXPECT_EQ(recorder.error->code, c.code);
        EXPECT_FALSE(recorder.error->description.empty());
        EXPECT_EQ(recorder.error->failingUrl, c.url);
    }
}

TEST_F(UrlConnectionTest, RequestThatCannotBeMadeFailsOnALaterPass)
{
    for (const char* bad : { "", "no scheme at all", "ftp://127.0.0.1/file", "http://", "mailto:someone" }) {
        SCOPED_TRACE(bad);
        recorder = ConnectionRecorder {};
        auto connection = start({ .url = bad });
        // start() itself must not call back, so that a caller can finish its own setup first; one
        // pass of the loop then delivers the error.
        EXPECT_TRUE(recorder.calls.empty());
        RunLoop::main().runOnce();
        EXPECT_EQ(recorder.sequence(), "fail");
        EXPECT_NE(recorder.error->code, 0);
    }
}

TEST_F(UrlConnectionTest, CancelBeforeAnythingArrivedSilencesTheConnection)
{
    server.route("GET", "/slow", Response::text("late").delayedBy(std::chrono::milliseconds(100)));
    auto connection = start({ .url = url("/slow") });
    ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount() == 1; }));
    connection->cancel();
    connection->cancel();

    // Runs well past the 100 ms after which the server answers; the 30 seconds below then pass the
    // timeout. Neither may call the delegate any more.
    test::pumpUntil([] { return false; }, 0.4);
    RunLoop::main().advance(30);
    EXPECT_TRUE(recorder.calls.empty());
}

// A connection given up while it is still connecting is closed by libcurl
// without the close callback; the next socket, which gets the same number,
// must still be watched.
TEST_F(UrlConnectionTest, CancelWhileConnectingLeavesTheNextRequestItsSocket)
{
    server.route("GET", "/hello", Response::text("hello"));
    // A listener whose only queue place is taken: a further connect waits.
    asio::ip::tcp::acceptor full(RunLoop::main().context());
    const asio::ip::tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
    full.open(local.protocol());
    full.bind(local);
    full.listen(0);
    // Never accepted, so it keeps the queue place for the whole test; it must stay in scope until
    // the rounds are over.
    asio::ip::tcp::socket queued(RunLoop::main().context());
    queued.connect(full.local_endpoint());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ConnectionRecorder waiting;
        const std::string target = "http://127.0.0.1:" + std::to_string(full.local_endpoint().port()) + "/";
        auto stuck = std::make_unique<UrlConnection>(UrlRequest { .url = target }, &waiting);
        stuck->start();
        test::pumpUntil([] { return false; }, 0.05);
        stuck->cancel();

        recorder = ConnectionRecorder {};
        // The cancelled connection object still exists at this point, so what cancel() does has to
        // be enough; the destructor has not run.
        auto next = start({ .url = url("/hello") });
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.ended(); }, 5));
        EXPECT_EQ(recorder.sequence() + ":" + recorder.body, "response,data,finish:hello");
        EXPECT_TRUE(waiting.calls.empty());
    }
}

// A transfer holds the virtual clock while it runs, so its end comes before
// a timer due meanwhile; however it ends, the clock then moves on.
TEST_F(UrlConnectionTest, OnTheVirtualClockATransferEndsBeforeTheNextTimer)
{
    server.route("GET", "/slow", Response::text("late").delayedBy(std::chrono::milliseconds(100)));
    struct Case {
        const char* name;
        std::string path; // empty: a port nobody listens on
        bool cancel;
        const char* sequence;
    };
    for (const Case& c : { Case { "answered", "/slow", false, "response,data,finish" },
                           Case { "refused", "", false, "fail" },
                           Case { "cancelled", "/slow", true, "" } }) {
        SCOPED_TRACE(c.name);
        recorder = ConnectionRecorder {};
        const std::size_t requests = server.requestCount();
        auto connection = start({ .url = c.path.empty() ? std::string("http://127.0.0.1:1/") : url(c.path) });
        if (c.cancel) {
            ASSERT_TRUE(test::pumpUntil([&] { return server.requestCount() > requests; }));
            connection->cancel();
        }
        bool fired = false;
        bool endedFirst = false;
        // The timer is due after 10 virtual milliseconds while the answer takes 100 real ones, so
        // with a clock that ran on the timer would come first.
        const double due = platform::Clock::now() + 0.01;
        RunLoop::main().performAfterDelay(0.01, [&] {
            fired = true;
            // Noted inside the timer, because by the time the test looks, the order could no
            // longer be told.
            endedFirst = recorder.ended();
        });
        ASSERT_TRUE(RunLoop::main().runVirtualUntil([&] { return fired; }, 60));
        EXPECT_EQ(endedFirst, !c.cancel);
        EXPECT_EQ(recorder.sequence(), c.sequence);
        // The clock must stop at the timer, neither held back nor pushed on by the time the
        // transfer took.
        EXPECT_NEAR(platform::Clock::now(), due, 1e-6);
    }
}

// Deleting the connection from each of its callbacks ends it there.
TEST_F(UrlConnectionTest, DeletingTheConnectionInsideItsCallbacksIsSafe)
{
    server.route("GET", "/body", Response::text(std::string(100000, 'x')));
    struct Case {
        const char* name;
        std::function<void(UrlConnection&)> ConnectionRecorder::*hook;
        const char* sequence;
    };
    for (const Case& c : { Case { "response", &ConnectionRecorder::onResponse, "response" },
                           Case { "data", &ConnectionRecorder::onData, "response,data" },
                           Case { "finish", &ConnectionRecorder::onFinish, "response,data,finish" } }) {
        SCOPED_TRACE(c.name);
        recorder = ConnectionRecorder {};
        std::unique_ptr<UrlConnection> connection;
        // Reads the outer pointer, which is assigned when start() returns; that works because
        // callbacks come on later passes of the loop.
        recorder.*c.hook = [&](UrlConnection& which) {
            EXPECT_EQ(&which, connection.get());
            // The connection is destroyed while its own callback is still on the stack, so its
            // code may not touch its members after the delegate returns. The recorder, which owns
            // this function, lives on.
            connection.reset();
        };
        connection = start({ .url = url("/body") });
        ASSERT_TRUE(test::pumpUntil([&] { return !connection; }));
        // Leaves room for late callbacks, then passes the timeout as well; the sequence must still
        // end where the connection was deleted.
        test::pumpUntil([] { return false; }, 0.2);
        RunLoop::main().advance(30);
        EXPECT_EQ(recorder.sequence(), c.sequence);
    }
}

} // namespace
