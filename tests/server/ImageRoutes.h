#pragma once
// Picture routes of the loopback server for download tests, under "/img/":
// pictures the test drew, a missing one, one that stalls after its headers,
// bytes that are no picture, a body larger than a cap and a PNG whose header
// claims a huge size (with almost no pixel data). Each call adds one route
// and returns its full address.

#include "tests/server/HttpServer.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace testserver {

class ImageRoutes {
 public:
  explicit ImageRoutes(HttpServer& server) : server_(server) {}

  // `bytes` (PNG or JPEG, told by the name's extension) at "/img/<name>".
  std::string picture(const std::string& name, std::string bytes);
  // 404.
  std::string missing();
  // Headers announcing a longer body, its first `firstBytes`, then silence.
  std::string stalled(std::size_t firstBytes = 16);
  // A 200 "image/jpeg" answer of plain text.
  std::string notAPicture();
  // A JPEG answer of `bytes` bytes.
  std::string oversized(std::size_t bytes);
  // A well-formed PNG of `width` x `height` whose pixel data is one empty
  // deflate block: refused by size, it costs nothing; decoded, it would
  // need gigabytes.
  std::string claimedHugePng(std::uint32_t width, std::uint32_t height);

  static std::string hugePngBytes(std::uint32_t width, std::uint32_t height);

  // Requests for a route returned above.
  int hits(const std::string& url) const;

 private:
  std::string pathOf(const std::string& url) const;
  std::string add(const std::string& name, Response response);

  HttpServer& server_;
};

}  // namespace testserver
