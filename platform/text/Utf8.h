#pragma once

// UTF-8 text helpers: decoding, lengths in UTF-16 units, cutting on whole
// characters, trimming and case mapping. Texts are UTF-8 std::strings; an
// invalid byte sequence counts as one character (U+FFFD, one UTF-16 unit) and
// is never split. Pure functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

struct Utf8Char {
  char32_t codePoint { 0xFFFD };  // U+FFFD for an invalid sequence
  std::size_t size { 1 };         // bytes taken, at least 1
  bool valid { false };

  std::size_t utf16Units() const { return codePoint > 0xFFFF ? 2 : 1; }
};

// REQUIRES: offset < text.size()
// An invalid sequence takes its longest well-formed prefix (at least one byte).
Utf8Char decodeUtf8(std::string_view text, std::size_t offset);

bool isValidUtf8(std::string_view text);

std::size_t utf16Length(std::string_view text);

// The longest prefix of at most `units` UTF-16 units / `bytes` bytes that ends
// on a whole character: a surrogate pair or multi-byte sequence is never split.
std::string cutToUtf16Units(std::string_view text, std::size_t units);
std::string cutToBytes(std::string_view text, std::size_t bytes);

// The whole characters that lie inside UTF-16 units [start, start + length);
// the range is clamped to the text.
std::string substringUtf16(std::string_view text, std::size_t start, std::size_t length);

enum class TrimSet {
  Whitespace,             // tab and the Unicode space separators; line breaks stay
  WhitespaceAndNewlines,  // also U+000A-U+000D, U+0085, U+2028, U+2029
};
std::string trim(std::string_view text, TrimSet set = TrimSet::WhitespaceAndNewlines);

// Unicode case mapping, locale independent ("ß" upper-cases to "SS").
std::string toUpper(std::string_view text);
std::string toLower(std::string_view text);

}  // namespace platform::text
