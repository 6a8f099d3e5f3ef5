#pragma once
// The digest and text helpers the extension builds into itself (the
// application has its own copies; the extension links no application code).
// Pure functions, any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace ringward {

// MD5 of the text's bytes: the 16 raw bytes when `raw`, else 32 upper-case
// hex digits.
std::string md5Encode(std::string_view text, bool raw);

// Writes the 16 raw MD5 bytes of the text into `digest`.
void md5Encode2ByteArray(std::string_view text, unsigned char digest[16]);

// Two upper-case hex digits per byte in a new zero-terminated text that the
// caller releases with free(); null for no bytes (or no memory).
char* bytes2HexString(const unsigned char* bytes, std::size_t length);

// Ends the text before its trailing NUL, tab, line-feed, carriage-return and
// space bytes by writing a NUL after the last other byte; a buffer that ends
// in another byte is left as it is. Returns the length of what is kept.
std::size_t trim(char* buffer, std::size_t length);

} // namespace ringward
