/*
 * Accepts connections, records the requests it can parse and answers them from routes that tests
 * set up. Each connection has one coroutine, serve, which repeats the same steps: readRequest,
 * openEnvelopeOf, record, answer, respond. Routes, recorded requests and the connection count are
 * shared with the test threads and guarded by mutex_; recorded_ wakes threads that wait for a
 * request. Requests are recorded before they are answered, so a test can already see one whose
 * answer is still delayed.
 */
#include "tests/server/HttpServer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace testserver {

namespace {

using asio::use_awaitable;

const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Thrown for a request that cannot be parsed; answered with its status.
struct BadRequest : std::runtime_error {
  BadRequest(int status, const std::string& what) : std::runtime_error(what), status(status) {}
  int status;
};

// Parses the request line and header lines of `head` (which ends in CRLF CRLF).
void parseHead(std::string_view head, Request& request) {
  const size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const size_t sp1 = requestLine.find(' ');
  const size_t sp2 = requestLine.rfind(' ');
  // The target lies between the first and the last space, so "GET /a b HTTP/1.1" gives "/a b";
  // with a single space both positions agree and the line is refused.
  if (sp1 == std::string_view::npos || sp2 == sp1) throw BadRequest(400, "bad request line");
  request.method = std::string(requestLine.substr(0, sp1));
  request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
  request.version = std::string(requestLine.substr(sp2 + 1));
  if (request.version.rfind("HTTP/1.", 0) != 0) throw BadRequest(400, "bad HTTP version");

  const size_t question = request.target.find('?');
  // The path stays percent-encoded, and routes are matched against it as sent. Without a "?"
  // substr takes the whole target.
  request.path = request.target.substr(0, question);
  if (question != std::string::npos) {
    request.query = request.target.substr(question + 1);
    request.queryPairs = parseForm(request.query);
  }

  auto headers = parseHeaderLines(head.substr(lineEnd + 2));
  if (!headers) throw BadRequest(400, "bad header line");
  request.headers = std::move(*headers);
}

bool wantsKeepAlive(const Request& request) {
  const auto connection = request.header("Connection");
  if (connection && equalsIgnoringAsciiCase(*connection, "close")) return false;
  // HTTP/1.0 closes unless the client asks to keep the connection; later 1.x versions keep it
  // unless told to close.
  if (request.version == "HTTP/1.0") return connection && equalsIgnoringAsciiCase(*connection, "keep-alive");
  return true;
}

bool isForm(const Request& request) {
  const auto type = request.header("Content-Type");
  // A request without a Content-Type counts as a form too.
  return !type || type->find("x-www-form-urlencoded") != std::string::npos;
}

// Reads until `buffer` holds at least `size` bytes.
asio::awaitable<void> fillTo(asio::ip::tcp::socket& socket, std::string& buffer, size_t size) {
  if (buffer.size() >= size) co_return;
  // The read may bring in more than was asked for; the surplus stays in the buffer for the next
  // chunk or request.
  co_await asio::async_read(socket, asio::dynamic_buffer(buffer),
                            asio::transfer_at_least(size - buffer.size()), use_awaitable);
}

std::chrono::steady_clock::duration toDuration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

}  // namespace

// State of one TCP connection. The serve coroutine owns it through a shared_ptr, while live_ only
// refers to it weakly.
struct HttpServer::Connection {
  Connection(asio::ip::tcp::socket s, int n)
      : socket(std::move(s)), timer(socket.get_executor()), number(n) {}

  void close() {
    asio::error_code ignored;
    // Cancelling ends a pending delay with an error, which takes serve out of its loop. Both serve
    // and closeAll may call close, so errors from a socket that is already closed are ignored.
    timer.cancel();
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  asio::ip::tcp::socket socket;
  asio::steady_timer timer;
  int number = 0;
  std::string buffer;  // bytes read beyond the current request
};

HttpServer::HttpServer() : HttpServer(Options{}) {}

HttpServer::HttpServer(Options options)
    : options_(std::move(options)),
      key_(options_.key ? options_.key : std::make_shared<RsaKeyPair>(options_.rsaBits)),
      listener_(options_.address, options_.port) {
  // Started in the body, when all members are initialised, because a connection may arrive at
  // once.
  listener_.start([this](asio::ip::tcp::socket socket) { accept(std::move(socket)); });
}

HttpServer::~HttpServer() {
  listener_.stop([this] { closeAll(); });
}

std::string HttpServer::baseUrl() const {
  return "http://" + options_.address + ":" + std::to_string(port()) + "/";
}

void HttpServer::route(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  // Replaces only the handler; scripted answers still queued for the route stay and go out first.
  routes_[{method, path}].handler = std::move(handler);
}

void HttpServer::route(const std::string& method, const std::string& path, Response fixed) {
  // Each call returns a fresh copy, since respond moves the body out and adds headers to the
  // response it is given.
  route(method, path, [fixed = std::move(fixed)](const Request&) { return fixed; });
}

void HttpServer::script(const std::string& method, const std::string& path,
                        std::vector<Response> answers) {
  std::lock_guard lock(mutex_);
  auto& scripted = routes_[{method, path}].scripted;
  // Appended to what is still queued. Once the queue is used up the route falls back to its
  // handler, or to 404 when it has none.
  for (auto& answer : answers) scripted.push_back(std::move(answer));
}

void HttpServer::setBadEnvelopeResponse(Response response) {
  std::lock_guard lock(mutex_);
  badEnvelope_ = std::move(response);
}

std::vector<Request> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return {requests_.begin(), requests_.end()};
}

size_t HttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::optional<Request> HttpServer::lastRequest() const {
  std::lock_guard lock(mutex_);
  if (requests_.empty()) return std::nullopt;
  return requests_.back();
}

std::optional<Request> HttpServer::lastRequestTo(const std::string& path) const {
  std::lock_guard lock(mutex_);
  // Searched from the back, where the newest request is.
  for (auto it = requests_.rbegin(); it != requests_.rend(); ++it) {
    if (it->path == path) return *it;
  }
  return std::nullopt;
}

int HttpServer::hits(const std::string& method, const std::string& path) const {
  std::lock_guard lock(mutex_);
  return hitsLocked(method, path);
}

// The caller must hold mutex_. Only the requests still kept are counted, so clearRecords and the
// record limit lower the result. The method "*" matches all methods.
int HttpServer::hitsLocked(const std::string& method, const std::string& path) const {
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) {
    return r.path == path && (method == "*" || r.method == method);
  }));
}

bool HttpServer::waitForRequests(size_t count, double seconds) const {
  std::unique_lock lock(mutex_);
  // The wait gives up mutex_ while it sleeps, so that record can add requests. It returns at once
  // if the count is already reached, and false if the time runs out first.
  return recorded_.wait_for(lock, toDuration(seconds), [&] { return requests_.size() >= count; });
}

bool HttpServer::waitForHits(const std::string& method, const std::string& path, int count,
                             double seconds) const {
  std::unique_lock lock(mutex_);
  return recorded_.wait_for(lock, toDuration(seconds),
                            [&] { return hitsLocked(method, path) >= count; });
}

int HttpServer::connectionCount() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

void HttpServer::clearRecords() {
  std::lock_guard lock(mutex_);
  // The connection count is left alone, so connection numbers go on rising.
  requests_.clear();
}

void HttpServer::accept(asio::ip::tcp::socket socket) {
  int number = 0;
  {
    std::lock_guard lock(mutex_);
    number = ++connections_;
  }
  auto connection = std::make_shared<Connection>(std::move(socket), number);
  // Drops the entries of finished connections, which would otherwise pile up for as long as the
  // server runs.
  std::erase_if(live_, [](const auto& weak) { return weak.expired(); });
  // Must come before the move below, which leaves this pointer empty.
  live_.push_back(connection);
  // The coroutine's own shared_ptr parameter keeps the connection alive after this function
  // returns.
  asio::co_spawn(listener_.context(), serve(std::move(connection)), asio::detached);
}

// live_ is used here and in accept without mutex_, so the two must not run at the same time.
void HttpServer::closeAll() {
  for (const auto& weak : live_) {
    if (auto connection = weak.lock()) connection->close();
  }
  live_.clear();
}

asio::awaitable<void> HttpServer::serve(std::shared_ptr<Connection> connection) {
  try {
    for (;;) {
      // No temporaries in co_await expressions: GCC 12 destroys them wrongly.
      std::optional<Request> request;
      // A co_await is not allowed inside a catch handler, so the refusal is stored there and sent
      // afterwards.
      std::optional<Response> refusal;
      try {
        request = co_await readRequest(*connection);
      } catch (const BadRequest& bad) {
        refusal = Response::text(std::string(bad.what()) + "\n", bad.status);
        refusal->withHeader("Connection", "close");
      }
      if (refusal) {
        // Stands in for the request that could not be parsed; it has no envelope and no method, so
        // the refusal goes out unsealed and with its body.
        const Request unreadable;
        co_await respond(*connection, unreadable, *refusal);
        // After a parse error the start of the next request is unknown, so the connection cannot
        // be used further.
        break;
      }
      if (!request) break;
      // Taken after the request has arrived, so that waiting for the client does not count as
      // answering time.
      const auto start = std::chrono::steady_clock::now();
      // Opened before recording, so that the recorded copy holds the decrypted form or the
      // envelope error.
      openEnvelopeOf(*request);
      record(*request);
      const bool keepAlive = wantsKeepAlive(*request);
      Response response = answer(*request);
      countAnswering(start);
      if (!keepAlive) response.withHeader("Connection", "close");
      const bool open = co_await respond(*connection, *request, response);
      if (!open || !keepAlive) break;
    }
  } catch (const std::exception&) {
    // The peer went away or the server is stopping.
  }
  // Reached after a normal end as well as after an exception.
  connection->close();
}

asio::awaitable<std::optional<Request>> HttpServer::readRequest(Connection& connection) {
  auto& buffer = connection.buffer;
  auto& socket = connection.socket;
  size_t headEnd = 0;
  try {
    // Returns the length up to and including the blank line; the buffer may hold more, such as the
    // start of the body.
    headEnd = co_await asio::async_read_until(
        socket, asio::dynamic_buffer(buffer, options_.maxHeaderBytes), "\r\n\r\n", use_awaitable);
  } catch (const asio::system_error& error) {
    // not_found means that the buffer reached maxHeaderBytes without a blank line.
    if (error.code() == asio::error::not_found) throw BadRequest(431, "header too large");
    // The client closed between two requests, which is a normal end; closing in the middle of a
    // head is passed on as an error.
    if (error.code() == asio::error::eof && buffer.empty()) co_return std::nullopt;
    throw;
  }

  Request request;
  request.connection = connection.number;
  // The view points into the buffer, so parsing, which copies what it needs, has to finish before
  // the erase.
  parseHead(std::string_view(buffer).substr(0, headEnd), request);
  buffer.erase(0, headEnd);

  const auto expect = request.header("Expect");
  // Such a client may hold back the body until it sees this interim answer, so it must go out
  // before the body is read.
  if (expect && equalsIgnoringAsciiCase(*expect, "100-continue")) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    co_await asio::async_write(socket, asio::buffer(kContinue), use_awaitable);
  }

  const auto encoding = request.header("Transfer-Encoding");
  // Chunked framing takes precedence; a Content-Length beside it is not looked at.
  if (encoding && equalsIgnoringAsciiCase(*encoding, "chunked")) {
    for (;;) {
      const size_t lineEnd = co_await asio::async_read_until(
          socket, asio::dynamic_buffer(buffer, options_.maxHeaderBytes), "\r\n", use_awaitable);
      size_t size = 0;
      try {
        // Parsing stops at the first character that is not a hex digit, so a chunk extension is
        // ignored: "1A;x=1" gives 26.
        size = std::stoul(buffer.substr(0, lineEnd), nullptr, 16);
      } catch (const std::exception&) {
        throw BadRequest(400, "bad chunk size");
      }
      buffer.erase(0, lineEnd);
      if (size == 0) break;
      // Subtracted, not added: a chunk size near the top of size_t must not wrap past the check.
      if (size > options_.maxBodyBytes - request.body.size()) throw BadRequest(413, "body too large");
      // Two bytes more than the data, for the CR LF that closes the chunk; a chunk of 5 needs 7.
      co_await fillTo(socket, buffer, size + 2);
      request.body.append(buffer, 0, size);
      buffer.erase(0, size + 2);
    }
    // Trailer lines up to the empty one.
    for (;;) {
      const size_t lineEnd = co_await asio::async_read_until(
          socket, asio::dynamic_buffer(buffer, options_.maxHeaderBytes), "\r\n", use_awaitable);
      buffer.erase(0, lineEnd);
      // A length of 2 is the CR LF alone, the empty line that ends the body.
      if (lineEnd == 2) break;
    }
  } else if (const auto length = request.header("Content-Length")) {
    size_t size = 0;
    try {
      size = std::stoul(*length);
    } catch (const std::exception&) {
      throw BadRequest(400, "bad Content-Length");
    }
    if (size > options_.maxBodyBytes) throw BadRequest(413, "body too large");
    co_await fillTo(socket, buffer, size);
    request.body = buffer.substr(0, size);
    buffer.erase(0, size);
  }

  if (isForm(request)) request.form = parseForm(request.body);
  co_return request;
}

void HttpServer::openEnvelopeOf(Request& request) const {
  const auto security = request.header("Content-Security");
  if (!security || *security != "1") return;
  // A request without a body carries its envelope in the query.
  const Pairs fields = request.body.empty() ? request.queryPairs : parseForm(request.body);
  EnvelopeResult result = openEnvelope(*key_, fields);
  if (!result.opened) {
    request.envelopeError = result.error;
    // Removes the raw "rkey" and "body" pairs, which readRequest may have parsed as a form.
    request.form.clear();
    return;
  }
  // Copied before the next line moves the whole envelope, which keeps its own form.
  request.form = result.opened->form;
  request.envelope = std::move(result.opened);
}

void HttpServer::record(const Request& request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    // A long-running server keeps the newest only.
    while (requests_.size() > options_.maxRecordedRequests) requests_.pop_front();
  }
  // Notified after the lock is released, so a woken thread can take mutex_ straight away.
  recorded_.notify_all();
}

void HttpServer::countAnswering(std::chrono::steady_clock::time_point since) {
  const auto spent = std::chrono::steady_clock::now() - since;
  answeringNanos_ += std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count();
}

std::chrono::nanoseconds HttpServer::answeringTime() const {
  return std::chrono::nanoseconds(answeringNanos_.load());
}

// Picks the answer in a fixed order: envelope error, the route for the exact method, the "*"
// route, then 404. Within a route a scripted answer comes before the handler.
Response HttpServer::answer(const Request& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (!request.envelopeError.empty()) {
      return badEnvelope_ ? *badEnvelope_
                          : Response::text("bad envelope: " + request.envelopeError + "\n", 400);
    }
    auto found = routes_.find({request.method, request.path});
    if (found == routes_.end()) found = routes_.find({"*", request.path});
    if (found == routes_.end()) return Response::text("not found\n", 404);
    Route& route = found->second;
    if (!route.scripted.empty()) {
      // Taken out under the lock, so each scripted answer is given once even when several
      // connections ask together.
      Response next = std::move(route.scripted.front());
      route.scripted.pop_front();
      return next;
    }
    if (!route.handler) return Response::text("not found\n", 404);
    // Copied so that it runs without mutex_: a slow handler then holds up no other thread, and it
    // may itself call methods that lock, such as hits.
    handler = route.handler;
  }
  try {
    return handler(request);
  } catch (const std::exception& error) {
    // A throwing handler becomes an answer the test can see, where serve would otherwise just drop
    // the connection.
    return Response::text(std::string("handler failed: ") + error.what() + "\n", 500);
  }
}

// Carries out one response and returns whether the connection can take another request. The
// response is used up: its body is moved out and its headers are completed in place.
asio::awaitable<bool> HttpServer::respond(Connection& connection, const Request& request,
                                          Response& response) {
  auto& socket = connection.socket;
  // The delay comes before the action is looked at, so it also postpones a close or a reset.
  if (response.delay.count() > 0) {
    connection.timer.expires_after(response.delay);
    co_await connection.timer.async_wait(use_awaitable);
  }
  if (response.action == Response::Action::CloseWithoutAnswer) co_return false;
  if (response.action == Response::Action::Reset) {
    asio::error_code ignored;
    // A linger time of zero makes close send a TCP reset instead of an orderly end.
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
    co_return false;
  }

  const auto start = std::chrono::steady_clock::now();
  std::string body = std::move(response.body);
  // Sealing comes before compression and both before Content-Length, which has to count the bytes
  // as sent. A body of 20 bytes is padded to 24 and becomes 32 Base64 characters, so without gzip
  // the length is 32.
  if (response.sealed && request.envelope) body = sealReply(request.envelope->sessionKey, body);
  Headers& headers = response.headers;
  if (response.gzip) {
    body = gzipCompress(body);
    if (!findHeader(headers, "Content-Encoding")) headers.emplace_back("Content-Encoding", "gzip");
  }
  // A length or transfer encoding set by the route is kept, even if it does not fit the body.
  if (!findHeader(headers, "Content-Length") && !findHeader(headers, "Transfer-Encoding")) {
    headers.emplace_back("Content-Length", std::to_string(body.size()));
  }
  if (!findHeader(headers, "Connection")) headers.emplace_back("Connection", "keep-alive");

  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                     reasonPhrase(response.status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  // Cleared only now, so that Content-Length still tells the size a GET would have had.
  if (request.method == "HEAD") body.clear();
  countAnswering(start);

  if (response.action == Response::Action::StallAfterHeaders) {
    // Content-Length was fixed above from the full body, so the client goes on waiting for the
    // rest.
    body.resize(std::min(body.size(), response.stallAfterBytes));
    const std::array buffers{asio::buffer(head), asio::buffer(body)};
    co_await asio::async_write(socket, buffers, use_awaitable);
    // Silence until the client gives up, the server stops or the limit passes.
    connection.timer.expires_after(options_.stallLimit);
    // Closing the connection at the limit makes the read loop below fail and end. A cancelled wait
    // arrives with an error and does nothing.
    connection.timer.async_wait([&connection](const asio::error_code& ec) {
      if (!ec) connection.close();
    });
    std::array<char, 4096> sink;
    asio::error_code ec;
    // Input is read and thrown away, because a read is how the end of the connection is noticed;
    // redirect_error turns that end into ec instead of an exception.
    while (!ec) {
      co_await socket.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
    }
    co_return false;
  }

  const std::array buffers{asio::buffer(head), asio::buffer(body)};
  co_await asio::async_write(socket, buffers, use_awaitable);
  // Looked up in the headers just sent, so a route that sets "Connection: close" itself also ends
  // the connection.
  const auto connectionHeader = findHeader(headers, "Connection");
  co_return !(connectionHeader && equalsIgnoringAsciiCase(*connectionHeader, "close"));
}

}  // namespace testserver
