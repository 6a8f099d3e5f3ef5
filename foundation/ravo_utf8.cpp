/*
 * Finds where text can be cut by stepping back to the last character's lead byte.
 */
#include "foundation/ravo_utf8.h"

namespace {

size_t sequence_length(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC2 && lead < 0xE0)
        return 2;
    return 1;
}

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

size_t ravo_utf8_prefix(const char* text, size_t length)
{
    if (length == 0)
        return 0;
    size_t start = length - 1;
    while (start > 0 && length - start < 4 && is_continuation(text[start]))
        --start;
    if (is_continuation(text[start]))
        return length;
    size_t needed = sequence_length(static_cast<unsigned char>(text[start]));
    // For "a" and a three-byte character cut at length 3, start is 1 and 1 + 3 > 3, so 1 is
    // returned.
    return start + needed > length ? start : length;
}
