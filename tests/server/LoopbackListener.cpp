/*
 * Runs an Asio context on its own thread and feeds accepted sockets to a handler there. The
 * constructor binds, `start` launches the accept loop and the thread, and `stop` posts the closing
 * work to that thread, waits for it to drain, then joins. The work guard keeps run() from
 * returning while nothing is pending.
 */
#include "tests/server/LoopbackListener.h"

#include <chrono>
#include <future>

namespace testserver {

namespace {

constexpr auto kDrainLimit = std::chrono::seconds(3);

}  // namespace

LoopbackListener::LoopbackListener(const std::string& address, uint16_t port)
    : work_(asio::make_work_guard(context_)),
      acceptor_(context_, asio::ip::tcp::endpoint(asio::ip::make_address(address), port)) {
  port_ = acceptor_.local_endpoint().port();
}

LoopbackListener::~LoopbackListener() {
  stop([] {});
}

void LoopbackListener::start(AcceptHandler onAccept) {
  onAccept_ = std::move(onAccept);
  asio::co_spawn(context_, acceptLoop(), asio::detached);
  std::promise<void> finished;
  finished_ = finished.get_future();
  thread_ = std::thread([this, finished = std::move(finished)]() mutable {
    context_.run();
    finished.set_value();
  });
}

void LoopbackListener::stop(const std::function<void()>& closeAll) {
  // Covers a second call and one before `start`; the destructor relies on it after an owner's own
  // stop.
  if (!thread_.joinable()) return;
  auto closed = std::make_shared<std::promise<void>>();
  asio::post(context_, [this, closed, &closeAll] {
    asio::error_code ignored;
    acceptor_.close(ignored);
    closeAll();
    closed->set_value();
  });
  work_.reset();
  // Everything is closed now, so run() returns on its own; whatever still
  // waits after the limit is dropped with the context instead of holding the
  // caller.
  const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
  // Both waits share one deadline, so together they last three seconds at most.
  if (closed->get_future().wait_until(deadline) == std::future_status::ready) {
    finished_.wait_until(deadline);
  }
  context_.stop();
  thread_.join();
}

asio::awaitable<void> LoopbackListener::acceptLoop() {
  for (;;) {
    asio::error_code ec;
    asio::ip::tcp::socket socket = co_await acceptor_.async_accept(
        asio::redirect_error(asio::use_awaitable, ec));
    // Closing the acceptor ends the loop here; after other errors the next accept is tried.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
    if (!ec) onAccept_(std::move(socket));
  }
}

}  // namespace testserver
