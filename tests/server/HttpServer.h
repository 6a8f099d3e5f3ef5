#pragma once
// Loopback HTTP/1.1 server for the integration tests and the development
// server: per-route handlers and scripted answers, the request envelope
// (server key pair, "Content-Security: 1"), keep-alive, and a thread-safe
// record of every request. Handlers run on the server's own thread; every
// other member may be called from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/server/HttpMessage.h"
#include "tests/server/LoopbackListener.h"
#include "tests/server/RsaKeyPair.h"

namespace testserver {

class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 0;  // 0: a free port
    int rsaBits = 1024;
    std::shared_ptr<const RsaKeyPair> key;  // shared instead of generating one
    size_t maxHeaderBytes = 64 * 1024;
    size_t maxBodyBytes = 64 * 1024 * 1024;
    // Requests kept for the record; past it the oldest go.
    size_t maxRecordedRequests = 100000;
    std::chrono::milliseconds stallLimit{60000};  // a stalled answer is dropped after this
  };

  HttpServer();
  explicit HttpServer(Options options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return listener_.port(); }
  // "http://127.0.0.1:<port>/"
  std::string baseUrl() const;
  const RsaKeyPair& key() const { return *key_; }
  // What clients store as the server's public key.
  const std::string& publicKeyBase64() const { return key_->publicKeyBase64(); }

  // Routes match the path exactly (without the query); method "*" matches any
  // method. A route's scripted answers are used first, one per request, then
  // its handler; without either the answer is 404.
  void route(const std::string& method, const std::string& path, Handler handler);
  void route(const std::string& method, const std::string& path, Response fixed);
  void script(const std::string& method, const std::string& path, std::vector<Response> answers);
  // The answer to an enveloped request that cannot be opened (400 by default);
  // such a request never reaches a route.
  void setBadEnvelopeResponse(Response response);

  std::vector<Request> requests() const;
  size_t requestCount() const;
  std::optional<Request> lastRequest() const;
  // The latest request for `path` (without the query), of any method.
  std::optional<Request> lastRequestTo(const std::string& path) const;
  // Requests recorded for `path` (and `method`, unless it is "*").
  int hits(const std::string& method, const std::string& path) const;
  bool waitForRequests(size_t count, double seconds) const;
  bool waitForHits(const std::string& method, const std::string& path, int count,
                   double seconds) const;
  // TCP connections accepted so far.
  int connectionCount() const;
  // The server thread's time spent working out answers so far: opening
  // envelopes, running handlers, sealing and compressing; not waiting or
  // writing. A benchmark takes it out of a client's round trip, since the
  // client only waits meanwhile.
  std::chrono::nanoseconds answeringTime() const;
  void clearRecords();

 private:
  struct Connection;
  struct Route {
    Handler handler;
    std::deque<Response> scripted;
  };

  void accept(asio::ip::tcp::socket socket);
  asio::awaitable<void> serve(std::shared_ptr<Connection> connection);
  asio::awaitable<std::optional<Request>> readRequest(Connection& connection);
  // Sends `response` (which it may change) or acts it out; false when the
  // connection is finished.
  asio::awaitable<bool> respond(Connection& connection, const Request& request,
                                Response& response);
  void countAnswering(std::chrono::steady_clock::time_point since);
  void openEnvelopeOf(Request& request) const;
  void record(const Request& request);
  Response answer(const Request& request);
  void closeAll();
  int hitsLocked(const std::string& method, const std::string& path) const;

  Options options_;
  std::shared_ptr<const RsaKeyPair> key_;
  LoopbackListener listener_;

  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::map<std::pair<std::string, std::string>, Route> routes_;
  std::optional<Response> badEnvelope_;
  std::deque<Request> requests_;
  int connections_ = 0;
  std::atomic<std::int64_t> answeringNanos_{0};

  // Server thread only.
  std::vector<std::weak_ptr<Connection>> live_;
};

}  // namespace testserver
