#pragma once
// Loopback push server: accepts the client's long-lived connection, reads its
// opening request (header lines as loosely spelled as clients send them, then
// Content-Length bytes), answers with a chunked response header and then
// writes whatever the test scripts: Base64 JSON frames, raw bytes, split
// writes with pauses, a close. Writes are queued per connection and done on
// the server's thread in order; every member may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpMessage.h"
#include "tests/server/LoopbackListener.h"

namespace testserver {

class PushServer {
 public:
  struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // 0: a free port
    size_t maxOpeningBytes = 64 * 1024;
    // The bytes kept of one connection; a client that sends more is closed.
    size_t maxReceivedBytes = 1024 * 1024;
  };

  struct Opening {
    std::string raw;  // every byte of the request
    std::string requestLine;
    Headers headers;
    std::string body;
    Pairs form;  // the body's pairs ("imei", "token")

    std::optional<std::string> header(std::string_view name) const;
  };

  PushServer();
  explicit PushServer(Options options);
  ~PushServer();
  PushServer(const PushServer&) = delete;
  PushServer& operator=(const PushServer&) = delete;

  uint16_t port() const { return listener_.port(); }
  // "127.0.0.1:<port>", the form the client's push address takes.
  std::string address() const;

  // "HTTP/1.1 200 OK" with chunked transfer encoding, ending in CRLF CRLF.
  static std::string responseHeader();
  // One frame: the length of the Base64 text in hex, CRLF, the Base64 of
  // `json`, CRLF.
  static std::string frame(std::string_view json);

  // Written on every connection as soon as its opening request is complete
  // (the response header by default; none writes nothing). Applies to
  // connections whose opening arrives afterwards.
  void setGreeting(std::optional<std::string> bytes);

  // Connections are numbered from 1 in the order they were accepted.
  int connectionCount() const;
  bool waitForConnections(int count, double seconds) const;
  bool waitForOpening(int connection, double seconds) const;
  std::optional<Opening> opening(int connection) const;
  // Everything read on the connection so far, the opening request included.
  std::string received(int connection) const;
  // False once either side closed the connection.
  bool isOpen(int connection) const;
  bool waitForClose(int connection, double seconds) const;

  // Queued writes; none is written before the connection's opening request
  // is complete and its greeting went out.
  void send(int connection, std::string bytes);
  // Several frames in one write.
  void sendFrames(int connection, const std::vector<std::string>& jsons);
  // `bytes` in two writes, the second `pause` after the first, cut at `at`.
  void sendSplit(int connection, const std::string& bytes, size_t at,
                 std::chrono::milliseconds pause);
  // Closes the connection after the writes queued before.
  void close(int connection);
  // True when every write queued so far was done (or dropped with the
  // connection).
  bool waitForSent(int connection, double seconds) const;

 private:
  struct Connection;
  struct Step {
    std::string bytes;
    std::chrono::milliseconds pauseBefore{0};
    bool close = false;
  };

  void accept(asio::ip::tcp::socket socket);
  asio::awaitable<void> readLoop(std::shared_ptr<Connection> connection);
  asio::awaitable<void> writeLoop(std::shared_ptr<Connection> connection);
  void enqueue(int connection, Step step);
  void startWriting(const std::shared_ptr<Connection>& connection);
  void markClosed(Connection& connection);
  std::shared_ptr<Connection> find(int connection) const;
  template <typename Predicate>
  bool waitUntil(double seconds, Predicate predicate) const;
  void closeAll();

  Options options_;
  LoopbackListener listener_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Connection>> connections_;
  std::optional<std::string> greeting_;
};

}  // namespace testserver
