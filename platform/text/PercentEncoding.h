#pragma once

// Percent-encoding of UTF-8 text for URLs and form bodies. Only the RFC 3986
// unreserved characters (A-Z a-z 0-9 - . _ ~) stay as they are; every other
// byte becomes %XX with upper-case hex digits. Pure functions, any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

std::string percentEncode(std::string_view text);
// The same with the bytes that `keep` accepts left as they are.
std::string percentEncode(std::string_view text, bool (*keep)(unsigned char));

enum class PlusMeans { Plus, Space };  // Space for application/x-www-form-urlencoded

// Nothing when an escape is malformed ("%", "%4", "%G1") or the decoded bytes
// are not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text, PlusMeans plus = PlusMeans::Plus);

}  // namespace platform::text
