#pragma once
// The push channel's TCP client: one asynchronous socket, one request
// written, and what the server sends back cut into byte blocks for the
// delegate. Type 1 is the push stream (one block per Base64 line); type 0 a
// one-shot HTTP exchange (one block: header and body; a header past 64 KiB or
// a body past the socket's buffer limit ends the connection with an error
// instead). Call it on the main thread; the disconnection report reaches the
// delegate on the socket's thread.

#include "platform/net/AsyncSocket.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class SocketClient;

class SocketClientDelegate {
public:
    virtual ~SocketClientDelegate() = default;

    // Main thread. One decoded message (type 1) or one whole response
    // (type 0); `bytes` are valid only during the call.
    virtual void socketClientDidReceiveLen(SocketClient& client, const char* bytes, std::size_t len) {}
    // On the socket's thread: the connection ended (server, network, failed
    // attempt, or a local disconnect, then without an error).
    virtual void socketClientDisconnectWithError(SocketClient& client, const platform::SocketError* error) {}
};

class SocketClient : public platform::AsyncSocketDelegate {
public:
    static std::unique_ptr<SocketClient> init();
    ~SocketClient() override;

    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Starts an attempt without a time limit; false when it cannot start.
    bool connectToHostOnPort(const std::string& host, std::uint16_t port);
    // 30-second timeout, extended for as long as it takes; tag 1.
    void writeData(std::string_view bytes);
    bool isConnected() const;
    // The report arrives through the delegate before this returns; nothing
    // happens when already disconnected.
    void disconnect();
    // Forgets what was read of the push stream, as a new connection does.
    void resetStream();
    // Stops the socket's I/O thread when it runs; the next connection starts
    // a new one. Call after disconnect.
    void stopAsyncListenerThread();

    std::int32_t socketType() const { return m_socketType; }
    void setSocketType(std::int32_t type) { m_socketType = type; }
    SocketClientDelegate* delegate() const { return m_delegate.load(); }
    // Not owned.
    void setDelegate(SocketClientDelegate* delegate) { m_delegate = delegate; }

    // The value after a case-insensitive "Content-Length:", 0 without one.
    static int getContentLenFromHeader(std::string_view header);

    // Socket callbacks.
    void socketDidConnectToHostPort(platform::AsyncSocket&, const std::string& host, std::uint16_t port) override;
    void socketDidWriteDataWithTag(platform::AsyncSocket&, long tag) override;
    void socketDidReadDataWithTag(platform::AsyncSocket&, const platform::Data& data, long tag) override;
    void socketDidDisconnectWithError(platform::AsyncSocket&, const platform::SocketError* error) override;
    double socketShouldTimeoutWriteWithTagElapsedBytesDone(platform::AsyncSocket&, long tag, double elapsed,
                                                           std::size_t bytesDone) override;
    double socketShouldTimeoutReadWithTagElapsedBytesDone(platform::AsyncSocket&, long tag, double elapsed,
                                                          std::size_t bytesDone) override;

private:
    SocketClient();

    void deliver(std::string_view bytes);
    void receiveStream(const platform::Data& data);
    // True once the response header is gone from m_stream.
    bool dropHeader();
    void finishResponse();

    std::unique_ptr<platform::AsyncSocket> m_asyncSocket;
    std::string m_mutStrResponse;
    std::int32_t m_socketType { 0 };
    std::atomic<SocketClientDelegate*> m_delegate { nullptr };

    // Type 1: bytes not yet framed, and whether the response header (with
    // the line after it) has been dropped. Reset by each connection attempt.
    std::string m_stream;
    bool m_headerDropped { false };
};
