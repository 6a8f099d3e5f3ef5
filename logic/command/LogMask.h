#pragma once
// Masks secrets in text bound for a log or the console: the value of every
// form or query parameter and of every JSON member (a string, a number or
// another bare value) whose name ends in "token", "psw", "password", "pass"
// or "key" (any case) becomes "***". Stateless; any thread.

#include <string>
#include <string_view>

namespace logic {

std::string maskSecrets(std::string_view text);

} // namespace logic
