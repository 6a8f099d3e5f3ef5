/*
 * Runs one HTTP request at a time through libcurl and gathers the outcome in a Fetched. Two
 * callbacks append body bytes and header lines to that result while curl_easy_perform blocks. The
 * session keeps its handle between calls, and the free function makes a new session for a single
 * request.
 */
#include "tests/server/test/CurlSession.h"

namespace testserver::client {

namespace {

// libcurl may call this many times for one body, with data that has no terminating NUL. Returning
// any other count than it was given aborts the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// Called once for each header line, including the status line and the blank line at the end. Lines
// that yield no header are skipped but still reported as consumed, or libcurl would fail the
// transfer.
size_t appendHeader(char* data, size_t size, size_t count, void* target) {
  auto& headers = *static_cast<Headers*>(target);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();  // a new answer (after 100 Continue)
  } else if (const auto parsed = parseHeaderLines(line); parsed && !parsed->empty()) {
    headers.insert(headers.end(), parsed->begin(), parsed->end());
  }
  return size * count;
}

}  // namespace

CurlSession::CurlSession() : curl_(curl_easy_init()) {}

CurlSession::~CurlSession() { curl_easy_cleanup(curl_); }

Fetched CurlSession::fetch(const std::string& url, const FetchOptions& options) {
  Fetched result;
  // Clears the options of the previous request, such as its body or HEAD mode, but keeps live
  // connections open for reuse.
  curl_easy_reset(curl_);
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, options.method.c_str());
  // A custom method changes only the word sent; without NOBODY libcurl would wait for a body that
  // a HEAD answer never has.
  if (options.method == "HEAD") curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  if (options.body) {
    // libcurl does not copy these bytes, so options must outlive the transfer. The explicit size
    // lets a body contain NULs.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, options.body->data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body->size()));
  }
  curl_slist* headers = nullptr;
  for (const auto& line : options.headers) headers = curl_slist_append(headers, line.c_str());
  curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
  if (options.decodeContent) curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, options.timeoutMs);
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, appendHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &result.headers);
  result.code = curl_easy_perform(curl_);
  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
  // The list must stay alive until the transfer is over, so it is freed only here.
  curl_slist_free_all(headers);
  return result;
}

Fetched fetch(const std::string& url, const FetchOptions& options) {
  CurlSession session;
  return session.fetch(url, options);
}

}  // namespace testserver::client
