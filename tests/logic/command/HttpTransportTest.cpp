/*
 * Runs HttpModule against a local test server, a port that refuses and a socket that accepts
 * nobody, and checks which report each exchange ends in. The fixture's start() creates a fresh
 * transport and sends one request, and runToEnd() pumps the main loop until the Recorder holds a
 * report. Time limits are reached by advancing the loop's clock instead of waiting. Tests with
 * several rounds must clear the Recorder before each one, because an old report would end the next
 * wait at once.
 */
#include "logic/command/HttpConnection.h"
#include "logic/command/HttpModule.h"
#include "logic/command/HttpObj.h"
#include "platform/net/UrlCache.h"

#include "CommandTestSupport.h"
#include "tests/server/Codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using commandtest::addressOn;
using commandtest::refusedPort;
using platform::RunLoop;
using testserver::Response;

// Records what the transport reports; `then` runs inside each report.
class Recorder : public IHttpCallback {
public:
    // One report, with kind naming the callback it came through. What that callback does not
    // supply stays at its default, so a timeout has no headers, no body and code 0.
    struct Call {
        std::string kind {};
        HttpHeaders headers {};
        std::string body {};
        int code { 0 };
    };

    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override
    {
        note({ "response", headers, std::string(body, length) });
    }
    void onHttpNot200Response(const HttpHeaders& headers, const char* body, std::size_t length) override
    {
        note({ "not200", headers, std::string(body, length) });
    }
    void onHttpDisconnectWithTimeout() override { note({ "timeout" }); }
    void onHttpDisconnectWithError(const char*) override { note({ "error" }); }
    void onDecompressGzipFailed(const int& code) override { note({ "gzip", {}, {}, code }); }

    // Returns the first report and throws if there is none. It does not check that there is just
    // one, so tests that care about repeats look at calls.size().
    const Call& only() const { return calls.at(0); }

    std::vector<Call> calls;
    std::function<void()> then;

private:
    void note(Call call)
    {
        // Stored before `then` runs, because `then` may delete the transport that is making this
        // call. The Recorder belongs to the test and outlives it.
        calls.push_back(std::move(call));
        if (then)
            then();
    }
};

class HttpTransportTest : public testing::Test {
protected:
    // The shortened limit is static and would carry over into later tests, so it is put back after
    // each one.
    void TearDown() override { HttpConnection::setTimeoutForTesting(0); }

    // The base address already ends in a slash, so paths are given here without one, while the
    // server's routes start with one.
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    // Starts one exchange on a fresh transport reporting to `recorder`.
    void start(const std::string& address, int method = HttpClient::GET, const std::string& body = {},
               int tag = 0, const HttpHeaders& headers = {})
    {
        // Replacing the pointer deletes the transport of the previous round, so anything it still
        // had under way is dropped here.
        transport = std::make_unique<HttpModule>();
        transport->setHttpCallback(&recorder);
        // An empty body is passed as a null pointer with length 0. The tag travels as a
        // pointer-sized number and comes back as text in "messageType". The call returns 0 even
        // for an address that cannot be requested, since failures come only as reports.
        EXPECT_EQ(transport->httpRequest(address, method, headers, body.empty() ? nullptr : body.data(), body.size(),
                                         reinterpret_cast<void*>(static_cast<std::intptr_t>(tag))),
                  0);
    }

    bool runToEnd() { return test::pumpUntil([&] { return !recorder.calls.empty(); }); }

    // Idle also stands for a missing transport, record or connection, so it can be polled at any
    // time, even after the transport was deleted.
    HttpConnection::State connectionState() const
    {
        const HttpObj* obj = transport ? transport->httpObj() : nullptr;
        return obj && obj->connection ? obj->connection->state() : HttpConnection::State::Idle;
    }

    testserver::HttpServer server;
    Recorder recorder;
    // Declared after the recorder and so destroyed before it, which means the transport never
    // holds a pointer to a recorder that is already gone.
    std::unique_ptr<HttpModule> transport;
    // Listens on a port chosen by the system, but nothing ever accepts. A client can connect and
    // send, and then waits for an answer that does not come.
    asio::ip::tcp::acceptor silent { RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
};

TEST_F(HttpTransportTest, AnswerOf200ArrivesByteExactWithThePseudoHeaders)
{
    // The length is given because of the NUL in the eighth place. The 16 bytes are the 15 written
    // out plus the literal's closing NUL, and two of them are not valid UTF-8, so any text
    // conversion on the way would show.
    const std::string body("{\"a\":1}\0\xff\xfe tail", 16);
    server.route("POST", "/ok", Response::text(body).withHeader("X-Server", "yes"));
    start(url("ok"), HttpClient::POST, "x=1", 7);
    ASSERT_TRUE(runToEnd());

    const auto& call = recorder.only();
    EXPECT_EQ(call.kind, "response");
    EXPECT_EQ(call.body, body);
    // These two entries come from the transport, not the server: the status as text, and the tag 7
    // given to start().
    EXPECT_EQ(call.headers.at("resultCode"), "200");
    EXPECT_EQ(call.headers.at("messageType"), "7");
    EXPECT_EQ(call.headers.at("X-Server"), "yes");
}

TEST_F(HttpTransportTest, StatusOtherThan200AndServerPseudoHeadersDecideTheReport)
{
    struct Case {
        const char* name;
        Response answer;
        const char* kind;
        const char* resultCode;
        const char* messageType;
    };
    // The transport's own entries yield to server headers of the same name, and the report follows
    // the final resultCode, not the status. A 200 carrying resultCode 503 is reported as not200,
    // and a 500 carrying 200 as a normal response.
    const Case cases[] = {
        { "404 with its body", Response::text("missing", 404), "not200", "404", "3" },
        { "server resultCode replaces the status", Response::text("missing").withHeader("resultCode", "503"),
          "not200", "503", "3" },
        { "server resultCode 200 on a 500", Response::text("missing", 500).withHeader("resultCode", "200"),
          "response", "200", "3" },
        { "server messageType replaces the tag", Response::text("missing").withHeader("messageType", "99"),
          "response", "200", "99" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, runToEnd() would return at once on the report of the previous round.
        recorder = Recorder {};
        server.script("GET", "/answer", { c.answer });
        start(url("answer"), HttpClient::GET, {}, 3);
        ASSERT_TRUE(runToEnd());
        const auto& call = recorder.only();
        EXPECT_EQ(call.kind, c.kind);
        EXPECT_EQ(call.body, "missing");
        EXPECT_EQ(call.headers.at("resultCode"), c.resultCode);
        EXPECT_EQ(call.headers.at("messageType"), c.messageType);
    }
}

TEST_F(HttpTransportTest, EmptyAnswerHasLengthZeroAndIsLogged)
{
    server.route("GET", "/empty", Response::empty());
    testing::internal::CaptureStdout();
    start(url("empty"));
    // Kept in a variable so that the capture is ended before an ASSERT can leave the test.
    const bool ended = runToEnd();
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(ended);
    EXPECT_EQ(recorder.only().kind, "response");
    // An empty body is still a successful response: it is logged but not turned into an error.
    EXPECT_TRUE(recorder.only().body.empty());
    EXPECT_NE(output.find("接收Body数据长度为空"), std::string::npos) << output;
    EXPECT_NE(output.find("HttpClient::receive length:0"), std::string::npos) << output;
}

TEST_F(HttpTransportTest, MethodCodesBecomeMethodsAndABodyIsSentOnlyWhenThereIsOne)
{
    struct Case {
        int code;
        const char* method;
        std::string body;
        const char* received;
    };
    // The code 42 stands for any value outside the known methods and falls back to POST. The last
    // row is a POST without a body, which must still arrive as a POST.
    const Case cases[] = {
        { HttpClient::POST, "POST", "a=1", "a=1" }, { HttpClient::GET, "GET", "", "" },
        { HttpClient::PUT, "PUT", "b=2", "b=2" },   { HttpClient::DELETE, "DELETE", "", "" },
        { 42, "POST", "c=3", "c=3" },               { HttpClient::POST, "POST", "", "" },
    };
    server.route("*", "/m", Response::text("ok"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + std::string(" ") + c.body);
        recorder = Recorder {};
        // Forgets earlier requests, so lastRequest() cannot return the one from the round before.
        server.clearRecords();
        start(url("m"), c.code, c.body, 0, { { "Content-Type", "application/x-www-form-urlencoded" } });
        ASSERT_TRUE(runToEnd());
        ASSERT_EQ(recorder.only().kind, "response");
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, c.method);
        EXPECT_EQ(request->body, c.received);
        // Checked in the rows without a body as well: the caller's headers are sent whether or not
        // there is anything to describe.
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(HttpTransportTest, AddressWithSpacesOrChineseArrivesEscaped)
{
    // The route is registered in escaped form, so finding it shows that the space and the Chinese
    // characters were escaped in the path before sending.
    server.route("GET", "/dir%20one/%E4%B8%AD%E6%96%87", Response::text("found"));
    start(url("dir one/中文?q=a b&r=名"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.only().kind, "response");
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    // Reading back the original values shows that the query was escaped once, not twice.
    EXPECT_EQ(request->queryValue("q"), "a b");
    EXPECT_EQ(request->queryValue("r"), "名");
}

TEST_F(HttpTransportTest, ServerThatNeverAnswersTimesOutOnTheWatchdog)
{
    start(addressOn(silent.local_endpoint().port()));
    // The condition is never true, so this just runs the loop for a short while, giving the
    // connection time to be made before the clock is moved.
    test::pumpUntil([] { return false; }, 0.05);
    // Just short of the 20-second limit nothing may be reported. The remaining 0.1 second then
    // brings the timeout, inside advance() itself.
    RunLoop::main().advance(19.9);
    EXPECT_TRUE(recorder.calls.empty());
    RunLoop::main().advance(0.1);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.only().kind, "timeout");
    EXPECT_EQ(connectionState(), HttpConnection::State::Closed);

    // Abandoned at the platform: its own limit reports nothing later.
    RunLoop::main().advance(60);
    // Gives late socket events a chance to run, so that a second report would be seen by the count
    // below.
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(HttpTransportTest, StallAfterTheHeadersFailsAtTheConnectionLimit)
{
    server.route("GET", "/stall", Response::stallAfterHeaders(3));
    start(url("stall"));
    // The state matters for the outcome. Before the headers the watchdog ends the exchange as
    // "timeout", after them the connection's own limit ends it as "error", so the clock must not
    // move until they are in.
    ASSERT_TRUE(test::pumpUntil([&] { return connectionState() == HttpConnection::State::HeadersReceived; }));
    RunLoop::main().advance(19.9);
    EXPECT_TRUE(recorder.calls.empty());
    RunLoop::main().advance(0.1);
    // The loop is pumped here because this failure need not be delivered inside advance().
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.only().kind, "error");
}

TEST_F(HttpTransportTest, TestHookShortensBothLimits)
{
    // One value replaces both 20-second limits. The silent socket then exercises the one before
    // the headers, and the stalled answer the one after them.
    HttpConnection::setTimeoutForTesting(2);
    server.route("GET", "/stall", Response::stallAfterHeaders());
    start(addressOn(silent.local_endpoint().port()));
    RunLoop::main().advance(2);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.only().kind, "timeout");

    recorder = Recorder {};
    start(url("stall"));
    ASSERT_TRUE(test::pumpUntil([&] { return connectionState() == HttpConnection::State::HeadersReceived; }));
    RunLoop::main().advance(2);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.only().kind, "error");
}

TEST_F(HttpTransportTest, RefusedConnectionAndRequestsThatCannotBeMadeFailOnALaterPass)
{
    // The first address is a real connection that is refused. The others fail before any
    // connection: an empty text, a text that is no address, a scheme other than HTTP and an
    // address without a host. All five must look the same to the caller.
    const std::string addresses[] = { addressOn(refusedPort()), "", "no address at all", "ftp://127.0.0.1/x",
                                      "http://" };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        recorder = Recorder {};
        start(address);
        EXPECT_TRUE(recorder.calls.empty()); // never inside the call
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.only().kind, "error");
    }
}

TEST_F(HttpTransportTest, GzipAnswersArriveUnpackedAndCorruptOnesReportTheFailure)
{
    server.route("GET", "/gzip", Response::gzipped(R"({"code":0})"));
    server.route("GET", "/corrupt", Response::corruptGzip());
    start(url("gzip"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.only().kind, "response");
    EXPECT_EQ(recorder.only().body, R"({"code":0})");

    recorder = Recorder {};
    start(url("corrupt"));
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(recorder.only().kind, "gzip");
    // The error code reaches the callback unchanged; the client later writes it into the message
    // of its answer.
    EXPECT_EQ(recorder.only().code, 61);
}

TEST_F(HttpTransportTest, AnswerThatInflatesPastTheCapIsAFailedExchange)
{
    constexpr std::size_t cap = HttpConnection::kMaxAnswerBytes;
    struct Case {
        const char* name;
        std::size_t inflated;
        const char* kind;
    };
    // The limit is inclusive and applies to the unpacked size: exactly the cap passes, one byte
    // more fails.
    for (const Case& c : { Case { "exactly the cap", cap, "response" }, Case { "one byte more", cap + 1, "error" },
                           Case { "four times the cap", 4 * cap, "error" } }) {
        SCOPED_TRACE(c.name);
        recorder = Recorder {};
        // Packed by hand because the content is one repeated character. It shrinks to a small
        // fraction of its size, so only the unpacked bytes can reach the cap, not those received.
        Response answer = Response::text(testserver::gzipCompress(std::string(c.inflated, '{')));
        answer.headers.emplace_back("Content-Encoding", "gzip");
        server.script("GET", "/inflating", { answer });
        // The largest size is kept in a static record across connections, so it is cleared to
        // measure this round alone.
        platform::UrlConnection::resetLargestBodyForTesting();
        start(url("inflating"));
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.only().kind, c.kind);
        if (recorder.only().kind == "response") {
            EXPECT_EQ(recorder.only().body.size(), c.inflated);
        }
        // Holds in the failing rounds too: at four times the cap the body must be given up on the
        // way and not collected first and measured afterwards.
        EXPECT_LE(platform::UrlConnection::largestBodyForTesting(), cap);
    }
}

TEST_F(HttpTransportTest, RequestWithItsOwnCapEndsAtThatCap)
{
    constexpr std::size_t standard = HttpConnection::kMaxAnswerBytes;
    struct Case {
        const char* name;
        std::size_t cap; // 0: the transport's own
        std::size_t body;
        const char* kind;
    };
    // A request's own cap can lie below or above the standard one and is inclusive in both cases.
    // A cap of 0 brings the standard one back, so one byte over that fails again.
    const Case cases[] = {
        { "small cap, body at it", 1000, 1000, "response" },
        { "small cap, one byte over", 1000, 1001, "error" },
        { "large cap, body over the standard cap", 2 * standard, standard + 1, "response" },
        { "large cap, one byte over", 2 * standard, 2 * standard + 1, "error" },
        { "cap unset again", 0, standard + 1, "error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder {};
        server.script("GET", "/sized", { Response::text(std::string(c.body, 'x')) });
        // Set up by hand instead of through start(), because the cap has to be in place before the
        // request is sent.
        transport = std::make_unique<HttpModule>();
        transport->setHttpCallback(&recorder);
        transport->setMaxAnswerBytes(c.cap);
        transport->httpRequest(url("sized"), HttpClient::GET, {}, nullptr, 0, nullptr);
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.only().kind, c.kind);
        if (recorder.only().kind == std::string("response")) {
            EXPECT_EQ(recorder.only().body.size(), c.body);
        }
    }
}

TEST_F(HttpTransportTest, RedirectIsNeverFollowed)
{
    // Matches any method, since a client that follows a 303 changes the POST into a GET. The hit
    // count at the end would catch either form.
    server.route("*", "/elsewhere", Response::text("followed"));
    for (int status : { 301, 302, 303, 307, 308 }) {
        SCOPED_TRACE(status);
        recorder = Recorder {};
        server.script("POST", "/moved", { Response::text("moved", status).withHeader("Location", "/elsewhere") });
        // A followed 307 or 308 would send this body again to the new address, which is why the
        // redirect itself has to come back as the answer.
        start(url("moved"), HttpClient::POST, "secret=1");
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.only().kind, "not200");
        EXPECT_EQ(recorder.only().headers.at("resultCode"), std::to_string(status));
        EXPECT_EQ(recorder.only().body, "moved");
    }
    EXPECT_EQ(server.hits("*", "/elsewhere"), 0);
}

TEST_F(HttpTransportTest, DeletedTransportReportsNothing)
{
    server.route("GET", "/never", Response::text("early"));
    commandtest::HeldAnswer late(Response::text("late"));
    server.route("GET", "/late", late.handler());
    server.route("GET", "/fast", Response::text("now"));

    // Deleted at once, and deleted once the server has the request.
    start(url("never"));
    // Deleted before the loop has run, so the request may not even have left yet.
    transport.reset();
    start(url("late"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", "/late") == 1; }));
    // Here the server already has the request. The held answer is released only after the
    // transport is gone, so it arrives with nobody left to report to.
    transport.reset();
    late.release();

    // A later exchange on the same loop completes after that answer was sent.
    Recorder later;
    HttpModule other;
    other.setHttpCallback(&later);
    other.httpRequest(url("fast"), HttpClient::GET, {}, nullptr, 0, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return !later.calls.empty(); }));
    // Passes every time limit, so a timer that outlived its transport would go off here and show
    // up in the recorder.
    RunLoop::main().advance(60);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(HttpTransportTest, TransportDeletedInsideItsOwnReportIsSafe)
{
    server.route("GET", "/ok", Response::text("ok"));
    server.route("GET", "/404", Response::text("no", 404));
    server.route("GET", "/corrupt", Response::corruptGzip());
    server.route("GET", "/stall", Response::stallAfterHeaders());
    struct Case {
        std::string address;
        const char* kind;
        // Seconds to move the clock once the exchange is under way; 0 for those that end without a
        // time limit.
        double advance;
    };
    const Case cases[] = {
        { url("ok"), "response", 0 },
        { url("404"), "not200", 0 },
        { url("corrupt"), "gzip", 0 },
        { url("stall"), "error", 20 },
        { addressOn(silent.local_endpoint().port()), "timeout", 20 },
        { addressOn(refusedPort()), "error", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        recorder = Recorder {};
        // Deletes the transport while its own code is still on the call stack. Once the report
        // returns, that code may no longer touch the transport, and this has to hold for each kind
        // of report.
        recorder.then = [this] { transport.reset(); };
        start(c.address);
        if (c.advance > 0) {
            // The stalled answer needs its headers in before the clock moves, or it would end as a
            // timeout. For the silent socket the condition is true at once.
            test::pumpUntil([&] { return std::string(c.kind) == "timeout" ||
                                         connectionState() == HttpConnection::State::HeadersReceived; });
            RunLoop::main().advance(c.advance);
        }
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.only().kind, c.kind);
        // Shows that the deletion inside the report really took place.
        EXPECT_EQ(transport, nullptr);
        RunLoop::main().advance(60);
        test::pumpUntil([] { return false; }, 0.05);
        EXPECT_EQ(recorder.calls.size(), 1u);
    }
}

TEST_F(HttpTransportTest, RecordIsSentOnceAndNeedsAllItsHooks)
{
    server.route("GET", "/once", Response::text("ok"));
    testing::internal::CaptureStdout();
    // The second hook is null. A single gap is enough for newHttp to refuse the whole set and
    // return null.
    const HttpHooks missing { &HttpModule::onSocketDidDisconnectWithTimeOut, nullptr, &HttpModule::onSocketReceive,
                              &HttpModule::onSocketDecompressFailed };
    EXPECT_EQ(newHttp(&missing), nullptr);
    EXPECT_EQ(newHttp(nullptr), nullptr);

    start(url("once"));
    // The transport hands out its record as const; the cast is needed to send on it directly, past
    // the transport.
    auto* obj = const_cast<HttpObj*>(transport->httpObj());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->busy, 1);
    // The record is still busy with the request from start(), so this second send is logged and
    // dropped without disturbing the first. A null record in the next call is logged as well.
    sendHttpRequest_ex(obj, url("once").c_str(), HttpClient::GET, nullptr, nullptr, 0, 0);
    sendHttpRequest_ex(nullptr, url("once").c_str(), HttpClient::GET, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(runToEnd());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[HttpError]<newHttp>:hooks参数错误!"), std::string::npos) << output;
    EXPECT_NE(output.find("[HttpError]<sendHttpRequest_ex>:httpObj is busy"), std::string::npos);
    EXPECT_NE(output.find("[HttpError]<sendHttpRequest_ex>:httpObj is null"), std::string::npos);
    EXPECT_EQ(server.hits("GET", "/once"), 1);
}

TEST_F(HttpTransportTest, HeaderValueLookup)
{
    const HttpHeaders headers { { "resultCode", "404" } };
    // Filled beforehand to show that a failed lookup clears the output and does not leave the old
    // value in it.
    std::string value = "stale";
    EXPECT_TRUE(HttpModule::getHeaderValue(headers, "resultCode", value));
    EXPECT_EQ(value, "404");
    EXPECT_FALSE(HttpModule::getHeaderValue(headers, "messageType", value));
    EXPECT_EQ(value, "");
}

// A command's answer comes from the server every time, and nothing of it is
// kept, whatever the server says about caching it.
TEST_F(HttpTransportTest, CommandRequestsNeitherTakeFromNorLeaveInTheUrlCache)
{
    const auto cache = platform::UrlCache::installShared(1048576, 10485760);
    // The answer invites caching twice: it is valid for 600 seconds, and its ETag allows asking
    // again with If-None-Match. A client using the cache would skip the later requests or send
    // that header.
    server.route("GET", "/policy", Response::text("{\"a\":1}").withHeader("Cache-Control", "max-age=600")
                                       .withHeader("ETag", "\"p\""));
    for (int round = 1; round <= 3; ++round) {
        recorder.calls.clear();
        start(url("policy?token=secret"));
        ASSERT_TRUE(runToEnd());
        EXPECT_EQ(recorder.only().kind, "response");
        // The count grows by one each round, so each answer really came from the server.
        EXPECT_EQ(server.hits("GET", "/policy"), round);
        EXPECT_FALSE(server.lastRequest()->header("If-None-Match"));
    }
    EXPECT_EQ(cache->diskUsage(), 0u);
    EXPECT_EQ(cache->memoryUsage(), 0u);
}

} // namespace
