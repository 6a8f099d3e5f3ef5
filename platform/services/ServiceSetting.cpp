/*
 * Looks in the user defaults first and then in the environment; an empty default counts as unset,
 * so it does not hide the variable.
 */
#include "platform/services/ServiceSetting.h"

#include "platform/storage/UserDefaults.h"

#include <cstdlib>

namespace platform {

std::string serviceSetting(std::string_view defaultsKey, const char* environmentVariable)
{
    std::string value = UserDefaults::standard().stringForKey(defaultsKey);
    if (!value.empty())
        return value;
    if (const char* fromEnvironment = std::getenv(environmentVariable))
        return fromEnvironment;
    return {};
}

}  // namespace platform
