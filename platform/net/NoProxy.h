#pragma once
// The proxy exceptions every libcurl request of the stand-ins sets. Any thread.

#include <cstdlib>
#include <string>

namespace platform {

// Loopback never goes through a proxy, whatever the environment says; the
// environment's own exceptions are kept after it.
inline std::string noProxyList()
{
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : { "no_proxy", "NO_PROXY" }) {
        if (const char* value = std::getenv(name); value && *value)
            return list + "," + value;
    }
    return list;
}

} // namespace platform
