#pragma once
// A loopback TCP peer for the socket tests, on a thread of its own: it sends
// back whatever it receives, and closes the connection when the bytes "QUIT"
// arrive. Construct and destroy on one thread.

// Standard headers first, so Asio picks the same allocator everywhere.
#include <atomic>
#include <cstdint>
#include <thread>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

namespace nettest {

class EchoServer {
public:
    EchoServer();
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::uint16_t port() const { return m_port; }
    int connections() const { return m_connections.load(); }

private:
    void accept();

    asio::io_context m_context;
    asio::ip::tcp::acceptor m_acceptor;
    std::uint16_t m_port { 0 };
    std::atomic<int> m_connections { 0 };
    std::thread m_thread;
};

} // namespace nettest
