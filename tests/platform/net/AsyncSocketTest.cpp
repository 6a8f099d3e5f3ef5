/*
 * Drives an asynchronous socket over real loopback connections and checks read framing, buffer
 * limits, timeouts, disconnection and the life of the socket's thread. A test queues operations,
 * then pumps the main run loop until the recording delegate shows the expected callback. Data
 * callbacks and timeout questions are expected on the main thread, while the disconnection report
 * comes on the socket's thread and is recorded under a lock. Timeouts follow a clock that tests
 * move with advance(), so the operation must have started before the clock is moved.
 */
#include "platform/net/AsyncSocket.h"

#include "platform/core/RunLoop.h"
#include "tests/platform/net/EchoServer.h"
#include "tests/support/TestSupport.h"

#include <asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::AsyncSocket;
using platform::Data;
using platform::RunLoop;
using platform::SocketError;
using platform::SocketErrorCode;

// Copies by length, so zero bytes inside the text survive and a literal's terminator is not
// included.
Data bytes(std::string_view text)
{
    return Data(text.begin(), text.end());
}

// Linux limits thread names to 15 characters plus a terminator, so the buffer has room to spare.
// The expected name "listener thread" is exactly 15 characters long.
std::string currentThreadName()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// One completed read with the tag it was queued under, so a test can match results to requests.
struct Read {
    std::string data;
    long tag;
};

// Main-thread callbacks are recorded as they come; the disconnection report,
// which runs on the socket's thread, under a lock.
class Recorder : public platform::AsyncSocketDelegate {
public:
    void socketDidConnectToHostPort(AsyncSocket&, const std::string& host, std::uint16_t port) override
    {
        onMain = onMain && RunLoop::isMainThread();
        connectedTo = host + ":" + std::to_string(port);
    }
    void socketDidReadDataWithTag(AsyncSocket&, const Data& data, long tag) override
    {
        onMain = onMain && RunLoop::isMainThread();
        reads.push_back({ std::string(data.begin(), data.end()), tag });
    }
    void socketDidWriteDataWithTag(AsyncSocket&, long tag) override
    {
        onMain = onMain && RunLoop::isMainThread();
        writes.push_back(tag);
    }
    double socketShouldTimeoutReadWithTagElapsedBytesDone(AsyncSocket&, long tag, double elapsed,
                                                          std::size_t bytesDone) override
    {
        onMain = onMain && RunLoop::isMainThread();
        timeoutAsks.push_back(elapsed);
        askedBytesDone = bytesDone;
        // The number of the question picks the answer: with { 30, 60, 0 } the first grants 30 more
        // seconds, the second 60, and the third declines. Questions past the end of the list, or
        // with an empty list, are declined with 0.
        const std::size_t ask = timeoutAsks.size() - 1;
        return ask < extensions.size() ? extensions[ask] : 0;
    }
    double socketShouldTimeoutWriteWithTagElapsedBytesDone(AsyncSocket&, long tag, double elapsed,
                                                           std::size_t) override
    {
        onMain = onMain && RunLoop::isMainThread();
        writeTimeoutAsks.push_back(elapsed);
        // Writes are never extended, so the first timeout question decides the outcome.
        return 0;
    }
    void socketDidDisconnectWithError(AsyncSocket& socket, const SocketError* error) override
    {
        std::lock_guard lock(mutex);
        ++disconnects;
        disconnectThread = currentThreadName();
        // Asked from inside the callback, to show that the socket already counts as disconnected
        // when the report is made.
        disconnectedWhenReported = socket.isDisconnected();
        // A null error leaves the optional empty, which is how a disconnect requested locally
        // shows up.
        if (error)
            this->error = *error;
    }

    // Polled from the main thread while the report may be running on the other one. The report
    // fills in all its fields within a single locked section, so once the count has gone up the
    // other fields are complete and can be read without the lock.
    int disconnectCount()
    {
        std::lock_guard lock(mutex);
        return disconnects;
    }

    // Each main-thread callback folds its own check into this flag, so a single call on a wrong
    // thread leaves it false for good.
    bool onMain { true };
    std::optional<std::string> connectedTo;
    std::vector<Read> reads;
    std::vector<long> writes;
    std::vector<double> timeoutAsks;
    std::vector<double> writeTimeoutAsks;
    std::vector<double> extensions;
    std::size_t askedBytesDone { 0 };

    // Guards the fields below it; the ones above belong to the main thread.
    std::mutex mutex;
    int disconnects { 0 };
    std::string disconnectThread;
    bool disconnectedWhenReported { false };
    std::optional<SocketError> error;
};

class AsyncSocketTest : public testing::Test {
protected:
    // Returns once the connection callback has arrived. The wait looks at connectedTo, so that
    // field must be empty before a second call or the wait would end at once on the old value.
    void connect()
    {
        ASSERT_TRUE(socket.connectToHostOnPort("127.0.0.1", server.port()));
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.connectedTo.has_value(); }));
    }

    // Members are destroyed in reverse order: the socket goes first, while its delegate and its
    // peer still exist. Moving the socket above the recorder would break that.
    nettest::EchoServer server;
    Recorder recorder;
    AsyncSocket socket { &recorder };
};

TEST_F(AsyncSocketTest, WriteQueuedBeforeConnectGoesOutAndTheThreeReadKindsComplete)
{
    ASSERT_TRUE(socket.connectToHostOnPort("127.0.0.1", server.port()));
    EXPECT_FALSE(socket.isDisconnected());
    // The 28 bytes are divided in queue order: the delimiter read takes 19 including the delimiter
    // itself, the length read takes 6, and the open read gets the remaining 3. Bytes past the end
    // of one read must stay buffered for the next, even when all arrive together.
    socket.writeDataWithTimeoutTag(bytes("HTTP/1.1 200 OK\r\n\r\nabcdefXYZ"), 30, 1);
    socket.readDataToDataWithTimeoutTag(bytes("\r\n\r\n"), 30, 10000);
    socket.readDataToLengthWithTimeoutTag(6, 30, 10001);
    socket.readDataWithTimeoutTag(-1, 7);

    ASSERT_TRUE(test::pumpUntil([&] { return recorder.reads.size() == 3; }));
    EXPECT_EQ(recorder.connectedTo, "127.0.0.1:" + std::to_string(server.port()));
    EXPECT_TRUE(socket.isConnected());
    EXPECT_EQ(recorder.writes, std::vector<long> { 1 });
    EXPECT_EQ(recorder.reads[0].data, "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(recorder.reads[0].tag, 10000);
    EXPECT_EQ(recorder.reads[1].data, "abcdef");
    EXPECT_EQ(recorder.reads[1].tag, 10001);
    EXPECT_EQ(recorder.reads[2].data, "XYZ");
    EXPECT_EQ(recorder.reads[2].tag, 7);
    EXPECT_TRUE(recorder.onMain);
}

TEST_F(AsyncSocketTest, ReadsWaitForEnoughDataAcrossSeveralArrivals)
{
    connect();
    socket.readDataToLengthWithTimeoutTag(10, -1, 2);
    socket.writeDataWithTimeoutTag(bytes("01234"), -1, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.writes.size() == 1; }));
    // The condition never holds, so this simply runs the loop for 0.1 seconds and gives a read
    // that completed too early, with 5 of its 10 bytes, time to show up.
    test::pumpUntil([] { return false; }, 0.1);
    EXPECT_TRUE(recorder.reads.empty());

    socket.writeDataWithTimeoutTag(bytes("56789tail"), -1, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.reads.size() == 1; }));
    // Fourteen bytes have arrived by now; the read takes exactly ten and must not hand over "tail"
    // with them.
    EXPECT_EQ(recorder.reads[0].data, "0123456789");
}

// The echo peer sends back what the client writes, so the client's writes
// are what it receives.
TEST_F(AsyncSocketTest, ReadThatCannotCompleteWithinItsLimitEndsTheConnection)
{
    // One read to queue, the bytes to echo back, and the outcome: a readLength above 0 is the size
    // the read must deliver.
    struct Case {
        const char* name;
        std::size_t bufferLimit;
        std::function<void(AsyncSocket&)> read;
        std::string sent;
        std::size_t readLength; // 0: the connection ends instead
    };
    const std::string line(2000, 'a');
    // The delimiter counts towards the limit. With a limit of 1000, 999 letters and a newline just
    // fit, while 1000 letters and a newline make 1001 and end the connection. Without a limit of
    // its own, a read is bounded by the buffer limit, and a length of 1001 can never be met by a
    // buffer limited to 1000.
    const Case cases[] = {
        { "delimiter within its limit", 4096,
          [](AsyncSocket& s) { s.readDataToDataWithTimeoutTag(bytes("\n"), -1, 1, 1000); }, line.substr(0, 999) + "\n",
          1000 },
        { "no delimiter within its limit", 4096,
          [](AsyncSocket& s) { s.readDataToDataWithTimeoutTag(bytes("\n"), -1, 1, 1000); }, line, 0 },
        { "delimiter just past its limit", 4096,
          [](AsyncSocket& s) { s.readDataToDataWithTimeoutTag(bytes("\n"), -1, 1, 1000); }, line.substr(0, 1000) + "\n",
          0 },
        { "no delimiter within the buffer limit", 1000,
          [](AsyncSocket& s) { s.readDataToDataWithTimeoutTag(bytes("\n"), -1, 1); }, line, 0 },
        { "length above the buffer limit", 1000,
          [](AsyncSocket& s) { s.readDataToLengthWithTimeoutTag(1001, -1, 1); }, line, 0 },
        { "length at the buffer limit", 1000,
          [](AsyncSocket& s) { s.readDataToLengthWithTimeoutTag(1000, -1, 1); }, line, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A read that is too long ends its connection, so each case gets a fresh client and
        // recorder and shares only the server. The client is declared second so that it is
        // destroyed before its delegate.
        Recorder local;
        AsyncSocket client(&local);
        client.setMaxBufferedBytes(c.bufferLimit);
        ASSERT_TRUE(client.connectToHostOnPort("127.0.0.1", server.port()));
        c.read(client);
        client.writeDataWithTimeoutTag(bytes(c.sent), -1, 1);
        if (c.readLength) {
            ASSERT_TRUE(test::pumpUntil([&] { return local.reads.size() == 1; }));
            EXPECT_EQ(local.reads[0].data.size(), c.readLength);
            EXPECT_TRUE(client.isConnected());
        } else {
            // Waiting on the locked count first makes the unlocked reads of the error below valid.
            ASSERT_TRUE(test::pumpUntil([&] { return local.disconnectCount() == 1; }));
            ASSERT_TRUE(local.error);
            EXPECT_EQ(local.error->code, static_cast<int>(SocketErrorCode::ReadTooLong));
            EXPECT_EQ(local.error->domain, platform::kSocketErrorDomain);
            EXPECT_TRUE(local.reads.empty());
        }
        client.disconnect();
    }
}

TEST_F(AsyncSocketTest, BytesNobodyReadsAreHeldAtTheLimitAndNoneIsLost)
{
    constexpr std::size_t limit = 256 * 1024;
    constexpr std::size_t chunk = 64 * 1024; // one receive may overshoot by this much
    constexpr std::size_t total = 16 * 1024 * 1024;
    socket.setMaxBufferedBytes(limit);
    connect();
    std::string sent(total, '\0');
    // The pattern repeats every 251 bytes, which does not divide the block sizes in use. Losing
    // one 64 KiB block would shift what follows by 25 positions, since 65536 mod 251 is 25, and
    // the comparison would notice.
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>(i % 251);
    socket.writeDataWithTimeoutTag(bytes(sent), -1, 1);
    // With no read queued, let the peer send what it can.
    test::pumpUntil([] { return false; }, 0.3);

    std::string received;
    std::size_t largest = 0;
    // One read is queued at a time and awaited, so the last recorded entry is the one just asked
    // for. Each takes what is buffered, which lets the socket receive more from the peer.
    while (received.size() < total) {
        const std::size_t before = recorder.reads.size();
        socket.readDataWithTimeoutTag(-1, 2);
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.reads.size() == before + 1; }));
        largest = std::max(largest, recorder.reads.back().data.size());
        received += recorder.reads.back().data;
    }
    // The largest delivery shows how much had piled up: it must stay under 256 + 64 = 320 KiB,
    // although 16 MiB were on offer during the pause.
    EXPECT_LT(largest, limit + chunk);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 16 MiB each.
    EXPECT_TRUE(received == sent);
    EXPECT_TRUE(socket.isConnected());
}

TEST_F(AsyncSocketTest, LocalDisconnectReportsOnTheSocketThreadBeforeReturning)
{
    connect();
    socket.disconnect();

    // Nothing is pumped between the call and this check, so the report must have finished on the
    // other thread by the time disconnect() returned.
    EXPECT_EQ(recorder.disconnectCount(), 1);
    EXPECT_FALSE(recorder.error);
    EXPECT_TRUE(recorder.disconnectedWhenReported);
    EXPECT_EQ(recorder.disconnectThread, "listener thread");
    EXPECT_TRUE(socket.isDisconnected());

    // A second disconnect on a closed socket must not produce a second report.
    socket.disconnect();
    EXPECT_EQ(recorder.disconnectCount(), 1);
}

TEST_F(AsyncSocketTest, RemoteCloseIsReportedWithAClosedError)
{
    connect();
    socket.readDataWithTimeoutTag(-1, 1);
    // The peer closes on these bytes without echoing them, so the queued read ends with the
    // connection instead of with data.
    socket.writeDataWithTimeoutTag(bytes("QUIT"), 30, 1);

    ASSERT_TRUE(test::pumpUntil([&] { return recorder.disconnectCount() == 1; }));
    EXPECT_EQ(recorder.disconnectThread, "listener thread");
    EXPECT_TRUE(recorder.disconnectedWhenReported);
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->code, static_cast<int>(SocketErrorCode::Closed));
    EXPECT_EQ(recorder.error->domain, platform::kSocketErrorDomain);
    EXPECT_FALSE(socket.isConnected());
}

TEST_F(AsyncSocketTest, RefusedConnectionIsReportedAfterTheAttemptStarted)
{
    std::uint16_t port = 0;
    {
        // Starting a server and destroying it yields a port that was just valid and no longer has
        // a listener, so connecting to it is refused.
        nettest::EchoServer gone;
        port = gone.port();
    }
    // A true result says only that the attempt has started. The refusal comes later through the
    // disconnection report, carrying the system's errno value as its code.
    ASSERT_TRUE(socket.connectToHostOnPort("127.0.0.1", port));
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.disconnectCount() == 1; }));
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->code, ECONNREFUSED);
    EXPECT_FALSE(recorder.connectedTo);
}

TEST_F(AsyncSocketTest, ConnectRefusesToStartWithoutDelegateHostOrWhileBusy)
{
    // Three ways to fail before any attempt begins: no delegate, an empty host, and an attempt
    // already under way. The same error object is reused, so each check relies on the failing call
    // having stored a new code.
    AsyncSocket orphan;
    SocketError error;
    EXPECT_FALSE(orphan.connectToHostOnPort("127.0.0.1", server.port(), &error));
    EXPECT_EQ(error.code, static_cast<int>(SocketErrorCode::BadConfig));

    EXPECT_FALSE(socket.connectToHostOnPort("", server.port(), &error));
    EXPECT_EQ(error.code, static_cast<int>(SocketErrorCode::BadParam));

    ASSERT_TRUE(socket.connectToHostOnPort("127.0.0.1", server.port()));
    EXPECT_FALSE(socket.connectToHostOnPort("127.0.0.1", server.port(), &error));
    EXPECT_EQ(error.code, static_cast<int>(SocketErrorCode::BadConfig));
}

TEST_F(AsyncSocketTest, ReadTimeoutIsExtendedByTheDelegateUntilItDeclines)
{
    recorder.extensions = { 30, 60, 0 };
    connect();
    // The timed read starts when the first one completes, leaving "y" behind.
    socket.readDataToLengthWithTimeoutTag(1, -1, 4);
    socket.readDataToDataWithTimeoutTag(bytes("\n"), 30, 5);
    socket.writeDataWithTimeoutTag(bytes("xy"), -1, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.reads.size() == 1; }));
    // Runs what the main loop still has queued before the clock moves; a timer set up after the
    // jump would count from a later moment.
    RunLoop::main().poll();

    RunLoop::main().advance(29.9);
    EXPECT_TRUE(recorder.timeoutAsks.empty());
    RunLoop::main().advance(0.1 + 30 + 60);
    // The questions carry the total time elapsed: 30 at first, 30 + 30 = 60 after the first
    // extension, and 60 + 60 = 120 after the second. The answer to the third is 0, which ends the
    // connection.
    EXPECT_EQ(recorder.timeoutAsks, (std::vector<double> { 30, 60, 120 }));
    // The one byte already held for the unfinished read is the leftover "y".
    EXPECT_EQ(recorder.askedBytesDone, 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.disconnectCount() == 1; }));
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->code, static_cast<int>(SocketErrorCode::ReadTimeout));
    EXPECT_TRUE(recorder.onMain);
}

TEST_F(AsyncSocketTest, WriteThatCannotFinishTimesOutWhenTheDelegateDeclinesToExtend)
{
    // A peer that never reads: the kernel's buffers fill and the write stalls.
    asio::io_context context;
    // Port 0 lets the system pick a free port, which local_endpoint() then reports.
    asio::ip::tcp::acceptor sink(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    ASSERT_TRUE(socket.connectToHostOnPort("127.0.0.1", sink.local_endpoint().port()));
    // 64 MiB is meant to be far more than the socket buffers on both ends can take in, so the
    // write stays unfinished.
    socket.writeDataWithTimeoutTag(Data(64 * 1024 * 1024, 'w'), 30, 3);
    // This blocks the main thread, so the connection has to be established without help from the
    // main run loop.
    asio::ip::tcp::socket peer = sink.accept();
    // Bytes at the peer mean the write, and with it its timer, has started.
    ASSERT_TRUE(test::pumpUntil([&] { return peer.available() > 0; }));
    RunLoop::main().poll();

    RunLoop::main().advance(30);
    EXPECT_EQ(recorder.writeTimeoutAsks, std::vector<double> { 30 });
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.disconnectCount() == 1; }));
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->code, static_cast<int>(SocketErrorCode::WriteTimeout));
    // A write that was sent only in part must not be reported as written.
    EXPECT_TRUE(recorder.writes.empty());
}

TEST_F(AsyncSocketTest, CompletedReadLeavesNoTimeoutBehind)
{
    ASSERT_TRUE(socket.connectToHostOnPort("127.0.0.1", server.port()));
    socket.readDataToDataWithTimeoutTag(bytes("\n"), 30, 5);
    socket.writeDataWithTimeoutTag(bytes("line\n"), 30, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.reads.size() == 1; }));

    // Jumps far beyond the 30 seconds given to both operations, so a timer left over from either
    // would fire here.
    RunLoop::main().advance(120);
    test::pumpUntil([] { return false; }, 0.1);
    EXPECT_TRUE(recorder.timeoutAsks.empty());
    EXPECT_EQ(recorder.disconnectCount(), 0);
    EXPECT_TRUE(socket.isConnected());
}

TEST_F(AsyncSocketTest, ConnectTimeoutEndsAnAttemptThatHangs)
{
    // A listener whose backlog is full drops further handshakes, so the
    // attempt neither succeeds nor fails by itself.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    // The address was bound with port 0, so the port the kernel chose has to be read back before
    // anyone can connect.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    // On Linux a backlog of 0 still admits one connection. The first filler takes that place and
    // the second makes sure that none is left.
    for (int i = 0; i < 2; ++i) {
        // Non-blocking, because a filler that finds the queue full would otherwise hang the test
        // in connect().
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }

    ASSERT_TRUE(socket.connectToHostOnPortWithTimeout("127.0.0.1", ntohs(address.sin_port), 5));
    // Real time passes here without a report, which shows that the attempt is truly hanging and
    // that moving the clock is what ends it.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder.disconnectCount(), 0);
    RunLoop::main().advance(5);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.disconnectCount() == 1; }));
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->code, static_cast<int>(SocketErrorCode::ConnectTimeout));

    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST_F(AsyncSocketTest, ListenerThreadIsNamedStopsQuicklyAndIsReplacedOnTheNextConnection)
{
    connect();
    const auto first = test::threadsNamed("listener thread");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(AsyncSocket::isListenerThreadRunning());

    socket.disconnect();
    AsyncSocket::stopListenerThread();
    EXPECT_FALSE(AsyncSocket::isListenerThreadRunning());
    const auto asked = std::chrono::steady_clock::now();
    // The running flag drops at once, but the thread itself exits a little later, so it is polled
    // for every 5 milliseconds. The 2 second cap keeps a stuck thread from hanging the test; the
    // actual requirement is the 300 milliseconds checked below.
    while (!test::threadsNamed("listener thread").empty() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(test::threadsNamed("listener thread").empty());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));

    // Without this the wait in connect() would be satisfied by the first connection's value.
    recorder.connectedTo.reset();
    connect();
    const auto second = test::threadsNamed("listener thread");
    ASSERT_EQ(second.size(), 1u);
    // A different entry shows that a new thread was started and the old one was not revived.
    EXPECT_NE(*second.begin(), *first.begin());
    socket.writeDataWithTimeoutTag(bytes("again"), 30, 1);
    socket.readDataToLengthWithTimeoutTag(5, 30, 2);
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.reads.size() == 1; }));
    EXPECT_EQ(recorder.reads[0].data, "again");
}

TEST_F(AsyncSocketTest, DisconnectWhileTheThreadIsStoppedRunsWithoutIt)
{
    connect();
    // With its thread gone, the socket cannot pass the report to it, yet disconnect() must still
    // deliver one and must not wait forever.
    AsyncSocket::stopListenerThread();
    socket.disconnect();
    EXPECT_EQ(recorder.disconnectCount(), 1);
    EXPECT_TRUE(socket.isDisconnected());
}

TEST_F(AsyncSocketTest, DestroyingTheSocketReportsNothing)
{
    // A separate socket is used so that it can be destroyed in mid-test while the recorder lives
    // on to notice a stray callback.
    auto doomed = std::make_unique<AsyncSocket>(&recorder);
    ASSERT_TRUE(doomed->connectToHostOnPort("127.0.0.1", server.port()));
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.connectedTo.has_value(); }));
    doomed->readDataWithTimeoutTag(10, 1);
    doomed.reset();
    test::pumpUntil([] { return false; }, 0.1);
    // Moves well past the 10 second timeout of the read that was pending at destruction; a
    // surviving timer would ask the recorder now.
    RunLoop::main().advance(60);
    EXPECT_EQ(recorder.disconnectCount(), 0);
    EXPECT_TRUE(recorder.timeoutAsks.empty());
}

} // namespace
