#pragma once
// MD5 and hex helpers of the request code, and the trailing-blank trim used
// on decrypted answers. Stateless; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The raw 16-byte MD5 digest of the text's bytes.
void md5Encode2ByteArray(std::string_view text, unsigned char out[16]);
// 32 upper-case hex digits; every caller passes false for the flag.
std::string md5Encode(std::string_view text, bool flag = false);
// "%.2X" per byte; none for no input.
std::optional<std::string> bytes2HexString(const unsigned char* bytes, std::size_t length);
// Cuts trailing NUL, tab, LF, CR and space characters.
void trim(std::string& text);
