// The push manager against the loopback push server: the opening request,
// framing of what the server writes, disconnections and the I/O thread.

#include "tests/logic/push/PushTestSupport.h"

#include "platform/core/DeviceRoot.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/PushServer.h"
#include "tests/support/TestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using testserver::PushServer;

// Runs the shared manager over real loopback connections. SetUp stores the device id, token and
// server address, which connectToHost() turns into the opening request; the server then writes
// Base64 frames, and the decoded messages reach the recorder on the main thread. Tests therefore
// wait by pumping the run loop, and call settle() where they must show that nothing more came.
// TearDown disconnects before the base fixture releases the manager. The last test needs no server
// and checks only how an address is split into host and port.
constexpr const char* kDeviceId = "9C0FFEE0-0000-4000-8000-0000000000A1";
constexpr const char* kToken = "Tk-5ecret-91a7";

// The id appears both as msg_id and in the text, as "m1" for 1, so a test can tell which frame a
// message came from. Ids of one digit give frames of equal length.
std::string frameJson(int id)
{
    return R"({"code":0,"msg_type":10,"msg_id":")" + std::to_string(id) +
           R"(","msg_content":{"create_time":"1359","message":"m)" + std::to_string(id) + R"("}})";
}

// Compared byte for byte with what the server received, so every spelling, space and line order
// counts. Only the host line, the length and the body vary.
std::string expectedOpening(const std::string& hostAndPort, const std::string& body)
{
    return "POST /aliveconnection.json HTTP/1.1\r\n"
           "Host:" + hostAndPort + "\r\n"
           "Accpet-Encoding: */*\r\n"
           "User-Agent:iPhone corvela\r\n"
           "Connection:Keep-Alive\r\n"
           "Charsert:UTF-8\r\n"
           "Content-Type:application/x-www-form-urlencoded\r\n"
           "Content-Security:1\r\n"
           "Content-Length:" + std::to_string(body.size()) + "\r\n"
           "\r\n" + body;
}

class PushConnectionTest : public pushtest::ManagerTest {
protected:
    // The base fixture goes first because it creates the manager. The three stored values must be
    // in place before a test connects, since the opening request is built from them.
    void SetUp() override
    {
        ManagerTest::SetUp();
        ASSERT_TRUE(platform::DeviceRoot::setUniqueIdentifier(kDeviceId));
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        setAliveAddress(server.address());
    }
    void TearDown() override
    {
        // Disconnects while the manager still exists and the server member is still alive; the
        // base class then releases the manager.
        manager->disconnect();
        ManagerTest::TearDown();
    }

    static void setAliveAddress(const std::string& address)
    {
        ASSERT_TRUE(platform::UserDefaults::standard().setObjectForKey(address, "kAliveAddress"));
    }

    // Connects and waits until the server has the opening request.
    void open(int connection = 1)
    {
        // A fatal failure here leaves only this helper, not the calling test, whose own checks
        // still run.
        ASSERT_TRUE(manager->connectToHost());
        ASSERT_TRUE(server.waitForOpening(connection, 5));
    }

    bool waitForMessages(std::size_t count)
    {
        // Messages are handed over on the main thread, so this has to run its loop instead of
        // sleeping. It is satisfied by count or more; the exact number needs a check afterwards.
        return test::pumpUntil([&] { return recorder.messages.size() >= count; });
    }

    // Lets whatever is still on its way arrive, so that a test can tell that
    // nothing more came.
    void settle(int connection = 1)
    {
        // Waits for the server to finish writing first, so that the pumping below covers the
        // arrival and not the sending.
        ASSERT_TRUE(server.waitForSent(connection, 5));
        // The condition is never true, so the loop runs for the full time given.
        test::pumpUntil([] { return false; }, 0.2);
    }

    std::vector<std::string> messageIds() const
    {
        std::vector<std::string> ids;
        for (const auto& message : recorder.messages)
            ids.push_back(message->msg_id);
        return ids;
    }

    // gtest builds a new fixture for each test, so each has its own server and its connections are
    // numbered from 1.
    PushServer server;
};

TEST_F(PushConnectionTest, OpeningRequestIsSentByteForByte)
{
    // Called directly instead of through open(), so that isConnected() can be checked before
    // anything waits for the server.
    ASSERT_TRUE(manager->connectToHost());
    EXPECT_TRUE(manager->isConnected());  // already while the attempt runs
    ASSERT_TRUE(server.waitForOpening(1, 5));
    const auto opening = server.opening(1);
    ASSERT_TRUE(opening);
    // Both values consist of letters, digits and hyphens, which form encoding leaves alone, so the
    // body can be put together from them directly.
    const std::string body = std::string("imei=") + kDeviceId + "&token=" + kToken;
    EXPECT_EQ(opening->raw, expectedOpening("127.0.0.1:" + std::to_string(server.port()), body));
    EXPECT_EQ(opening->body, body);
}

TEST_F(PushConnectionTest, TokenValuesArePercentEncodedInTheBody)
{
    // Replaces the token from SetUp, which works only because nothing has connected yet.
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", "a+b&c=d/e"));
    open();
    const auto opening = server.opening(1);
    ASSERT_TRUE(opening);
    // The escapes are %2B for +, %26 for &, %3D for = and %2F for /. A bare & would end the token
    // value early, and a bare + would be read as a blank by a form decoder.
    EXPECT_EQ(opening->body, std::string("imei=") + kDeviceId + "&token=a%2Bb%26c%3Dd%2Fe");
    EXPECT_EQ(testserver::findValue(opening->form, "token"), "a+b&c=d/e");
}

TEST_F(PushConnectionTest, HeaderAndFirstFrameInOneReadGiveOneMessageWhateverTheStatus)
{
    // The status line is not acted on: after a 500 the frame is delivered just as after a 200.
    for (const std::string status : { "HTTP/1.1 200 OK", "HTTP/1.1 500 Internal Server Error" }) {
        // Each round has its own server, so the address is stored again and the connection is
        // number 1 both times.
        PushServer local;
        setAliveAddress(local.address());
        // Set before connecting, so that the header and the first frame go out together in one
        // write.
        local.setGreeting(status + "\r\nTransfer-Encoding: chunked\r\n\r\n" + PushServer::frame(frameJson(1)));
        recorder.messages.clear();
        ASSERT_TRUE(manager->connectToHost());
        ASSERT_TRUE(waitForMessages(1)) << status;
        ASSERT_TRUE(local.waitForSent(1, 5));
        // The same wait as settle(), which cannot be used here because it watches the fixture's
        // server and not this one.
        test::pumpUntil([] { return false; }, 0.2);
        ASSERT_EQ(recorder.messages.size(), 1u) << status;
        // The recorder combines this flag over all its messages, so a single delivery off the main
        // thread would leave it false.
        EXPECT_TRUE(recorder.onMain);
        EXPECT_EQ(recorder.messages[0]->msg_type, 10);
        const auto content = std::dynamic_pointer_cast<MessagerContent10>(recorder.messages[0]->msg_content);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->message, "m1");
        // Must come before the end of the round, where the local server is destroyed.
        manager->disconnect();
    }
}

TEST_F(PushConnectionTest, SeveralFramesInOneWriteArriveInOrder)
{
    open();
    // Three frames in a single write may reach the manager in one read, which then has to yield
    // three messages in the same order.
    server.sendFrames(1, { frameJson(1), frameJson(2), frameJson(3) });
    ASSERT_TRUE(waitForMessages(3));
    settle();
    EXPECT_EQ(messageIds(), (std::vector<std::string> { "1", "2", "3" }));
}

TEST_F(PushConnectionTest, AFrameSplitAcrossTwoWritesIsDeliveredOnce)
{
    open();
    const std::string frame = PushServer::frame(frameJson(7));
    // Cut inside the Base64 line, then inside the closing CRLF.
    server.sendSplit(1, frame, frame.size() / 2, std::chrono::milliseconds(50));
    // Uses the size of the frame for id 7, which fits because 8 is also one digit. Only the last
    // byte is left for the second write, so the line end itself arrives in two parts.
    server.sendSplit(1, PushServer::frame(frameJson(8)), frame.size() - 1, std::chrono::milliseconds(50));
    ASSERT_TRUE(waitForMessages(2));
    settle();
    EXPECT_EQ(messageIds(), (std::vector<std::string> { "7", "8" }));
}

TEST_F(PushConnectionTest, AResponseHeaderSplitAcrossWritesIsStillDropped)
{
    // Turns off the server's own greeting, so the test can write the response header itself and
    // choose where to cut it.
    server.setGreeting(std::nullopt);
    open();
    // The first write holds just four bytes; the rest of the header comes later together with a
    // frame. The manager has to drop the header as a whole and still keep that frame.
    server.sendSplit(1, PushServer::responseHeader() + PushServer::frame(frameJson(1)), 4,
                     std::chrono::milliseconds(50));
    ASSERT_TRUE(waitForMessages(1));
    settle();
    EXPECT_EQ(messageIds(), std::vector<std::string> { "1" });
}

TEST_F(PushConnectionTest, LengthLinesBlankLinesAndNonObjectsAreDropped)
{
    open();
    // The first four give no message. The fifth is an object of type 10 whose content is an array
    // in text form, so it arrives as an action of type 80.
    server.sendFrames(1, { "123", "[1]", "\"text\"", "not json", R"({"code":0,"msg_type":10,"msg_content":"[1]"})" });
    server.send(1, "\r\n\r\n");
    server.send(1, "e30\r\n\r\n");  // a length line that reads as "{}"
    server.sendFrames(1, { frameJson(9) });
    // Two in all: the action from the fifth frame above and the last frame, with id 9.
    ASSERT_TRUE(waitForMessages(2));
    settle();
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.messages[0]->msg_type, 80);  // the non-object content as an action
    EXPECT_EQ(recorder.messages[1]->msg_id, "9");
}

TEST_F(PushConnectionTest, AnEndlessLineIsDroppedAndLaterFramesStillArrive)
{
    open();
    // 5242880 bytes without a line end. The reader has to give up on such a line and still find
    // the start of the frame that follows.
    server.send(1, std::string(5 * 1024 * 1024, 'A'));
    server.sendFrames(1, { frameJson(5) });
    ASSERT_TRUE(waitForMessages(1));
    settle();
    EXPECT_EQ(messageIds(), std::vector<std::string> { "5" });
}

TEST_F(PushConnectionTest, AServerCloseClearsConnectedWithoutTellingTheDelegate)
{
    open();
    server.close(1);
    // Watching isConnected() is the only way to notice the close, because the recorder gets no
    // message for it.
    ASSERT_TRUE(test::pumpUntil([&] { return !manager->isConnected(); }));
    settle();
    EXPECT_TRUE(recorder.messages.empty());
    // The heartbeat's way back: disconnect, then connect again.
    manager->disconnect();
    // The server counts connections, so the new one is number 2.
    open(2);
    EXPECT_TRUE(manager->isConnected());
}

TEST_F(PushConnectionTest, ALocalDisconnectClosesAndASecondDoesNothing)
{
    open();
    manager->disconnect();
    EXPECT_FALSE(manager->isConnected());
    EXPECT_TRUE(server.waitForClose(1, 5));
    // With no connection left the call must return quietly and leave the state as it was.
    manager->disconnect();
    EXPECT_FALSE(manager->isConnected());
}

// When connectToHost() returns false, neither the connected state nor the bytes already read may
// change.
TEST_F(PushConnectionTest, AnAttemptThatCannotStartLeavesTheLiveConnectionAlone)
{
    open();
    const std::string frame = PushServer::frame(frameJson(4));
    server.send(1, frame.substr(0, frame.size() / 2));
    // Makes sure the half line has had time to arrive before the second attempt, or the test would
    // not show that it survives.
    settle();
    // Still connected: the socket refuses a second attempt.
    EXPECT_FALSE(manager->connectToHost());
    EXPECT_TRUE(manager->isConnected());
    EXPECT_EQ(server.connectionCount(), 1);
    // The half line read before the refusal is still there.
    server.send(1, frame.substr(frame.size() / 2));
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(messageIds(), std::vector<std::string> { "4" });
}

// True from connectToHost() means only that the attempt has begun. The failure shows later as
// isConnected() turning false, and the delegate is told nothing.
TEST_F(PushConnectionTest, AFailedAttemptIsReportedLater)
{
    // The port stays ours while nothing listens on it.
    std::uint16_t port = 0;
    const int holder = pushtest::boundLoopbackSocket(port);
    ASSERT_GE(holder, 0);
    setAliveAddress("127.0.0.1:" + std::to_string(port));
    // The refusal comes later, on the socket's thread.
    ASSERT_TRUE(manager->connectToHost());
    EXPECT_TRUE(test::pumpUntil([&] { return !manager->isConnected(); }));
    EXPECT_TRUE(recorder.messages.empty());
    ::close(holder);
}

TEST_F(PushConnectionTest, APortBeyond65535WrapsAround)
{
    // Only the low 16 bits of the port are used, so adding 65536 leads to the same port: 74626
    // becomes 9090.
    setAliveAddress("127.0.0.1:" + std::to_string(server.port() + 65536));
    open();
    // The Host header repeats the port as written in the address, not the wrapped number the
    // socket uses.
    EXPECT_EQ(server.opening(1)->header("Host"), "127.0.0.1:" + std::to_string(server.port() + 65536));
}

TEST_F(PushConnectionTest, AfterTheListenerThreadStopsTheNextConnectionStartsANewOne)
{
    open();
    // Threads the I/O thread starts (the resolver's) carry its name too, so
    // compare sets.
    const std::set<std::string> before = test::threadsNamed("listener thread");
    ASSERT_FALSE(before.empty());
    manager->disconnect();
    // Waits for fewer threads and not for none, since others with the same name may live on for a
    // while.
    ASSERT_TRUE(test::pumpUntil([&] { return test::threadsNamed("listener thread").size() < before.size(); }, 2));
    open(2);
    server.sendFrames(2, { frameJson(2) });
    ASSERT_TRUE(waitForMessages(1));
    EXPECT_EQ(recorder.messages[0]->msg_id, "2");
    // Collects the threads that were not there before the disconnect. Exactly one is expected, so
    // the new connection starts a single I/O thread.
    std::vector<std::string> fresh;
    for (const std::string& thread : test::threadsNamed("listener thread")) {
        if (!before.contains(thread))
            fresh.push_back(thread);
    }
    EXPECT_EQ(fresh.size(), 1u);
}

TEST_F(PushConnectionTest, NoLogLineHoldsTheToken)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The captures are already running here, so whatever is printed while the opening request with
    // the token is built is covered too.
    open();
    server.sendFrames(1, { frameJson(1), "not json" });
    // The result is checked only after both captures have ended, further down, through the number
    // of messages.
    waitForMessages(1);
    settle();
    server.close(1);
    test::pumpUntil([&] { return !manager->isConnected(); });
    manager->disconnect();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_NE(err.find("aliveAddress:127.0.0.1:"), std::string::npos);  // the capture works
    EXPECT_EQ(out.find(kToken), std::string::npos);
    EXPECT_EQ(err.find(kToken), std::string::npos);
}

TEST(PushAddressTest, HostAndPortOfThePushAddress)
{
    // One row holds an address, the host and port text split from it, and the number that text
    // gives.
    struct Case {
        const char* address;
        const char* host;
        const char* portText;
        std::uint16_t port;
    };
    // In these rows a host without a dot, such as abc, keeps ":9090" as part of the host. Where no
    // port is found, the port text is the whole address and the number is 0. 70000 wraps to 70000
    // - 65536 = 4464, and "9090/" is read up to the slash.
    const Case cases[] = {
        { "http://push.example1:9090", "push.example1", "9090", 9090 },
        { "push.example1:9090", "push.example1", "9090", 9090 },
        { "http://abc:9090", "abc:9090", "9090", 9090 },
        { "abc:9090", "abc:9090", "abc:9090", 0 },
        { "pushhost", "pushhost", "pushhost", 0 },
        { "127.0.0.1:70000", "127.0.0.1", "70000", 4464 },
        { "127.0.0.1:9090/", "127.0.0.1", "9090/", 9090 },
        { "http://push.example1", "push.example1", "http://push.example1", 0 },
    };
    MessagerManager* manager = MessagerManager::shareMessagerManager();
    for (const Case& c : cases) {
        const std::string address = c.address;
        EXPECT_EQ(manager->getIp(address), c.host) << c.address;
        const std::string portText = manager->getPort(address);
        EXPECT_EQ(portText, c.portText) << c.address;
        EXPECT_EQ(MessagerManager::portFromText(portText), c.port) << c.address;
    }
    // This test has no fixture, so it has to release the shared manager itself or the next test
    // would find it still there.
    MessagerManager::attemptDealloc();
}

}  // namespace
