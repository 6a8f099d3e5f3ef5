#include "tests/server/devserver/CacheHeaders.h"

#include <cstdint>
#include <cstdio>

#include "platform/text/AsciiCase.h"

namespace devserver {

namespace {

// The request's If-None-Match names `tag` (or is "*").
bool holds(const testserver::Request& request, const std::string& tag) {
  const auto field = request.header("If-None-Match");
  if (!field) return false;
  std::string_view rest = *field;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view item = platform::text::trimmedAsciiSpace(rest.substr(0, comma));
    // A weak comparison, as the standard has it for If-None-Match.
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == "*" || item == tag) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

// `response` with its caching fields and ETag, when it is a 200 answer.
testserver::Response withValidators(testserver::Response response, const std::string& cacheControl) {
  if (response.status != 200 || response.action != testserver::Response::Action::Answer) return response;
  response.headers.emplace_back("Cache-Control", cacheControl);
  response.headers.emplace_back("ETag", entityTagOf(response.body));
  return response;
}

// `answer` (made by withValidators), or a 304 with its caching fields when
// the request already holds its tag.
testserver::Response unchangedOr(const testserver::Request& request, testserver::Response answer) {
  const auto tag = testserver::findHeader(answer.headers, "ETag");
  if (!tag || request.method != "GET" || !holds(request, *tag)) return answer;
  testserver::Response unchanged;
  unchanged.status = 304;
  unchanged.headers.emplace_back("Cache-Control", testserver::findHeader(answer.headers, "Cache-Control").value_or(""));
  unchanged.headers.emplace_back("ETag", *tag);
  return unchanged;
}

}  // namespace

std::string entityTagOf(std::string_view body) {
  // FNV-1a: stable across runs, and a tag needs no more.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : body) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

testserver::Response withPictureValidators(testserver::Response picture) {
  return withValidators(std::move(picture), "max-age=" + std::to_string(kPictureFreshSeconds));
}

testserver::Response pictureAnswer(const testserver::Request& request, const testserver::Response& picture) {
  return unchangedOr(request, picture);
}

testserver::Response pageAnswer(const testserver::Request& request, testserver::Response response) {
  return unchangedOr(request, withValidators(std::move(response), "no-cache"));
}

bool isPage(const testserver::Response& response) {
  const auto type = testserver::findHeader(response.headers, "Content-Type");
  return type && type->rfind("text/html", 0) == 0;
}

}  // namespace devserver
