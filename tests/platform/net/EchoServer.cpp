/*
 * Echoes received bytes back over loopback connections, with one session per accepted socket.
 * Pending read and write handlers own their session, so it lives as long as work is outstanding,
 * while the server keeps only weak pointers for closing what is left at shutdown.
 */
#include "tests/platform/net/EchoServer.h"

#include <array>
#include <string_view>

namespace nettest {

struct EchoServer::Session : std::enable_shared_from_this<Session> {
    explicit Session(asio::ip::tcp::socket socket) : socket(std::move(socket)) {}

    void read()
    {
        socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](asio::error_code error, std::size_t n) {
            if (error)
                return;
            const std::string_view text(self->buffer.data(), n);
            // Each arrival is searched on its own, so the word must come within a single read.
            if (text.find("QUIT") != std::string_view::npos) {
                self->socket.close();
                return;
            }
            // The buffer serves both directions, so the next read waits until this write has
            // finished with it.
            asio::async_write(self->socket, asio::buffer(self->buffer.data(), n),
                              [self](asio::error_code error, std::size_t) {
                                  if (!error)
                                      self->read();
                              });
        });
    }

    asio::ip::tcp::socket socket;
    std::array<char, 4096> buffer {};
};

EchoServer::EchoServer()
{
    m_listener.start([this](asio::ip::tcp::socket socket) {
        ++m_connections;
        auto session = std::make_shared<Session>(std::move(socket));
        m_sessions.push_back(session);
        session->read();
    });
}

EchoServer::~EchoServer()
{
    m_listener.stop([this] {
        for (auto& weak : m_sessions) {
            if (auto session = weak.lock()) {
                asio::error_code ignored;
                session->socket.close(ignored);
            }
        }
    });
}

} // namespace nettest
