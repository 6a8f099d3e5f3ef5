#pragma once
// A loopback TCP peer for the socket tests, on the loopback listener's thread:
// it sends back whatever it receives, and closes the connection when the
// bytes "QUIT" arrive. Construct and destroy on one thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "tests/server/LoopbackListener.h"

namespace nettest {

class EchoServer {
public:
    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::uint16_t port() const { return m_listener.port(); }
    int connections() const { return m_connections.load(); }

private:
    struct Session;

    testserver::LoopbackListener m_listener { "127.0.0.1", 0 };
    std::atomic<int> m_connections { 0 };
    std::vector<std::weak_ptr<Session>> m_sessions; // server thread only
};

} // namespace nettest
