#pragma once
// A libcurl easy handle kept across requests (so connections are reused) for
// the loopback servers' own tests. Test thread only.

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace testserver::client {

struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  Headers headers;  // of the final answer
  std::string body;

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

struct FetchOptions {
  std::string method = "GET";
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
  bool decodeContent = false;  // let libcurl undo Content-Encoding
  long timeoutMs = 10000;

  static FetchOptions send(std::string method, std::string body,
                           std::vector<std::string> headers = {}) {
    FetchOptions options;
    options.method = std::move(method);
    options.body = std::move(body);
    options.headers = std::move(headers);
    return options;
  }
};

class CurlSession {
 public:
  CurlSession();
  ~CurlSession();
  CurlSession(const CurlSession&) = delete;
  CurlSession& operator=(const CurlSession&) = delete;

  Fetched fetch(const std::string& url, const FetchOptions& options = {});

 private:
  CURL* curl_ = nullptr;
};

Fetched fetch(const std::string& url, const FetchOptions& options = {});

}  // namespace testserver::client
