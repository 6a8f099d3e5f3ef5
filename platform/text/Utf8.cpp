/*
 * Walks UTF-8 text one character at a time, with decodeUtf8 deciding where a character ends and
 * whether it is well formed. The length, cutting and trimming helpers advance by the size it
 * returns, which is at least 1, so their loops end even on broken input. Case mapping instead goes
 * through an ICU string and back.
 */
#include "platform/text/Utf8.h"

#include <cstdint>
#include <cstring>

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include "platform/text/IcuSupport.h"

namespace platform::text {

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool isTrimmed(char32_t c, TrimSet set)
{
  if (c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR)
    return true;
  if (set == TrimSet::Whitespace)
    return false;
  // Unicode files line breaks under controls or line and paragraph separators, not space
  // separators, so they have to be listed here.
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Byte range of the whole characters inside UTF-16 units [start, end).
std::string_view sliceUtf16(std::string_view text, std::size_t start, std::size_t end)
{
  std::size_t unit = 0;
  std::size_t begin = text.size();
  std::size_t stop = text.size();
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    // text.size() marks begin as not found yet. A start inside a surrogate pair moves to the next
    // character: in "a", U+1F600, "b" with units [2, 4), the middle character starts at unit 1, so
    // the slice is "b".
    if (unit >= start && begin == text.size())
      begin = i;
    unit += c.utf16Units();
    if (unit > end) {
      stop = i;
      break;
    }
    i += c.size;
  }
  if (begin >= stop)
    return {};
  return text.substr(begin, stop - begin);
}

std::string mapCase(std::string_view text, bool upper)
{
  // The root locale keeps the result the same under every language setting, so "i" becomes a plain
  // "I" even on a Turkish system.
  icu::UnicodeString s = detail::toUnicode(text);
  if (upper)
    s.toUpper(icu::Locale::getRoot());
  else
    s.toLower(icu::Locale::getRoot());
  return detail::toUtf8(s);
}

}  // namespace

Utf8Char decodeUtf8(std::string_view text, std::size_t offset)
{
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[offset + k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return { lead, 1, true };

  std::size_t need = 0;
  char32_t cp = 0;
  // Bounds of the second byte exclude overlong forms, surrogates and > U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0)
      lo = 0xA0;
    if (lead == 0xED)
      hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0)
      lo = 0x90;
    if (lead == 0xF4)
      hi = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or anything above F4 cannot start a character; the
    // defaults give an invalid U+FFFD of one byte.
    return {};
  }

  std::size_t taken = 1;
  for (; taken <= need; ++taken) {
    // A broken or cut-off sequence takes only the bytes accepted so far, so the offending byte is
    // decoded next as a possible lead.
    if (offset + taken >= text.size())
      return { 0xFFFD, taken, false };
    const unsigned char b = byte(taken);
    const bool ok = taken == 1 ? (b >= lo && b <= hi) : isContinuation(b);
    if (!ok)
      return { 0xFFFD, taken, false };
    // Each continuation byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return { cp, taken, true };
}

bool isValidUtf8(std::string_view text)
{
  for (std::size_t i = 0; i < text.size();) {
    // Runs of ASCII, the bulk of what the server sends, go eight bytes a step.
    std::uint64_t eight = 0;
    if (i + sizeof eight <= text.size()) {
      // memcpy allows a read at any alignment; the mask then finds a high bit in any of the eight
      // bytes.
      std::memcpy(&eight, text.data() + i, sizeof eight);
      if ((eight & 0x8080808080808080ULL) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    const Utf8Char c = decodeUtf8(text, i);
    // The flag decides, not the code point, since a properly encoded U+FFFD is valid.
    if (!c.valid)
      return false;
    i += c.size;
  }
  return true;
}

std::size_t utf16Length(std::string_view text)
{
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    units += c.utf16Units();
    i += c.size;
  }
  return units;
}

std::string cutToUtf16Units(std::string_view text, std::size_t units)
{
  return std::string(sliceUtf16(text, 0, units));
}

std::string cutToBytes(std::string_view text, std::size_t bytes)
{
  std::size_t end = 0;
  while (end < text.size()) {
    // With bytes = 3, "a" followed by a three-byte character stops at 1, because the next end
    // would be 4.
    const std::size_t next = end + decodeUtf8(text, end).size;
    if (next > bytes)
      break;
    end = next;
  }
  return std::string(text.substr(0, end));
}

std::string substringUtf16(std::string_view text, std::size_t start, std::size_t length)
{
  // The sum saturates instead of wrapping, so a huge length means "to the end".
  const std::size_t end = length > SIZE_MAX - start ? SIZE_MAX : start + length;
  return std::string(sliceUtf16(text, start, end));
}

std::string trim(std::string_view text, TrimSet set)
{
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    if (!isTrimmed(c.codePoint, set)) {
      if (begin == text.size())
        begin = i;
      end = i + c.size;
    }
    i += c.size;
  }
  // Text made only of trimmed characters leaves begin at text.size() and end at 0.
  if (begin >= end)
    return {};
  return std::string(text.substr(begin, end - begin));
}

std::string toUpper(std::string_view text) { return mapCase(text, true); }

std::string toLower(std::string_view text) { return mapCase(text, false); }

}  // namespace platform::text
