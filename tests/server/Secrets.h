#pragma once
// What the loopback services share for their tokens and pages: fresh random
// tokens, the secret compare and the plain HTML page. Any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace testserver {

// `bytes` random bytes as lower-case hex; throws when no random bytes are had.
std::string randomHex(size_t bytes);

// Compares without an early exit, so the time taken says nothing about how
// much of a secret matched. An empty secret matches nothing.
bool sameSecret(std::string_view a, std::string_view b);

// A whole HTML page: `title` as its title and heading, `text` one paragraph.
// Both go in as they are (the callers' own markup).
std::string htmlPage(const std::string& title, const std::string& text);

}  // namespace testserver
