#pragma once
// Settings of the outside services (keys, not addresses of our server): the
// user default of that name, else the environment variable, else "". No
// service has a built-in value. Any thread.

#include <string>
#include <string_view>

namespace platform {

std::string serviceSetting(std::string_view defaultsKey, const char* environmentVariable);

}  // namespace platform
