#pragma once
// What the loopback HTTP server records of a request and what a route answers
// with, including the scripted misbehaviour (delays, stalls, dropped
// connections, gzip, enveloped answers). Plain values; any thread.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/server/Codec.h"
#include "tests/server/Envelope.h"

namespace testserver {

// In the order received or to be sent; names compare without regard to case.
using Headers = std::vector<std::pair<std::string, std::string>>;

std::optional<std::string> findHeader(const Headers& headers, std::string_view name);
// "Name:value" lines separated by CRLF; blanks around names and values are
// dropped, empty lines skipped. None when a line has no name and colon.
std::optional<Headers> parseHeaderLines(std::string_view lines);

struct Request {
  int connection = 0;  // 1-based number of the TCP connection it came on
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;
  std::string query;  // after the first "?", undecoded
  std::string version;
  Pairs queryPairs;
  Headers headers;
  std::string body;  // as sent, with any chunked framing removed
  // The form pairs: of the body for a form post, or the decrypted ones of an
  // enveloped request (whose raw "rkey"/"body" stay in `body`/`queryPairs`).
  Pairs form;
  std::optional<OpenedEnvelope> envelope;
  std::string envelopeError;  // set when "Content-Security: 1" could not be opened

  std::optional<std::string> header(std::string_view name) const;
  std::optional<std::string> formValue(std::string_view name) const;
  std::optional<std::string> queryValue(std::string_view name) const;
  // The form's value, else the query's, else empty.
  std::string fieldValue(std::string_view name) const;
};

struct Response {
  enum class Action {
    Answer,              // status line, headers, whole body
    StallAfterHeaders,   // headers and the first `stallAfterBytes` body bytes, then silence
    CloseWithoutAnswer,  // read the request, then close the connection
    Reset,               // read the request, then reset the connection
  };

  int status = 200;
  Headers headers;
  std::string body;
  Action action = Action::Answer;
  std::chrono::milliseconds delay{0};  // before anything is sent
  size_t stallAfterBytes = 0;
  bool gzip = false;    // send the body gzip-compressed with "Content-Encoding: gzip"
  bool sealed = false;  // send the body in the envelope of an enveloped request

  static Response json(std::string body, int status = 200);
  static Response text(std::string body, int status = 200);
  static Response empty(int status = 200);
  static Response gzipped(std::string json);
  static Response corruptGzip();
  static Response stallAfterHeaders(size_t bodyBytesFirst = 0);
  static Response closeWithoutAnswer();
  static Response reset();

  Response& withHeader(std::string name, std::string value);
  Response& delayedBy(std::chrono::milliseconds pause);
  Response& inEnvelope();
};

}  // namespace testserver
