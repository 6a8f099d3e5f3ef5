// The push channel's socket client on its own: disconnection reports, the
// one-shot exchange, and timeouts that never end a read or write.

#include "logic/push/SocketClient.h"

#include "platform/core/RunLoop.h"
#include "tests/logic/push/PushTestSupport.h"
#include "tests/server/PushServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using testserver::PushServer;

// Blocks arrive on the main thread; reports on the socket's thread.
class ClientRecorder : public SocketClientDelegate {
public:
    void socketClientDidReceiveLen(SocketClient&, const char* bytes, std::size_t len) override
    {
        // Needs no lock, since blocks is written and read on the main thread alone.
        blocks.emplace_back(bytes, len);
    }
    void socketClientDisconnectWithError(SocketClient&, const platform::SocketError* error) override
    {
        // One lock covers the count and the error copy, so a test that has seen the new count
        // through reportCount() also sees the error stored with it.
        std::lock_guard lock(mutex);
        ++reports;
        // A null error stands for a disconnect without a fault and clears what an earlier report
        // left. The error is copied so that tests can look at it after the callback has returned.
        lastError = error ? std::optional<platform::SocketError>(*error) : std::nullopt;
    }
    int reportCount()
    {
        std::lock_guard lock(mutex);
        return reports;
    }

    std::vector<std::string> blocks;
    std::mutex mutex;
    int reports { 0 };
    std::optional<platform::SocketError> lastError;
};

// A listening socket that never accepts on its own and never reads.
class SilentPeer {
public:
    SilentPeer()
        : m_listener(pushtest::boundLoopbackSocket(m_port))
    {
        // Port 0 is the sign of a failed setup, which the test checks before connecting. With a
        // backlog of 1 the kernel can complete the client's connection before accept() is called.
        if (m_listener < 0 || ::listen(m_listener, 1) != 0)
            m_port = 0;
    }
    ~SilentPeer()
    {
        if (m_accepted >= 0)
            ::close(m_accepted);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    std::uint16_t port() const { return m_port; }
    bool accept()
    {
        m_accepted = ::accept(m_listener, nullptr, nullptr);
        return m_accepted >= 0;
    }
    int queuedBytes() const
    {
        // Stays 0 if the ioctl fails, for instance before accept() has set m_accepted, so a
        // failure reads as nothing queued.
        int count = 0;
        ::ioctl(m_accepted, FIONREAD, &count);
        return count;
    }

private:
    // Must stay above m_listener. Members are initialised in declaration order, so the zero is in
    // place before m_listener's initialiser passes m_port to boundLoopbackSocket(); the other way
    // round the zero would overwrite the port.
    std::uint16_t m_port { 0 };
    int m_listener { -1 };
    int m_accepted { -1 };
};

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes behind the match, so matches do not overlap: "aa" is found once in "aaa".
    // The part must not be empty, or the position would stop advancing and the loop would not end.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override { client->setDelegate(&recorder); }
    void TearDown() override { client->disconnect(); }

    // Connects as the push stream does and waits for the server's side.
    void openStream()
    {
        // Type 1 keeps the connection open for a stream; the one-shot tests leave the type at 0.
        client->setSocketType(1);
        ASSERT_TRUE(client->connectToHostOnPort("127.0.0.1", server.port()));
        client->writeData("POST /aliveconnection.json HTTP/1.1\r\nContent-Length:0\r\n\r\n");
        // Both ends are waited for, because the server may have seen the request before the client
        // counts as connected. A failed ASSERT leaves just this helper, and the calling test goes
        // on.
        ASSERT_TRUE(server.waitForOpening(1, 5));
        ASSERT_TRUE(test::pumpUntil([&] { return client->isConnected(); }));
    }

    // Declared before client and therefore destroyed after it, because the client is given its
    // address in SetUp().
    ClientRecorder recorder;
    std::unique_ptr<SocketClient> client = SocketClient::init();
    PushServer server;
};

TEST_F(SocketClientTest, ALocalDisconnectIsReportedBeforeItReturnsAndOnlyOnce)
{
    openStream();
    client->disconnect();
    // Nothing is pumped between disconnect() and this check, so the report has to be made before
    // disconnect() returns.
    EXPECT_EQ(recorder.reportCount(), 1);
    EXPECT_FALSE(recorder.lastError.has_value());
    EXPECT_FALSE(client->isConnected());
    client->disconnect();
    EXPECT_EQ(recorder.reportCount(), 1);
    EXPECT_TRUE(server.waitForClose(1, 5));
}

TEST_F(SocketClientTest, AServerCloseIsReportedWithAnError)
{
    openStream();
    server.close(1);
    // Unlike a local disconnect, the remote close has to be noticed first, hence the pumping.
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.reportCount() == 1; }));
    ASSERT_TRUE(recorder.lastError.has_value());
    EXPECT_FALSE(client->isConnected());
}

// Calls the client's socket callback by hand with a socket it does not own, while its real
// connection is up. Passing such a report on would make the owner drop a working connection.
TEST_F(SocketClientTest, AReportWhileConnectedBelongsToAnEarlierConnectionAndIsIgnored)
{
    openStream();
    platform::AsyncSocket earlier;
    const platform::SocketError error { 7, platform::kSocketErrorDomain, "Socket closed by remote peer" };
    testing::internal::CaptureStdout();
    client->socketDidDisconnectWithError(earlier, &error);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("delay error. ignore"), std::string::npos);
    EXPECT_EQ(recorder.reportCount(), 0);
    EXPECT_TRUE(client->isConnected());
}

TEST_F(SocketClientTest, OneShotExchangeDeliversHeaderAndBodyThenCloses)
{
    struct Case {
        std::string response;
        std::string delivered;
    };
    const Case cases[] = {
        { "HTTP/1.1 200 OK\r\ncontent-LENGTH: 5\r\n\r\nhello", "HTTP/1.1 200 OK\r\ncontent-LENGTH: 5\r\n\r\nhello" },
        { "HTTP/1.1 204 No Content\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n" },
    };
    for (const Case& c : cases) {
        // A new server for each case, so that connection 1 is the one this case opened.
        PushServer local;
        local.setGreeting(c.response);
        recorder.blocks.clear();
        // The recorder lives across the cases and its count keeps growing: 0 to 1 in the first, 1
        // to 2 in the second.
        const int reportsBefore = recorder.reportCount();
        ASSERT_EQ(client->socketType(), 0);
        ASSERT_TRUE(client->connectToHostOnPort("127.0.0.1", local.port()));
        client->writeData("GET /version HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(test::pumpUntil([&] { return !recorder.blocks.empty(); })) << c.response;
        // Header and body arrive joined in a single block. The 204 answer has no Content-Length,
        // which counts as length 0, so its header is delivered alone without waiting for a body.
        EXPECT_EQ(recorder.blocks, std::vector<std::string> { c.delivered });
        EXPECT_EQ(recorder.reportCount(), reportsBefore + 1);
        EXPECT_FALSE(client->isConnected());
        EXPECT_TRUE(local.waitForClose(1, 5));
    }
}

TEST_F(SocketClientTest, OneShotHeaderAndBodyAreCapped)
{
    struct Case {
        const char* name;
        std::string response;
    };
    // The first answer sends 100 KiB without the blank line that ends a header. The second sends 5
    // bytes but announces 2000000000, which still fits an int, so the refusal must come from the
    // announced length and not from the bytes received.
    const Case cases[] = {
        { "header without an end", "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(100 * 1024, 'h') },
        { "body above the cap", "HTTP/1.1 200 OK\r\nContent-Length: 2000000000\r\n\r\nstart" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PushServer local;
        local.setGreeting(c.response);
        recorder.blocks.clear();
        const int reportsBefore = recorder.reportCount();
        ASSERT_TRUE(client->connectToHostOnPort("127.0.0.1", local.port()));
        client->writeData("GET /version HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.reportCount() == reportsBefore + 1; }));
        ASSERT_TRUE(recorder.lastError.has_value());
        EXPECT_EQ(recorder.lastError->code, static_cast<int>(platform::SocketErrorCode::ReadTooLong));
        EXPECT_TRUE(recorder.blocks.empty());
        EXPECT_TRUE(local.waitForClose(1, 5));
    }
}

TEST_F(SocketClientTest, ContentLengthFromAHeader)
{
    struct Case {
        const char* header;
        int length;
    };
    // The name matches in any case and the blank after the colon is optional. Digits are read up
    // to the first other character, so "12abc" gives 12; a missing header or a value without
    // digits gives 0.
    const Case cases[] = {
        { "HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", 42 },
        { "HTTP/1.1 200 OK\r\ncontent-length:7\r\n\r\n", 7 },
        { "HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 12abc\r\n\r\n", 12 },
        { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", 0 },
        { "HTTP/1.1 200 OK\r\nContent-Length: x\r\n\r\n", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocketClient::getContentLenFromHeader(c.header), c.length) << c.header;
}

TEST_F(SocketClientTest, TimeoutsAreExtendedByTheTimeAlreadySpent)
{
    platform::AsyncSocket socket;
    // The result is the extra time granted, equal to the time elapsed: 30 s spent gives 30 more,
    // 60 s gives 60 more. With nothing elapsed the extension must still be above zero.
    EXPECT_EQ(client->socketShouldTimeoutWriteWithTagElapsedBytesDone(socket, 1, 30, 0), 30);
    EXPECT_EQ(client->socketShouldTimeoutWriteWithTagElapsedBytesDone(socket, 1, 60, 10), 60);
    EXPECT_EQ(client->socketShouldTimeoutReadWithTagElapsedBytesDone(socket, 10001, 30, 0), 30);
    EXPECT_GT(client->socketShouldTimeoutReadWithTagElapsedBytesDone(socket, 1, 0, 0), 0);
}

TEST_F(SocketClientTest, AWriteThatTakesLongerThanItsTimeoutIsNotAbandoned)
{
    SilentPeer peer;
    ASSERT_NE(peer.port(), 0);
    client->setSocketType(1);
    ASSERT_TRUE(client->connectToHostOnPort("127.0.0.1", peer.port()));
    // Far more than the socket buffers hold while nobody reads.
    client->writeData(std::string(64 * 1024 * 1024, 'x'));
    // Comes after the write on purpose: the connection is already complete in the backlog, and
    // accepting it gives queuedBytes() a descriptor to ask.
    ASSERT_TRUE(peer.accept());
    // Bytes on the wire: the write and its timer have started.
    ASSERT_TRUE(test::pumpUntil([&] { return peer.queuedBytes() > 0; }));
    platform::RunLoop::main().poll();

    testing::internal::CaptureStderr();
    // The waits double: 30, then 30 + 30 = 60, then 60 + 60 = 120. The steps up to beforeThird add
    // up to 119 s and hold two questions; the last second reaches 120 and brings the third.
    platform::RunLoop::main().advance(30);   // asked at 30 s, extended by 30
    platform::RunLoop::main().advance(30);   // asked at 60 s, extended by 60
    platform::RunLoop::main().advance(59);
    const std::string beforeThird = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    platform::RunLoop::main().advance(1);    // asked at 120 s
    const std::string third = testing::internal::GetCapturedStderr();

    EXPECT_EQ(occurrences(beforeThird, "socket did timeout write"), 2);
    EXPECT_EQ(occurrences(third, "socket did timeout write"), 1);
    EXPECT_TRUE(client->isConnected());
    // No report after three expired timeouts means the write is still pending on the same
    // connection.
    EXPECT_EQ(recorder.reportCount(), 0);
}

}  // namespace
