/*
 * Writes a rectangle as the comma-separated text that a span keeps for each item drawn, and reads
 * it back for hit testing. Numbers are written with six decimals, so a value read back may differ
 * slightly from the one stored.
 */
#include "app/assistant/ShowNote.h"

#include <charconv>
#include <cstdio>

namespace {

// Reads the leading number of `part` the way a text-to-float conversion
// does: blanks skipped, whatever follows the number ignored, 0 when none.
double leadingNumber(std::string_view part)
{
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t'))
        part.remove_prefix(1);
    if (!part.empty() && part.front() == '+')
        part.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(part.data(), part.data() + part.size(), value);
    // The conversion stops at the first character that doesn't fit: "12.5px" gives 12.5, while
    // "abc" or a number out of range gives 0.
    return result.ec == std::errc() ? value : 0;
}

} // namespace

std::string ShowNote::getStringFromCGRect(const gfx::Rect& rect)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%f,%f,%f,%f", rect.origin.x, rect.origin.y, rect.size.width,
        rect.size.height);
    return buffer;
}

gfx::Rect ShowNote::getCGRectFromString(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    std::vector<std::string_view> parts;
    std::string_view rest = *text;
    for (;;) {
        auto comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        // The part after the last comma counts too, even when empty: "1,2,3," has four parts and
        // reads as 1, 2, 3, 0.
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (parts.size() != 4)
        return {};
    return { leadingNumber(parts[0]), leadingNumber(parts[1]), leadingNumber(parts[2]), leadingNumber(parts[3]) };
}
