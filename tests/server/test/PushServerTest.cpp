/*
 * Checks the push server, which holds a connection open after one opening request and sends framed
 * messages whenever a test tells it to. A client connects and sends its opening; the server
 * records it, answers with a greeting and then writes what is queued for that connection.
 * Connections are addressed by number, counted from 1 in order of arrival. Tests mostly wait for
 * the opening before they send or inspect, since the server works alongside the test thread.
 */
#include "tests/server/PushServer.h"

#include <gtest/gtest.h>

#include "tests/server/test/TestSocket.h"

namespace testserver {
namespace {

using client::TestSocket;
using client::pushOpeningRequest;

TEST(PushServerTest, FramesAreHexLengthBase64AndCrlf) {
  // The length counts the Base64 text, not the JSON, and is in hex: 10 bytes of JSON become 16
  // characters, written as 10.
  EXPECT_EQ(PushServer::frame("{\"code\":0}"), "10\r\neyJjb2RlIjowfQ==\r\n");
  const std::string big(300, 'x');
  const std::string framed = PushServer::frame(big);
  EXPECT_EQ(framed.rfind("190\r\n", 0), 0u);  // 400 Base64 characters
  // Three length digits with CR LF, the 400 characters, and the closing CR LF.
  EXPECT_EQ(framed.size(), 5u + 400u + 2u);
  EXPECT_EQ(base64Decode(framed.substr(5, 400)), big);
  const std::string header = PushServer::responseHeader();
  EXPECT_EQ(header.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(header.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
  EXPECT_EQ(header.substr(header.size() - 4), "\r\n\r\n");
}

TEST(PushServerTest, OpeningRequestIsRecordedAndAnsweredWithTheHeader) {
  PushServer server;
  TestSocket socket(server.port());
  const std::string opening = pushOpeningRequest(server.port(), "imei=35-209900-176148-1&token=t0k");
  // In two pieces, the body after a pause: the server waits for all of it.
  ASSERT_TRUE(socket.write(opening.substr(0, 40)));
  ASSERT_TRUE(server.waitForConnections(1, 5));
  // A connection counts as soon as it is accepted, an opening only once its request is complete.
  EXPECT_FALSE(server.waitForOpening(1, 0.1));
  ASSERT_TRUE(socket.write(opening.substr(40)));
  ASSERT_TRUE(server.waitForOpening(1, 5));

  const auto recorded = server.opening(1);
  ASSERT_TRUE(recorded.has_value());
  EXPECT_EQ(recorded->raw, opening);
  EXPECT_EQ(recorded->requestLine, "POST /aliveconnection.json HTTP/1.1");
  // The header names are looked up with the odd spelling used in the opening request; the server
  // must not correct them.
  EXPECT_EQ(recorded->header("accpet-encoding"), "*/*");
  EXPECT_EQ(recorded->header("Charsert"), "UTF-8");
  EXPECT_EQ(recorded->header("Content-Security"), "1");
  EXPECT_EQ(recorded->header("User-Agent"), "iPhone corvela");
  EXPECT_EQ(findValue(recorded->form, "imei"), "35-209900-176148-1");
  EXPECT_EQ(findValue(recorded->form, "token"), "t0k");

  const std::string header = PushServer::responseHeader();
  EXPECT_EQ(socket.readExactly(header.size(), 5), header);
  EXPECT_TRUE(server.isOpen(1));
  EXPECT_FALSE(server.opening(2).has_value());
}

TEST(PushServerTest, HeaderAndFirstFrameInOneWriteThenSeveralFramesInOne) {
  PushServer server;
  const std::string first = "{\"code\":0,\"msg_type\":10}";
  // The greeting is everything sent in reply to the opening, so a frame can be joined to the
  // response header. It has to be set before the client sends its request.
  server.setGreeting(PushServer::responseHeader() + PushServer::frame(first));
  TestSocket socket(server.port());
  ASSERT_TRUE(socket.write(pushOpeningRequest(server.port(), "imei=1&token=2")));
  const std::string greeting = PushServer::responseHeader() + PushServer::frame(first);
  EXPECT_EQ(socket.readExactly(greeting.size(), 5), greeting);

  const std::vector<std::string> jsons = {"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"};
  server.sendFrames(1, jsons);
  ASSERT_TRUE(server.waitForSent(1, 5));
  const std::string expected =
      PushServer::frame(jsons[0]) + PushServer::frame(jsons[1]) + PushServer::frame(jsons[2]);
  EXPECT_EQ(socket.readExactly(expected.size(), 5), expected);
}

TEST(PushServerTest, SplitFrameArrivesInTwoReads) {
  PushServer server;
  // Without a greeting the server stays silent after the opening, so the first bytes to arrive
  // belong to the frame.
  server.setGreeting(std::nullopt);
  TestSocket socket(server.port());
  ASSERT_TRUE(socket.write(pushOpeningRequest(server.port(), "imei=1&token=2")));
  ASSERT_TRUE(server.waitForOpening(1, 5));

  const std::string framed = PushServer::frame("{\"code\":0,\"msg_type\":80}");
  // The 24 bytes of JSON make 32 Base64 characters, so the frame starts with 20 and CR LF. Cutting
  // after 7 bytes leaves three characters of payload in the first piece, and a reader has to join
  // the two.
  server.sendSplit(1, framed, 7, std::chrono::milliseconds(500));
  EXPECT_EQ(socket.readExactly(7, 5), framed.substr(0, 7));
  // Holds only while the 500 ms pause lasts, so nothing slow may come between the read above and
  // this check.
  EXPECT_FALSE(socket.hasData());  // the rest is still held back
  EXPECT_EQ(socket.readExactly(framed.size() - 7, 5), framed.substr(7));
  EXPECT_TRUE(server.waitForSent(1, 5));
}

TEST(PushServerTest, RawBytesCloseAndReconnection) {
  PushServer server;
  const std::string header = PushServer::responseHeader();
  {
    TestSocket socket(server.port());
    ASSERT_TRUE(socket.write(pushOpeningRequest(server.port(), "imei=1&token=old")));
    ASSERT_TRUE(server.waitForOpening(1, 5));
    // send writes bytes as given, without framing, so a test can deliver something that is no
    // valid frame.
    server.send(1, "not base64 at all\r\n");
    server.close(1);
    // close takes its place after the bytes queued before it, and what is sent later is dropped
    // without an error. waitForSent still succeeds, so the dropped bytes do not count as pending.
    server.send(1, "never written");
    EXPECT_EQ(socket.readToEnd(5), header + "not base64 at all\r\n");
    EXPECT_TRUE(socket.peerClosed());
    EXPECT_TRUE(server.waitForSent(1, 5));
    EXPECT_FALSE(server.isOpen(1));
  }
  TestSocket again(server.port());
  ASSERT_TRUE(again.write(pushOpeningRequest(server.port(), "imei=1&token=new")));
  ASSERT_TRUE(server.waitForOpening(2, 5));
  // Counts connections ever made, not those still open, so the second client is number 2 although
  // the first is gone.
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(findValue(server.opening(2)->form, "token"), "new");
  EXPECT_EQ(again.readExactly(header.size(), 5), header);
  EXPECT_TRUE(server.isOpen(2));
}

TEST(PushServerTest, AClientSendingPastTheCapIsCutOff) {
  PushServer::Options options;
  options.maxReceivedBytes = 1024;
  PushServer server(options);
  TestSocket socket(server.port());
  const std::string opening = pushOpeningRequest(server.port(), "imei=1&token=2");
  ASSERT_TRUE(socket.write(opening));
  // Waiting here keeps the opening apart from the flood, so the cut happens on an established
  // connection.
  ASSERT_TRUE(server.waitForOpening(1, 5));
  ASSERT_TRUE(socket.write(std::string(4096, 'x')));
  ASSERT_TRUE(server.waitForClose(1, 5));
  EXPECT_FALSE(server.isOpen(1));
  // The cap covers all bytes of a connection, the opening included: recording stops at exactly
  // 1024 and the rest of the 4096 is discarded.
  EXPECT_EQ(server.received(1).size(), 1024u);
  EXPECT_EQ(server.received(1).substr(0, opening.size()), opening);
}

TEST(PushServerTest, ClientCloseAndLaterBytesAreSeen) {
  PushServer server;
  TestSocket socket(server.port());
  const std::string opening = pushOpeningRequest(server.port(), "imei=1&token=2");
  ASSERT_TRUE(socket.write(opening));
  ASSERT_TRUE(server.waitForOpening(1, 5));
  ASSERT_TRUE(socket.write("extra"));
  socket.close();
  // The close is seen only after the bytes sent before it, so received is complete from here on.
  ASSERT_TRUE(server.waitForClose(1, 5));
  EXPECT_EQ(server.received(1), opening + "extra");
  EXPECT_FALSE(server.isOpen(1));
}

TEST(PushServerTest, WritesQueuedBeforeTheOpeningWaitForIt) {
  PushServer server;
  TestSocket socket(server.port());
  ASSERT_TRUE(server.waitForConnections(1, 5));
  // The connection exists but has sent nothing yet, so the bytes must wait until the opening is in
  // and then follow the response header.
  server.send(1, "after the header");
  EXPECT_FALSE(socket.hasData());
  EXPECT_FALSE(server.waitForSent(1, 0.1));
  ASSERT_TRUE(socket.write(pushOpeningRequest(server.port(), "imei=1&token=2")));
  const std::string expected = PushServer::responseHeader() + "after the header";
  EXPECT_EQ(socket.readExactly(expected.size(), 5), expected);
}

TEST(PushServerTest, StoppingClosesOpenConnections) {
  auto server = std::make_unique<PushServer>();
  TestSocket socket(server->port());
  ASSERT_TRUE(socket.write(pushOpeningRequest(server->port(), "imei=1&token=2")));
  ASSERT_TRUE(server->waitForOpening(1, 5));
  // The pause of one minute is still running when the server is destroyed, so stopping has to cut
  // it short for the client to see the close in time.
  server->sendSplit(1, "abc", 1, std::chrono::milliseconds(60000));
  server.reset();
  socket.readToEnd(5);
  EXPECT_TRUE(socket.peerClosed());
  // A number that was never connected is an error, unlike a closed connection, where the bytes are
  // just dropped.
  EXPECT_THROW(PushServer().send(1, "x"), std::out_of_range);
}

}  // namespace
}  // namespace testserver
