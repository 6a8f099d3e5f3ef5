/*
 * Drives the loopback HTTP server as a client would and checks both the answers and the server's
 * own record of the requests. Most tests start a server, register routes and fetch through
 * libcurl; those that need malformed, chunked or pipelined bytes write to a raw socket instead.
 * Each test owns its server, so counts start from zero. Where the client may not yet have seen an
 * answer, the tests use the waiting helpers before they read the record.
 */
#include "tests/server/HttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/server/test/CurlSession.h"
#include "tests/server/test/TestSocket.h"

namespace testserver {
namespace {

using client::CurlSession;
using client::fetch;
using client::FetchOptions;
using client::TestSocket;

TEST(HttpServerTest, RecordsEveryPartOfARequest) {
  HttpServer server;
  server.route("POST", "/account/detail.json",
               Response::json("{\"code\":0}").withHeader("resultCode", "7"));

  // The values tell two kinds of plus apart: %2B must decode to a plus sign, a bare plus to a
  // space. The trailing ampersand must not add a pair.
  const auto options =
      FetchOptions::send("POST", "name=%E5%BC%A0&plus=1%2B1&space=a+b&flag&",
                         {"X-Custom-Thing: Yes", "Content-Type: application/x-www-form-urlencoded"});
  const auto reply =
      fetch(server.baseUrl() + "account/detail.json?app_type=ios&q=a%20b", options);
  ASSERT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{\"code\":0}");
  EXPECT_EQ(reply.header("resultcode"), "7");

  ASSERT_EQ(server.requestCount(), 1u);
  const Request request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/account/detail.json");
  // target is the request as sent, path and query are its two halves without the question mark,
  // and only queryValue decodes.
  EXPECT_EQ(request.target, "/account/detail.json?app_type=ios&q=a%20b");
  EXPECT_EQ(request.query, "app_type=ios&q=a%20b");
  EXPECT_EQ(request.queryValue("q"), "a b");
  EXPECT_EQ(request.header("x-custom-thing"), "Yes");
  EXPECT_EQ(request.header("HOST"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(request.body, *options.body);
  const Pairs expected{{"name", "\xe5\xbc\xa0"}, {"plus", "1+1"}, {"space", "a b"}, {"flag", ""}};
  EXPECT_EQ(request.form, expected);
  // Without the Content-Security header a body is an ordinary form: neither an envelope nor an
  // envelope error is recorded.
  EXPECT_FALSE(request.envelope.has_value());
  EXPECT_TRUE(request.envelopeError.empty());
}

TEST(HttpServerTest, ScriptedAnswersComeFirstThenTheHandlerOnOneConnection) {
  HttpServer server;
  // Scripted answers are used up in order before the route is consulted, so requests 0 and 1 get
  // 500 and request 2 is the first to reach the handler.
  server.script("GET", "/app/version.json", {Response::empty(500), Response::text("busy", 500)});
  // The handler dereferences the query value unchecked, so each request to this path has to carry
  // v.
  server.route("GET", "/app/version.json",
               [](const Request& r) { return Response::json("{\"v\":\"" + *r.queryValue("v") + "\"}"); });

  CurlSession session;
  std::vector<long> statuses;
  for (int i = 0; i < 3; ++i) {
    statuses.push_back(session.fetch(server.baseUrl() + "app/version.json?v=" + std::to_string(i)).status);
  }
  EXPECT_EQ(statuses, (std::vector<long>{500, 500, 200}));
  EXPECT_EQ(session.fetch(server.baseUrl() + "app/version.json?v=9").body, "{\"v\":\"9\"}");
  // Hits include requests answered from the script: three from the loop and one after it. A star
  // as the method counts every method.
  EXPECT_EQ(server.hits("GET", "/app/version.json"), 4);
  EXPECT_EQ(server.hits("POST", "/app/version.json"), 0);
  EXPECT_EQ(server.hits("*", "/app/version.json"), 4);
  // libcurl kept the connection alive for all of them.
  EXPECT_EQ(server.connectionCount(), 1);
  // Connections are numbered from 1.
  for (const auto& request : server.requests()) EXPECT_EQ(request.connection, 1);
}

TEST(HttpServerTest, RoutesMatchMethodAndPathElse404) {
  HttpServer server;
  server.route("*", "/any", Response::text("any"));
  server.route("POST", "/post-only", Response::text("posted"));
  EXPECT_EQ(fetch(server.baseUrl() + "any").body, "any");
  EXPECT_EQ(fetch(server.baseUrl() + "any", FetchOptions::send("PUT", "x")).body, "any");
  // A known path with the wrong method gets the same 404 as an unknown path.
  EXPECT_EQ(fetch(server.baseUrl() + "post-only").status, 404);
  EXPECT_EQ(fetch(server.baseUrl() + "post-only", FetchOptions::send("POST", "")).status, 200);
  EXPECT_EQ(fetch(server.baseUrl() + "nowhere?x=1").status, 404);
  // Requests that match no route are recorded too, under the path without its query.
  EXPECT_EQ(server.hits("*", "/nowhere"), 1);
}

TEST(HttpServerTest, HandlerExceptionsBecome500) {
  HttpServer server;
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void.
  server.route("GET", "/boom", [](const Request&) -> Response { throw std::runtime_error("boom"); });
  const auto reply = fetch(server.baseUrl() + "boom");
  EXPECT_EQ(reply.status, 500);
  EXPECT_NE(reply.body.find("boom"), std::string::npos);
}

TEST(HttpServerTest, GzipBodiesDecodeWithZlibAndCorruptOnesDoNot) {
  HttpServer server;
  const std::string json = "{\"code\":0,\"list\":[" + std::string(5000, '7') + "]}";
  server.route("GET", "/good", Response::gzipped(json));
  server.route("GET", "/bad", Response::corruptGzip());

  // Decoding is off by default, so this body is still compressed and can be compared with the
  // original size.
  const auto raw = fetch(server.baseUrl() + "good");
  EXPECT_EQ(raw.header("Content-Encoding"), "gzip");
  EXPECT_LT(raw.body.size(), json.size());
  EXPECT_EQ(gzipDecompress(raw.body), json);
  FetchOptions decoding;
  decoding.decodeContent = true;
  EXPECT_EQ(fetch(server.baseUrl() + "good", decoding).body, json);

  const auto corrupt = fetch(server.baseUrl() + "bad");
  EXPECT_EQ(corrupt.header("content-encoding"), "gzip");
  EXPECT_FALSE(gzipDecompress(corrupt.body).has_value());
  // The transfer itself works, as the fetch before shows; the error appears only when libcurl is
  // told to decode.
  EXPECT_EQ(fetch(server.baseUrl() + "bad", decoding).code, CURLE_BAD_CONTENT_ENCODING);
}

TEST(HttpServerTest, BodiesOfAnySizeArriveWhole) {
  HttpServer server;
  for (const size_t size : {size_t{0}, size_t{39999}, size_t{40000}, size_t{3} << 20}) {
    std::string body(size, 'b');
    // A different last byte marks the true end, so a body with a lost or wrong tail cannot pass as
    // a run of equal letters.
    if (size > 0) body.back() = 'e';
    // Registering the same method and path again replaces the earlier answer.
    server.route("GET", "/size", Response::text(body));
    const auto reply = fetch(server.baseUrl() + "size");
    EXPECT_EQ(reply.status, 200) << size;
    EXPECT_EQ(reply.header("Content-Length"), std::to_string(size));
    EXPECT_EQ(reply.body, body) << size;
  }
  // And a large request body, which libcurl may announce with Expect.
  server.route("POST", "/upload", Response::empty(204));
  const std::string upload(2 << 20, 'u');
  EXPECT_EQ(fetch(server.baseUrl() + "upload", FetchOptions::send("POST", upload)).status, 204);
  EXPECT_EQ(server.lastRequest()->body, upload);
}

TEST(HttpServerTest, ScriptedFailuresReachTheClient) {
  HttpServer server;
  server.route("GET", "/close", Response::closeWithoutAnswer());
  server.route("GET", "/reset", Response::reset());
  server.route("GET", "/stall", Response::stallAfterHeaders(10));

  // The connection was closed before a single byte of an answer arrived.
  EXPECT_EQ(fetch(server.baseUrl() + "close").code, CURLE_GOT_NOTHING);
  const auto reset = fetch(server.baseUrl() + "reset");
  // A reset may show up as either error, so both are accepted. No status line arrived in either
  // case, and the status stays 0.
  EXPECT_TRUE(reset.code == CURLE_RECV_ERROR || reset.code == CURLE_GOT_NOTHING) << reset.code;
  EXPECT_EQ(reset.status, 0);

  FetchOptions impatient;
  // The stalled answer never completes, so the client's own limit has to end it. By then the
  // headers and the first ten bytes have arrived, which is why status and body are filled in
  // despite the error.
  impatient.timeoutMs = 1000;
  const auto stalled = fetch(server.baseUrl() + "stall", impatient);
  EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(stalled.status, 200);
  EXPECT_EQ(stalled.body.size(), 10u);
  // All three requests are on record although none got a complete answer.
  EXPECT_EQ(server.requestCount(), 3u);
}

TEST(HttpServerTest, DelayedAnswerComesNoSooner) {
  HttpServer server;
  server.route("GET", "/slow", Response::json("{}").delayedBy(std::chrono::milliseconds(300)));
  // A steady clock is not moved by changes to the system time, so the lower bound holds.
  const auto start = std::chrono::steady_clock::now();
  const auto reply = fetch(server.baseUrl() + "slow");
  EXPECT_EQ(reply.body, "{}");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  // The request is on record before its answer goes out.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HttpServerTest, AnsweringTimeCountsTheHandlersWorkButNotADelay) {
  using std::chrono::milliseconds;
  HttpServer server;
  server.route("GET", "/busy", [](const Request&) {
    std::this_thread::sleep_for(milliseconds(200));
    return Response::json("{}");
  });
  server.route("GET", "/slow", Response::json("{}").delayedBy(milliseconds(1000)));
  EXPECT_EQ(server.answeringTime().count(), 0);
  EXPECT_EQ(fetch(server.baseUrl() + "busy").body, "{}");
  const auto afterBusy = server.answeringTime();
  EXPECT_GE(afterBusy, milliseconds(200));
  EXPECT_EQ(fetch(server.baseUrl() + "slow").body, "{}");
  // Had the delay been counted, the difference would be at least 1000 ms; the bound of 500 leaves
  // room for a slow machine.
  EXPECT_LT(server.answeringTime() - afterBusy, milliseconds(500));
}

TEST(HttpServerTest, ChunkedAndPipelinedRequestsOverARawSocket) {
  HttpServer server;
  server.route("POST", "/echo", [](const Request& r) { return Response::text(r.body); });
  TestSocket socket(server.port());
  ASSERT_TRUE(socket.connected());
  // Both requests go out in one write, so the server has to find where the first ends and keep the
  // rest. The chunks give "hello" (5) and ", world" (7, with an extension to ignore), and the zero
  // chunk ends the body. The second request uses lower-case header names with no space after the
  // colon, and its Connection: close lets readToEnd finish.
  ASSERT_TRUE(socket.write(
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n"
      "POST /echo HTTP/1.1\r\nhost:x\r\ncontent-length:3\r\nConnection: close\r\n\r\nabc"));
  const std::string answers = socket.readToEnd(10);
  EXPECT_TRUE(socket.peerClosed());
  const auto first = answers.find("\r\n\r\nhello, world");
  const auto second = answers.find("\r\n\r\nabc");
  EXPECT_NE(first, std::string::npos) << answers;
  EXPECT_NE(second, std::string::npos) << answers;
  EXPECT_LT(first, second);
  ASSERT_TRUE(server.waitForRequests(2, 5));
  EXPECT_EQ(server.requests()[0].body, "hello, world");
}

TEST(HttpServerTest, AChunkSizeNearTheTopCannotWrapPastTheBodyCap) {
  HttpServer server;
  server.route("POST", "/echo", [](const Request& r) { return Response::text(r.body); });
  TestSocket socket(server.port());
  ASSERT_TRUE(socket.connected());
  // Ten bytes, then a chunk that with them would wrap size_t to 4.
  ASSERT_TRUE(socket.write(
      "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
      "a\r\n0123456789\r\nfffffffffffffffa\r\nxx"));
  const std::string answer = socket.readToEnd(10);
  // Only two bytes of the huge chunk are sent, so the 413 must follow from the announced size. A
  // sum that wrapped would look like 4 bytes, well under any cap, and the server would wait for
  // more.
  EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer;
  // A request that is refused before its body is complete never enters the record.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpServerTest, ALongRunningServerKeepsTheNewestRequestsOnly) {
  HttpServer::Options options;
  // Five requests against a limit of three: r0 and r1 are dropped, r2 to r4 stay in order of
  // arrival.
  options.maxRecordedRequests = 3;
  HttpServer server(options);
  for (int i = 0; i < 5; ++i) fetch(server.baseUrl() + "r" + std::to_string(i));
  ASSERT_TRUE(server.waitForHits("GET", "/r4", 1, 10));
  const auto kept = server.requests();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].path, "/r2");
  EXPECT_EQ(kept[2].path, "/r4");
}

TEST(HttpServerTest, MalformedRequestsGet400AndAClose) {
  HttpServer server;
  TestSocket socket(server.port());
  // The blank line completes the header block, so the server can judge the request at once instead
  // of waiting for more input.
  ASSERT_TRUE(socket.write("NONSENSE\r\n\r\n"));
  const std::string answer = socket.readToEnd(10);
  EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << answer;
  EXPECT_TRUE(socket.peerClosed());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HttpServerTest, WaitingHelpersTimeOutAndWakeUp) {
  HttpServer server;
  EXPECT_FALSE(server.waitForRequests(1, 0.05));
  // The request comes from a second thread so that the test thread can already be waiting for it.
  // It gets a 404, but a hit is counted regardless of the answer.
  std::thread client([&] { fetch(server.baseUrl() + "later"); });
  EXPECT_TRUE(server.waitForHits("GET", "/later", 1, 10));
  // The join comes before the records are cleared, so the client is finished by the time the count
  // is checked.
  client.join();
  server.clearRecords();
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_FALSE(server.lastRequest().has_value());
}

TEST(HttpServerTest, StoppingEndsStalledConnections) {
  // Held by pointer so that the test can destroy the server at a chosen moment while the socket
  // lives on.
  auto server = std::make_unique<HttpServer>();
  server->route("GET", "/stall", Response::stallAfterHeaders());
  TestSocket socket(server->port());
  ASSERT_TRUE(socket.write("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n"));
  // Reading the head first makes sure the connection is already being answered when the server
  // stops; otherwise the test might stop it before the stall began.
  const std::string head = socket.readSome(10);
  EXPECT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
  const auto start = std::chrono::steady_clock::now();
  // The destructor has to break off the stalled answer, which has no end of its own, and must do
  // so within three seconds.
  server.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  socket.readToEnd(5);
  EXPECT_TRUE(socket.peerClosed());
}

}  // namespace
}  // namespace testserver
