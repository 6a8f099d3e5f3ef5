#pragma once
// Texts in the fixed character fields of plain request records: stored
// zero-filled and cut on a whole UTF-8 character so that the NUL always
// fits, read back up to the NUL (or the whole width when a caller left no
// NUL). Any thread.

#include "platform/text/Utf8.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace logic {

template <std::size_t N>
void setFixedText(char (&field)[N], std::string_view text)
{
    const std::string kept = platform::text::cutToBytes(text, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, kept.data(), kept.size());
}

// A view into `field`: valid while the record is.
template <std::size_t N>
std::string_view fixedText(const char (&field)[N])
{
    return std::string_view(field, ::strnlen(field, N));
}

} // namespace logic
