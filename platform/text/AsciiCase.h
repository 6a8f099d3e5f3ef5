#pragma once
// Comparisons that ignore the case of ASCII letters only, as protocol names
// (header fields, schemes, hosts, parameters) are compared. Bytes outside
// ASCII must match exactly. Pure functions, any thread.

#include <string_view>

namespace platform::text {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool endsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

}  // namespace platform::text
