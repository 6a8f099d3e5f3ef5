/*
 * Registers GET routes under "/img/" on a shared HttpServer, each answering with one fixed
 * response, and returns the absolute address a download client can fetch. The builders shape a
 * Response and pass it to `add`, which alone decides the path; `pathOf` undoes that naming, so
 * `hits` can look a returned address up in the server's record. The PNG helpers assemble a file in
 * memory, chunk by chunk.
 */
#include "tests/server/ImageRoutes.h"

#include <zlib.h>

#include <vector>

namespace testserver {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value)
{
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// A chunk is length, type, data and CRC. The length counts the data alone but the CRC covers type
// and data, so `start` is taken after the length is written. For the empty IEND that means length
// 0 and a CRC over four bytes.
void appendChunk(std::string& png, const char* type, const std::string& data)
{
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.append(type, 4);
  png += data;
  const auto* bytes = reinterpret_cast<const Bytef*>(png.data() + start);
  appendBigEndian(png, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(png.size() - start))));
}

std::string contentTypeOf(const std::string& name)
{
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0 ? "image/png" : "image/jpeg";
}

}  // namespace

std::string ImageRoutes::hugePngBytes(std::uint32_t width, std::uint32_t height)
{
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  // The explicit length is needed: without it the string would end at the first zero byte.
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  appendChunk(png, "IHDR", header);
  // A zlib stream of one final empty stored block.
  appendChunk(png, "IDAT", std::string("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
  appendChunk(png, "IEND", "");
  return png;
}

std::string ImageRoutes::add(const std::string& name, Response response)
{
  const std::string path = "/img/" + name;
  server_.route("GET", path, std::move(response));
  // The base address ends in "/", so the path gives up its own.
  return server_.baseUrl() + path.substr(1);
}

std::string ImageRoutes::picture(const std::string& name, std::string bytes)
{
  Response response = Response::text(std::move(bytes));
  response.headers.clear();
  response.withHeader("Content-Type", contentTypeOf(name));
  return add(name, std::move(response));
}

std::string ImageRoutes::missing() { return add("missing.png", Response::text("not found", 404)); }

std::string ImageRoutes::stalled(std::size_t firstBytes)
{
  return add("stalled.jpg", Response::stallAfterHeaders(firstBytes));
}

std::string ImageRoutes::notAPicture()
{
  Response response = Response::text("<html>this is no picture</html>");
  response.headers.clear();
  response.withHeader("Content-Type", "image/jpeg");
  return add("text.jpg", std::move(response));
}

std::string ImageRoutes::oversized(std::size_t bytes)
{
  std::string body(bytes, '\0');
  // FF D8 opens a JPEG; the rest of the body stays zero.
  body[0] = '\xff';
  body[1] = '\xd8';
  Response response = Response::text(std::move(body));
  response.headers.clear();
  response.withHeader("Content-Type", "image/jpeg");
  return add("oversized.jpg", std::move(response));
}

std::string ImageRoutes::claimedHugePng(std::uint32_t width, std::uint32_t height)
{
  return picture("huge.png", hugePngBytes(width, height));
}

std::string ImageRoutes::pathOf(const std::string& url) const
{
  const std::string base = server_.baseUrl();
  // Cutting the base also cuts the path's leading slash, so it is put back. Anything not under the
  // base is returned unchanged.
  return url.compare(0, base.size(), base) == 0 ? "/" + url.substr(base.size()) : url;
}

int ImageRoutes::hits(const std::string& url) const { return server_.hits("GET", pathOf(url)); }

}  // namespace testserver
