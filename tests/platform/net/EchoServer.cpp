#include "tests/platform/net/EchoServer.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <memory>
#include <string_view>

namespace nettest {

namespace {

struct Session : std::enable_shared_from_this<Session> {
    explicit Session(asio::ip::tcp::socket socket) : socket(std::move(socket)) {}

    void read()
    {
        socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](asio::error_code error, std::size_t n) {
            if (error)
                return;
            const std::string_view text(self->buffer.data(), n);
            if (text.find("QUIT") != std::string_view::npos) {
                self->socket.close();
                return;
            }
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

} // namespace

EchoServer::EchoServer()
    : m_acceptor(m_context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    , m_port(m_acceptor.local_endpoint().port())
{
    accept();
    m_thread = std::thread([this] { m_context.run(); });
}

EchoServer::~EchoServer()
{
    m_context.stop();
    m_thread.join();
}

void EchoServer::accept()
{
    m_acceptor.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
        if (error)
            return;
        ++m_connections;
        std::make_shared<Session>(std::move(socket))->read();
        accept();
    });
}

} // namespace nettest
