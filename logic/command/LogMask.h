#pragma once
// Masks secrets in text bound for a log or the console: the value of every
// form or query parameter and of every JSON member whose name ends in
// "token" (any case) becomes "***". Stateless; any thread.

#include <string>
#include <string_view>

namespace logic {

std::string maskSecrets(std::string_view text);

} // namespace logic
