#pragma once
// Byte codecs of the wire protocol as the loopback servers see it: Base64,
// percent-encoding, form texts and gzip bodies. Pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testserver {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: only the standard alphabet, length a multiple of 4, padding only at
// the end. Anything else gives none, so a sloppy encoder is noticed.
std::optional<std::string> base64Decode(std::string_view text);

// Every byte that is not an ASCII letter or digit becomes "%XX" (upper-case hex).
std::string percentEncode(std::string_view bytes);
// "%XX" becomes its byte; with plusIsSpace a "+" becomes a space (form and
// query rules). A malformed escape stays as it is.
std::string percentDecode(std::string_view text, bool plusIsSpace = true);

// Splits "a=1&b=2&" into decoded pairs; empty pieces are skipped and a piece
// without "=" gives an empty value.
Pairs parseForm(std::string_view text);
// The first value of `name` in `pairs`, if any.
std::optional<std::string> findValue(const Pairs& pairs, std::string_view name);

// gzip wrapper (zlib windowBits 31).
std::string gzipCompress(std::string_view bytes);
std::optional<std::string> gzipDecompress(std::string_view bytes);
// A valid gzip header followed by a deflate stream no inflater accepts.
std::string corruptGzip();

bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace testserver
