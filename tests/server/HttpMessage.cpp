/*
 * Parses and looks up headers, reads request fields and builds the answers that a route returns.
 * The Response factories only fill in a plain value: delays, stalls, resets, compression and
 * sealing are fields for the sender to carry out. The chaining methods change that value in place
 * and return it.
 */
#include "tests/server/HttpMessage.h"

namespace testserver {

// The first match wins when a name is repeated.
std::optional<std::string> findHeader(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<Headers> parseHeaderLines(std::string_view lines) {
  const auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
  };
  Headers headers;
  while (!lines.empty()) {
    const size_t end = lines.find("\r\n");
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 2);
    // The blank line that ends a request head lands here.
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    // Split at the first colon only: "Host: a:80" gives "Host" and "a:80".
    headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return headers;
}

std::optional<std::string> Request::header(std::string_view name) const {
  return findHeader(headers, name);
}

std::optional<std::string> Request::formValue(std::string_view name) const {
  return findValue(form, name);
}

std::string Request::fieldValue(std::string_view name) const {
  // A form value wins even when it is empty; the query counts only when the form lacks the name.
  if (auto value = formValue(name)) return *value;
  return queryValue(name).value_or("");
}

std::optional<std::string> Request::queryValue(std::string_view name) const {
  return findValue(queryPairs, name);
}

Response Response::json(std::string body, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
  return r;
}

Response Response::text(std::string body, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return r;
}

Response Response::empty(int status) {
  Response r;
  r.status = status;
  return r;
}

Response Response::gzipped(std::string json) {
  Response r = Response::json(std::move(json));
  r.gzip = true;
  return r;
}

Response Response::corruptGzip() {
  // The body already is gzip data, so the header is set by hand; the gzip flag would have it
  // compressed again into a valid stream.
  Response r = Response::json(testserver::corruptGzip());
  r.headers.emplace_back("Content-Encoding", "gzip");
  return r;
}

Response Response::stallAfterHeaders(size_t bodyBytesFirst) {
  // The announced length is longer than what is sent before the stall.
  Response r = Response::json(std::string(bodyBytesFirst + 64, ' '));
  r.action = Action::StallAfterHeaders;
  // With 10 the body is 74 bytes: Content-Length says 74 and 10 are sent.
  r.stallAfterBytes = bodyBytesFirst;
  return r;
}

Response Response::closeWithoutAnswer() {
  Response r;
  r.action = Action::CloseWithoutAnswer;
  return r;
}

Response Response::reset() {
  Response r;
  r.action = Action::Reset;
  return r;
}

Response& Response::withHeader(std::string name, std::string value) {
  // Appends without replacing, so a repeated name is sent twice and findHeader sees the first.
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

Response& Response::delayedBy(std::chrono::milliseconds pause) {
  delay = pause;
  return *this;
}

Response& Response::inEnvelope() {
  sealed = true;
  return *this;
}

}  // namespace testserver
