#pragma once
// A loopback server whose answer the test writes piece by piece, on the main
// run loop: a trickle, a steady but endless body, or one cut short. It takes
// one connection and reads its request first.

#include "platform/core/RunLoop.h"

#include <asio/ip/tcp.hpp>
#include <asio/read_until.hpp>
#include <asio/write.hpp>

#include <memory>
#include <optional>
#include <string>

namespace test {

class DripServer {
public:
    DripServer()
        : m_acceptor(platform::RunLoop::main().context(),
                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
        m_acceptor.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
            if (error)
                return;
            m_socket.emplace(std::move(socket));
            asio::async_read_until(*m_socket, asio::dynamic_buffer(m_request), "\r\n\r\n",
                                   [this](asio::error_code error, std::size_t) { m_asked = !error; });
        });
    }
    ~DripServer()
    {
        // Let the aborted handlers run while they can still see this object.
        m_acceptor.close();
        if (m_socket)
            m_socket->close();
        platform::RunLoop::main().poll();
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()) + path;
    }
    // Whether the request has been read.
    bool asked() const { return m_asked; }

    // Queues `bytes` behind what was sent before; `written` counts them once
    // they are handed to the kernel.
    void send(std::string bytes)
    {
        if (!m_socket)
            return;
        auto held = std::make_shared<std::string>(std::move(bytes));
        asio::async_write(*m_socket, asio::buffer(*held), [this, held](asio::error_code error, std::size_t) {
            if (!error)
                written += held->size();
        });
    }
    void close()
    {
        if (m_socket)
            m_socket->close();
    }

    std::size_t written { 0 };

private:
    asio::ip::tcp::acceptor m_acceptor;
    std::optional<asio::ip::tcp::socket> m_socket;
    std::string m_request;
    bool m_asked { false };
};

} // namespace test
