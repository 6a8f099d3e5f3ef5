/*
 * Encodes and decodes percent escapes one byte at a time, so a character of several UTF-8 bytes
 * becomes several escapes. The one-argument encoder is the general one with the unreserved set as
 * its filter.
 */
#include "platform/text/PercentEncoding.h"

#include "platform/text/Utf8.h"

namespace platform::text {

namespace {

bool isUnreserved(unsigned char c)
{
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hexValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percentEncode(std::string_view text)
{
  return percentEncode(text, &isUnreserved);
}

std::string percentEncode(std::string_view text, bool (*keep)(unsigned char))
{
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // A plain char may be negative, which would index outside kHex. Byte 0xE5 gives digits 14 and
    // 5, so "%E5".
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::optional<std::string> percentDecode(std::string_view text, PlusMeans plus)
{
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An escaped plus, "%2B", takes the other branch and stays a plus in both modes.
    if (c == '+' && plus == PlusMeans::Space) {
      out += ' ';
    } else if (c == '%') {
      // Both digits must exist: at i = 0, "%41" passes (2 < 3) and "%4" fails (2 >= 2).
      if (i + 2 >= text.size())
        return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0)
        return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  // Checked on the whole result, since one character may span several escapes.
  if (!isValidUtf8(out))
    return std::nullopt;
  return out;
}

}  // namespace platform::text
