/*
 * Converts between raw bytes and the text forms used in HTTP traffic: Base64, JSON strings,
 * percent-encoding, form bodies, multipart bodies and gzip. The functions keep no state between
 * calls. Base64, multipart and gzip decoding return nullopt for malformed input, while
 * percent-decoding passes bad escapes through and form parsing builds on that. For an upload,
 * multipartBoundary takes the boundary out of the content type, parseMultipart splits the body
 * with it, and findPart picks a part by name.
 */
#include "tests/server/Codec.h"

#include <cstdio>
#include <zlib.h>

#include <cctype>
#include <stdexcept>

namespace testserver {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet. It returns -1 for every other character, '=' included, so padding has
// to be handled before this is called.
int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

constexpr size_t kZlibChunk = 16384;

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over their
    // neighbours. "Man" packs to 0x4D616E, whose four 6-bit groups 19, 22, 5 and 46 give "TWFu".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  // One leftover byte fills two characters and two leftover bytes fill three, with '=' for the
  // remainder: "M" gives "TQ==" and "Ma" gives "TWE=".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Strict: the padding must be present, and blanks or line breaks are refused. Empty text decodes
// to an empty string, not to nullopt.
std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // '=' counts as padding only in the third or fourth place of the last group; anywhere else
      // it is refused. The zero keeps the shifts below valid, and the padding count decides how
      // many bytes are written: "TQ==" has two, so only 'M' comes out.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    const unsigned n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += static_cast<char>((n >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(n & 0xFF);
  }
  return out;
}

std::string jsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string percentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // The check against 0x80 keeps the result independent of the locale, in which isalnum may
    // accept higher bytes. Everything but ASCII letters and digits is escaped, even '-' and '.',
    // and a space becomes %20.
    if (std::isalnum(c) && c < 0x80) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Needs two hex digits after the '%'. Otherwise the sign is kept as ordinary text, so "100%"
    // and "%zz" come back unchanged.
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Splits at '&' and '=' before decoding, so an escaped %26 or %3D inside a value cannot split it.
// Order and repeated names are kept, and empty pieces are skipped: "a=1&&b" gives a with "1" and b
// with an empty value.
Pairs parseForm(std::string_view text) {
  Pairs pairs;
  while (!text.empty()) {
    const size_t amp = text.find('&');
    const std::string_view piece = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      pairs.emplace_back(percentDecode(piece), std::string{});
    } else {
      // Only the first '=' separates, so "a=b=c" gives the value "b=c".
      pairs.emplace_back(percentDecode(piece.substr(0, eq)), percentDecode(piece.substr(eq + 1)));
    }
  }
  return pairs;
}

// The first of several equal names wins, and case matters. nullopt means the name is absent, which
// differs from a present but empty value.
std::optional<std::string> findValue(const Pairs& pairs, std::string_view name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return std::nullopt;
}

namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The parameter `name` of a header value such as
// `form-data; name="a"; filename="b"`, with its quotes removed.
std::optional<std::string> headerParameter(std::string_view value, std::string_view name) {
  // Whatever stands before the first semicolon is the main value and is never taken for a
  // parameter. Each round looks at the text between one semicolon and the next.
  size_t start = value.find(';');
  while (start != std::string_view::npos) {
    const size_t end = value.find(';', start + 1);
    const std::string_view piece =
        trimBlanks(value.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos && equalsIgnoringAsciiCase(trimBlanks(piece.substr(0, eq)), name)) {
      std::string_view found = trimBlanks(piece.substr(eq + 1));
      // The length check stops a lone quote from counting as both the opening and the closing one.
      if (found.size() >= 2 && found.front() == '"' && found.back() == '"') {
        found = found.substr(1, found.size() - 2);
      }
      return std::string(found);
    }
    start = end;
  }
  return std::nullopt;
}

}  // namespace

// Returns the first line whose name matches, ignoring ASCII case. Lines without a colon are
// skipped, and the split is at the first colon, so the value may contain more of them.
std::optional<std::string> FormPart::header(std::string_view header) const {
  for (const std::string& line : headerLines) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos &&
        equalsIgnoringAsciiCase(trimBlanks(std::string_view(line).substr(0, colon)), header)) {
      return std::string(trimBlanks(std::string_view(line).substr(colon + 1)));
    }
  }
  return std::nullopt;
}

std::optional<std::string> multipartBoundary(std::string_view contentType) {
  // Some clients put a comma instead of a semicolon after the media type.
  const size_t cut = contentType.find_first_of(";,");
  if (!equalsIgnoringAsciiCase(trimBlanks(contentType.substr(0, cut)), "multipart/form-data") ||
      cut == std::string_view::npos) {
    return std::nullopt;
  }
  // headerParameter starts at a semicolon, so one is put in front whichever separator was found:
  // "multipart/form-data, boundary=x" becomes "; boundary=x" and yields "x".
  const std::string parameters = ";" + std::string(contentType.substr(cut + 1));
  auto boundary = headerParameter(parameters, "boundary");
  if (!boundary || boundary->empty()) return std::nullopt;
  return boundary;
}

std::optional<FormParts> parseMultipart(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  const std::string separator = "\r\n" + delimiter;
  // The body must open with the delimiter; text ahead of the first part is refused.
  if (body.substr(0, delimiter.size()) != delimiter) return std::nullopt;
  size_t pos = delimiter.size();
  FormParts parts;
  for (;;) {
    // At the top of each round `pos` stands just behind a delimiter. What follows decides the
    // case: "--" closes the body, a line break opens another part, and anything else is refused,
    // such as a longer word that merely begins with the boundary.
    const std::string_view rest = body.substr(pos);
    // Some clients end the body with the bare delimiter.
    if (rest.empty() && !parts.empty()) return parts;
    if (rest.substr(0, 2) == "--") {
      const std::string_view after = rest.substr(2);
      if (after.empty() || after == "\r\n") return parts;
      return std::nullopt;
    }
    if (rest.substr(0, 2) != "\r\n") return std::nullopt;
    pos += 2;
    FormPart part;
    // Header lines up to the blank line; a part may have none.
    for (;;) {
      const size_t lineEnd = body.find("\r\n", pos);
      if (lineEnd == std::string_view::npos) return std::nullopt;
      // A line break right at `pos` is the blank line that ends the headers.
      if (lineEnd == pos) {
        pos += 2;
        break;
      }
      part.headerLines.emplace_back(body.substr(pos, lineEnd - pos));
      pos = lineEnd + 2;
    }
    // The line break before a delimiter belongs to the separator, not to the content, so with
    // boundary "x" the text "a\r\n--x" gives the body "a". Line breaks inside the content survive,
    // and a part with no delimiter after it fails the whole parse.
    const size_t end = body.find(separator, pos);
    if (end == std::string_view::npos) return std::nullopt;
    part.body = std::string(body.substr(pos, end - pos));
    if (const auto disposition = part.header("Content-Disposition")) {
      part.name = headerParameter(*disposition, "name").value_or("");
      // Stays optional, so a part without a filename can be told from one whose filename is empty.
      part.filename = headerParameter(*disposition, "filename");
    }
    parts.push_back(std::move(part));
    pos = end + separator.size();
  }
}

// The pointer refers into `parts`, so it is valid only while that list lives and is not changed.
// Null means no part has the name.
const FormPart* findPart(const FormParts& parts, std::string_view name) {
  for (const FormPart& part : parts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

std::string gzipCompress(std::string_view bytes) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int rc = Z_OK;
  // All input is supplied up front, so every call uses Z_FINISH and the loop just adds room until
  // the stream ends. next_out is set anew each round because resize may move the buffer.
  while (rc == Z_OK || rc == Z_BUF_ERROR) {
    const size_t used = out.size();
    out.resize(used + kZlibChunk);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    zs.avail_out = static_cast<uInt>(kZlibChunk);
    rc = deflate(&zs, Z_FINISH);
    out.resize(used + kZlibChunk - zs.avail_out);
  }
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// Accepts a gzip wrapper only, not a zlib one. Partial output is dropped on failure, and bytes
// after the end of the first gzip stream are ignored.
std::optional<std::string> gzipDecompress(std::string_view bytes) {
  z_stream zs{};
  if (inflateInit2(&zs, 31) != Z_OK) return std::nullopt;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  int rc = Z_OK;
  for (;;) {
    const size_t used = out.size();
    out.resize(used + kZlibChunk);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    zs.avail_out = static_cast<uInt>(kZlibChunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    // A full chunk may mean that inflate still holds output, so the loop must go round again even
    // with no input left. With room to spare and no input, nothing more can come.
    const bool outputFull = zs.avail_out == 0;
    out.resize(used + kZlibChunk - zs.avail_out);
    // Stops at the end, on an error, and when the input ran out before the
    // end of the stream (a truncated body).
    if (rc != Z_OK || (!outputFull && zs.avail_in == 0)) break;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::string corruptGzip() {
  // Header: magic, deflate, no flags, no time, no extra flags, Unix. Then a
  // block of the reserved type 3, which every inflater refuses.
  static constexpr unsigned char kBytes[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x03, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The length is passed explicitly because the data contains zero bytes, at which a plain C
  // string would end.
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

}  // namespace testserver
