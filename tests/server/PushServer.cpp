/*
 * Accepts push clients, records the HTTP request each one opens with, and then sends whatever the
 * test queues. Every connection has a read coroutine and, while there is something to send, one
 * write coroutine, both on the listener's thread. Public calls only count a step under the mutex
 * and post it to that thread; nothing is written until the opening request is complete. What tests
 * ask about is guarded by the mutex, and each change to it that a test can wait for is announced
 * through `changed_`.
 */
#include "tests/server/PushServer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <stdexcept>

namespace testserver {

namespace {

using asio::use_awaitable;

std::chrono::steady_clock::duration pushWaitDuration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// No header means a length of 0; a value that cannot be converted gives nullopt, which `readLoop`
// treats as an unusable opening.
std::optional<size_t> contentLength(const Headers& headers) {
  const auto value = findHeader(headers, "Content-Length");
  if (!value) return 0;
  try {
    return std::stoul(*value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

// Shared by the connection list, both coroutines and posted steps, so it lives as long as any of
// them needs it. It stays listed after closing, which keeps the numbers stable and its record
// readable.
struct PushServer::Connection {
  Connection(asio::ip::tcp::socket s, int n)
      : socket(std::move(s)), timer(socket.get_executor()), number(n) {}

  // Must be declared before `timer`, which is built from this socket's executor.
  asio::ip::tcp::socket socket;
  asio::steady_timer timer;
  const int number;

  // Guarded by the server's mutex.
  std::string received;
  std::optional<Opening> opening;
  bool open = true;
  // Steps promised so far; `done` counts those written or dropped. `waitForSent` waits for the two
  // to be equal, so every queued step must be counted as done exactly once.
  size_t queued = 0;
  size_t done = 0;

  // Server thread only.
  std::deque<Step> steps;
  bool ready = false;  // the opening request is complete
  bool writing = false;
};

std::optional<std::string> PushServer::Opening::header(std::string_view name) const {
  return findHeader(headers, name);
}

PushServer::PushServer() : PushServer(Options{}) {}

PushServer::PushServer(Options options)
    : options_(std::move(options)),
      listener_(options_.address, options_.port),
      greeting_(responseHeader()) {
  // Started last, since `accept` may run on the other thread at once and uses the members
  // initialised above.
  listener_.start([this](asio::ip::tcp::socket socket) { accept(std::move(socket)); });
}

PushServer::~PushServer() {
  // `stop` joins the thread before returning, so no coroutine runs while the members are
  // destroyed.
  listener_.stop([this] { closeAll(); });
}

std::string PushServer::address() const {
  return options_.address + ":" + std::to_string(port());
}

std::string PushServer::responseHeader() {
  return "HTTP/1.1 200 OK\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "Transfer-Encoding: chunked\r\n"
         "Connection: keep-alive\r\n"
         "\r\n";
}

// One HTTP chunk: the Base64 length in hex, CRLF, the text, CRLF. The JSON "{}" becomes "e30=" and
// is sent as "4\r\ne30=\r\n"; a text of 20 characters would start with "14".
std::string PushServer::frame(std::string_view json) {
  const std::string text = base64Encode(json);
  char length[24];
  std::snprintf(length, sizeof length, "%zx\r\n", text.size());
  return length + text + "\r\n";
}

// Read when an opening request completes, so connections past that point are unaffected. With
// nullopt nothing is sent on its own.
void PushServer::setGreeting(std::optional<std::string> bytes) {
  std::lock_guard lock(mutex_);
  greeting_ = std::move(bytes);
}

int PushServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(connections_.size());
}

// The predicate runs with the mutex held, so it may call `find` but no member that locks. It is
// tested before waiting, so a condition already met returns true at once.
template <typename Predicate>
bool PushServer::waitUntil(double seconds, Predicate predicate) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, pushWaitDuration(seconds), predicate);
}

// REQUIRES: mutex_ is held.
std::shared_ptr<PushServer::Connection> PushServer::find(int connection) const {
  // Numbers start at 1 in order of acceptance: connection 1 is at index 0. Others give nullptr,
  // also for a connection that has not arrived yet.
  if (connection < 1 || connection > static_cast<int>(connections_.size())) return nullptr;
  return connections_[static_cast<size_t>(connection - 1)];
}

bool PushServer::waitForConnections(int count, double seconds) const {
  return waitUntil(seconds, [&] { return static_cast<int>(connections_.size()) >= count; });
}

bool PushServer::waitForOpening(int connection, double seconds) const {
  return waitUntil(seconds, [&] {
    const auto c = find(connection);
    return c && c->opening;
  });
}

std::optional<PushServer::Opening> PushServer::opening(int connection) const {
  std::lock_guard lock(mutex_);
  const auto c = find(connection);
  return c ? c->opening : std::nullopt;
}

std::string PushServer::received(int connection) const {
  std::lock_guard lock(mutex_);
  const auto c = find(connection);
  return c ? c->received : std::string{};
}

// False for an unknown number too, so a false result does not prove that a connection was closed;
// `waitForClose` does.
bool PushServer::isOpen(int connection) const {
  std::lock_guard lock(mutex_);
  const auto c = find(connection);
  return c && c->open;
}

bool PushServer::waitForClose(int connection, double seconds) const {
  return waitUntil(seconds, [&] {
    const auto c = find(connection);
    return c && !c->open;
  });
}

// Also true when nothing was queued, and after a close, because dropped steps count as done. It
// does not tell whether the bytes went out.
bool PushServer::waitForSent(int connection, double seconds) const {
  return waitUntil(seconds, [&] {
    const auto c = find(connection);
    return c && c->done == c->queued;
  });
}

void PushServer::send(int connection, std::string bytes) {
  enqueue(connection, Step{std::move(bytes)});
}

void PushServer::sendFrames(int connection, const std::vector<std::string>& jsons) {
  std::string bytes;
  for (const auto& json : jsons) bytes += frame(json);
  // Joined into one step, so no other step can come between the frames.
  send(connection, std::move(bytes));
}

void PushServer::sendSplit(int connection, const std::string& bytes, size_t at,
                           std::chrono::milliseconds pause) {
  // For 10 bytes split at 4, four go out, then the pause, then six. A position past the end leaves
  // the second step empty: it pauses and writes nothing.
  at = std::min(at, bytes.size());
  enqueue(connection, Step{bytes.substr(0, at)});
  enqueue(connection, Step{bytes.substr(at), pause});
}

void PushServer::close(int connection) {
  // Closing takes its turn in the queue, so everything sent before it is written first.
  enqueue(connection, Step{{}, {}, true});
}

void PushServer::enqueue(int number, Step step) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = find(number);
    if (!connection) throw std::out_of_range("no push connection " + std::to_string(number));
    // Counted before the step is posted, so a `waitForSent` right after `send` cannot see the old
    // totals and return early.
    ++connection->queued;
  }
  asio::post(listener_.context(), [this, connection, step = std::move(step)]() mutable {
    connection->steps.push_back(std::move(step));
    startWriting(connection);
  });
}

void PushServer::startWriting(const std::shared_ptr<Connection>& connection) {
  // `writing` allows one write coroutine per connection; two would mix their bytes on the socket.
  // A step that arrives meanwhile is picked up by the running loop.
  if (!connection->ready || connection->writing || connection->steps.empty()) return;
  connection->writing = true;
  asio::co_spawn(listener_.context(), writeLoop(connection), asio::detached);
}

void PushServer::accept(asio::ip::tcp::socket socket) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    // The number is taken under the same lock as the push_back, so it always matches the position
    // that `find` computes.
    connection = std::make_shared<Connection>(std::move(socket),
                                              static_cast<int>(connections_.size()) + 1);
    connections_.push_back(connection);
  }
  changed_.notify_all();
  asio::co_spawn(listener_.context(), readLoop(std::move(connection)), asio::detached);
}

asio::awaitable<void> PushServer::readLoop(std::shared_ptr<Connection> connection) {
  std::string buffer;
  std::array<char, 4096> chunk;
  try {
    // Throws when the limit is reached without a blank line. `headEnd` counts the blank line, and
    // the buffer may already hold bytes beyond it.
    const size_t headEnd = co_await asio::async_read_until(
        connection->socket, asio::dynamic_buffer(buffer, options_.maxOpeningBytes), "\r\n\r\n",
        use_awaitable);
    // A view into `buffer`, so it must not be used after the read below, which may move the
    // buffer's storage.
    const std::string_view head(buffer.data(), headEnd - 4);
    const size_t lineEnd = head.find("\r\n");
    Opening opening;
    opening.requestLine = std::string(head.substr(0, lineEnd));
    if (lineEnd != std::string_view::npos) {
      opening.headers = parseHeaderLines(head.substr(lineEnd + 2)).value_or(Headers{});
    }
    const auto length = contentLength(opening.headers);
    if (!length || *length > options_.maxOpeningBytes) throw std::runtime_error("bad opening");
    // Only the shortfall is read: with a head of 100, a body of 50 and 120 bytes already here, at
    // least 30 more are awaited.
    if (buffer.size() < headEnd + *length) {
      co_await asio::async_read(connection->socket, asio::dynamic_buffer(buffer),
                                asio::transfer_at_least(headEnd + *length - buffer.size()),
                                use_awaitable);
    }
    opening.body = buffer.substr(headEnd, *length);
    opening.form = parseForm(opening.body);
    opening.raw = buffer.substr(0, headEnd + *length);

    std::optional<std::string> greeting;
    {
      std::lock_guard lock(mutex_);
      connection->received = buffer;
      connection->opening = std::move(opening);
      greeting = greeting_;
      // Counted in the same locked step that publishes the opening, so a test woken by
      // `waitForOpening` can go on to `waitForSent` and have the greeting included.
      if (greeting) ++connection->queued;
    }
    changed_.notify_all();
    // Steps queued before the opening are still waiting, as `ready` was false, and the greeting
    // has to go out ahead of them.
    if (greeting) connection->steps.push_front(Step{std::move(*greeting)});
    connection->ready = true;
    startWriting(connection);

    for (;;) {
      const size_t n = co_await connection->socket.async_read_some(asio::buffer(chunk), use_awaitable);
      bool full = false;
      {
        std::lock_guard lock(mutex_);
        // What a client sends is kept up to the cap; a client that sends
        // more is cut off.
        const size_t room = options_.maxReceivedBytes - std::min(options_.maxReceivedBytes, connection->received.size());
        // With a cap of 100 and 90 bytes held, 30 more leave room for 10: those are kept and the
        // connection is ended.
        connection->received.append(chunk.data(), std::min(n, room));
        full = n > room;
      }
      changed_.notify_all();
      if (full) break;
    }
  } catch (const std::exception&) {
    // The client closed, the opening was unusable, or the server is stopping.
  }
  {
    std::lock_guard lock(mutex_);
    // Keeps the part of an unusable opening that did arrive. After a complete one, `received` has
    // grown past `buffer` and must not be overwritten.
    if (!connection->opening) connection->received = buffer;
  }
  markClosed(*connection);
  // Writes queued before an opening that never came are dropped now.
  connection->ready = true;
  startWriting(connection);
}

asio::awaitable<void> PushServer::writeLoop(std::shared_ptr<Connection> connection) {
  while (!connection->steps.empty()) {
    // Moved into the coroutine so the bytes stay alive during the asynchronous write.
    const Step step = std::move(connection->steps.front());
    connection->steps.pop_front();
    bool open = false;
    {
      std::lock_guard lock(mutex_);
      // Looked up for each step, because the connection may have closed while the previous one was
      // waiting.
      open = connection->open;
    }
    // Once the connection is closed, what is left only counts as done.
    if (open) {
      try {
        if (step.pauseBefore.count() > 0) {
          connection->timer.expires_after(step.pauseBefore);
          // `markClosed` cancels this timer, which makes the wait throw, so a long pause does not
          // hold up a shutdown.
          co_await connection->timer.async_wait(use_awaitable);
        }
        if (step.close) {
          markClosed(*connection);
        } else if (!step.bytes.empty()) {
          co_await asio::async_write(connection->socket, asio::buffer(step.bytes), use_awaitable);
        }
      } catch (const std::exception&) {
        markClosed(*connection);
      }
    }
    {
      std::lock_guard lock(mutex_);
      // Reached after success, failure and skipping alike, which is what lets `waitForSent` finish
      // on a dead connection.
      ++connection->done;
    }
    changed_.notify_all();
  }
  // Nothing suspends between the last check for steps and this line, so a step posted to this
  // thread cannot be stranded in between.
  connection->writing = false;
}

// Runs on the server thread and may be called repeatedly for one connection, by the reader, the
// writer and `closeAll`; socket errors are therefore ignored. Closing the socket makes pending
// reads and writes fail, which ends their coroutines.
void PushServer::markClosed(Connection& connection) {
  asio::error_code ignored;
  connection.timer.cancel();
  connection.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  connection.socket.close(ignored);
  {
    std::lock_guard lock(mutex_);
    connection.open = false;
  }
  changed_.notify_all();
}

void PushServer::closeAll() {
  std::vector<std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex_);
    // Copied so the lock is released before `markClosed`, which takes it itself.
    all = connections_;
  }
  for (const auto& connection : all) markClosed(*connection);
}

}  // namespace testserver
