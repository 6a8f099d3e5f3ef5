#pragma once
// The parts of a URL, for requests and for logging without secrets: a logged
// address shows scheme, host and path only, never the query. Plain functions
// of their arguments; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Url {
    std::string scheme;   // lower case, e.g. "https"
    std::string host;     // empty for URLs without one, e.g. "file:///x"
    std::optional<unsigned> port;
    std::string path;     // "/" at least for http and https
    std::string query;    // without the "?"

    // Parses an absolute URL. Fails (no value) when the text has no scheme or
    // holds a byte that must be percent-encoded first (a space, a control
    // character, a non-ASCII byte, one of "<>\"^`{|}\\", or a stray "%").
    static std::optional<Url> parse(std::string_view text);
    // Whether parse() would succeed, without taking the parts out.
    static bool isValid(std::string_view text);

    // Percent-encodes (upper-case hex) every byte that parse() refuses and
    // keeps everything else, so existing "%XX" escapes survive and applying it
    // twice changes nothing.
    static std::string escapeInvalidCharacters(std::string_view text);

    // "scheme://host[:port]/path", without user info, query or fragment.
    std::string schemeHostPath() const;
};

// schemeHostPath() of `text` after escaping; "" when it cannot be parsed.
std::string loggableUrl(std::string_view text);

} // namespace platform
