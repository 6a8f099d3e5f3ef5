#pragma once
// An asynchronous TCP client socket. Its I/O runs on the process's "listener
// thread"; reads (of what has arrived, to a delimiter, of a length) and
// writes are queued with a tag and a timeout that the delegate may extend.
// Delegate callbacks arrive on the main loop, except the disconnection
// report, which runs on the socket's I/O thread inside the close (for a local
// disconnect() before it returns). Call it from the main thread; isConnected
// and isDisconnected from any thread.

#include "platform/core/Value.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class AsyncSocket;

inline constexpr const char* kSocketErrorDomain = "platform.socket";

enum class SocketErrorCode : int {
    BadConfig = 1,
    BadParam = 2,
    ConnectTimeout = 3,
    ReadTimeout = 4,
    WriteTimeout = 5,
    ReadTooLong = 6, // a read could not complete within its length limit
    Closed = 7,
};

struct SocketError {
    int code { 0 };
    // kSocketErrorDomain for SocketErrorCode values, else the system error
    // category ("asio.system", "asio.netdb", ...) with its error number.
    std::string domain;
    std::string description;
};

class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate() = default;

    virtual void socketDidConnectToHostPort(AsyncSocket&, const std::string& host, std::uint16_t port) {}
    virtual void socketDidReadDataWithTag(AsyncSocket&, const Data& data, long tag) {}
    virtual void socketDidWriteDataWithTag(AsyncSocket&, long tag) {}
    // Asked when a read or write runs out of time: more seconds (> 0) extend
    // it, anything else ends the connection with a timeout error.
    virtual double socketShouldTimeoutReadWithTagElapsedBytesDone(AsyncSocket&, long tag, double elapsed,
                                                                  std::size_t bytesDone)
    {
        return 0;
    }
    virtual double socketShouldTimeoutWriteWithTagElapsedBytesDone(AsyncSocket&, long tag, double elapsed,
                                                                   std::size_t bytesDone)
    {
        return 0;
    }
    // On the I/O thread, within the close, once the socket is disconnected;
    // it must not wait for the main thread. `error` is null after a local
    // disconnect().
    virtual void socketDidDisconnectWithError(AsyncSocket&, const SocketError* error) {}
};

class AsyncSocket {
public:
    explicit AsyncSocket(AsyncSocketDelegate* delegate = nullptr);
    // Closes without a disconnection report.
    ~AsyncSocket();

    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // Not owned. Clearing it silences every callback not yet delivered.
    void setDelegate(AsyncSocketDelegate* delegate);
    AsyncSocketDelegate* delegate() const;

    // Starts an attempt; false (with the reason) when it cannot start: no
    // delegate, no host, or not disconnected. The outcome arrives later as
    // socketDidConnectToHostPort or a disconnection report. A timeout <= 0
    // means none.
    bool connectToHostOnPort(const std::string& host, std::uint16_t port, SocketError* error = nullptr);
    bool connectToHostOnPortWithTimeout(const std::string& host, std::uint16_t port, double timeout,
                                        SocketError* error = nullptr);

    // Bytes received but not yet read are held up to this limit (4 MiB by
    // default); beyond it the socket stops receiving until a read takes them,
    // so a peer that sends while nobody reads is slowed by TCP instead of
    // filling memory. A read that cannot complete within the limit (a length
    // above it, a delimiter not found within it) ends the connection with a
    // ReadTooLong error. Takes effect for reads and receives that follow.
    void setMaxBufferedBytes(std::size_t limit);
    std::size_t maxBufferedBytes() const;

    // Queued in order; ignored while disconnected. Timeouts in seconds, <= 0
    // for none. A read to a delimiter includes the delimiter; `maxLength`
    // (0: the buffer limit) bounds it further.
    void readDataWithTimeoutTag(double timeout, long tag);
    void readDataToDataWithTimeoutTag(Data delimiter, double timeout, long tag, std::size_t maxLength = 0);
    void readDataToLengthWithTimeoutTag(std::size_t length, double timeout, long tag);
    void writeDataWithTimeoutTag(Data data, double timeout, long tag);

    // Closes at once, dropping queued reads and writes; the report arrives
    // before this returns. Nothing happens when already disconnected.
    void disconnect();

    bool isConnected() const;
    bool isDisconnected() const;

    // The shared I/O thread: running, and asking it to stop (it leaves within
    // about 0.1 s; the next connection starts a new one).
    static bool isListenerThreadRunning();
    static void stopListenerThread();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace platform
