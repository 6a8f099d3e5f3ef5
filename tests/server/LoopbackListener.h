#pragma once
// The common base of the loopback servers: an Asio context on a thread of its
// own, a TCP acceptor on a loopback address (port 0 picks a free one) and an
// accept loop that hands every new socket to the owner on that thread.
// Construct, `start`, and `stop` (or destroy) from one controlling thread.

// A standard header must come before Asio: Asio picks its allocator by a
// libstdc++ macro, and every translation unit has to pick the same one.
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <asio.hpp>

namespace testserver {

class LoopbackListener {
 public:
  using AcceptHandler = std::function<void(asio::ip::tcp::socket)>;

  // Binds and listens at once, so the port is known before `start`.
  LoopbackListener(const std::string& address, uint16_t port);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }
  asio::io_context& context() { return context_; }

  void start(AcceptHandler onAccept);
  // Closes the acceptor, runs `closeAll` on the server thread so the owner can
  // close its sockets and timers, lets the work drain (a few seconds at most,
  // then the context is stopped) and joins the thread. Idempotent.
  void stop(const std::function<void()>& closeAll);

 private:
  asio::awaitable<void> acceptLoop();

  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  AcceptHandler onAccept_;
  std::future<void> finished_;
  std::thread thread_;
};

}  // namespace testserver
