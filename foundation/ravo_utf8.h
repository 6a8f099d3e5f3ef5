#pragma once
// Cutting UTF-8 text to a byte limit without splitting a character. Any
// thread may call it.

#include <cstddef>

// The length of the longest prefix of text[0, length) that does not end in
// an incomplete multi-byte character. Bytes that are not UTF-8 count as whole.
size_t ravo_utf8_prefix(const char* text, size_t length);
