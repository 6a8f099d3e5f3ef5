/*
 * Turns positions counted in UTF-16 units into byte offsets by walking the UTF-8 text from its
 * start, then edits the bytes. Both ends of a range are found separately, the start rounded down
 * and the end rounded up, so no character is cut in half. The cost grows with the length of the
 * text.
 */
#include "platform/ui/TextRange.h"

#include "platform/text/Utf8.h"

namespace ui {
namespace {

// Walks characters: calls `step(byteOffset, byteLength, utf16Units)`.
template <class Step> void forEachCharacter(std::string_view text, Step step)
{
    for (std::size_t i = 0; i < text.size();) {
        const platform::text::Utf8Char c = platform::text::decodeUtf8(text, i);
        if (!step(i, c.size, c.utf16Units()))
            return;
        i += c.size;
    }
}

// Byte offset of the character boundary at or after `units`; npos past the end.
std::size_t byteOffset(std::string_view text, std::size_t units, bool roundUp)
{
    if (units == 0)
        return 0;
    std::size_t seen = 0;
    std::size_t result = std::string_view::npos;
    forEachCharacter(text, [&](std::size_t at, std::size_t bytes, std::size_t u) {
        // The wanted position falls inside a two-unit character. With one ASCII letter before such
        // a character of four bytes, position 2 gives byte 1 rounded down and byte 5 rounded up.
        if (seen + u > units) {
            result = roundUp ? at + bytes : at;
            return false;
        }
        seen += u;
        if (seen == units) {
            result = at + bytes;
            return false;
        }
        return true;
    });
    return result;
}

} // namespace

std::size_t utf16Length(std::string_view utf8)
{
    return platform::text::utf16Length(utf8);
}

std::size_t characterCount(std::string_view utf8)
{
    std::size_t count = 0;
    forEachCharacter(utf8, [&](std::size_t, std::size_t, std::size_t) {
        ++count;
        return true;
    });
    return count;
}

bool replaceTextRange(std::string& text, TextRange range, std::string_view replacement)
{
    std::size_t total = utf16Length(text);
    // Subtracting instead of adding location and length keeps a huge length from wrapping round
    // and passing the check.
    if (range.location > total || range.length > total - range.location)
        return false;
    std::size_t from = byteOffset(text, range.location, false);
    std::size_t to = byteOffset(text, range.location + range.length, true);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return false;
    text.replace(from, to - from, replacement);
    return true;
}

TextRange lastCharacterRange(std::string_view utf8)
{
    std::size_t total = utf16Length(utf8);
    std::size_t lastUnits = 0;
    forEachCharacter(utf8, [&](std::size_t, std::size_t, std::size_t u) {
        lastUnits = u;
        return true;
    });
    // Empty text leaves both numbers zero, giving { 0, 0 }.
    return { total - lastUnits, lastUnits };
}

} // namespace ui
