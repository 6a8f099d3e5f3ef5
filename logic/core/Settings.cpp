/*
 * Gives the logic library its configuration, each getter being a thin call into the platform
 * layer. Only the two server addresses go through textOr and so have fallbacks; the key and its
 * address are returned as the user defaults hold them. The request parameter getters build on the
 * value getters, so a changed token or device identifier shows up in the next body built.
 */
#include "logic/core/Settings.h"

#include <cstdlib>

#include "platform/core/DeviceRoot.h"
#include "platform/core/Value.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/QueryBuilder.h"

// CORVELA_DEFAULT_API_ADDRESS and CORVELA_DEFAULT_ALIVE_ADDRESS are settings
// of the build (logic/core/CMakeLists.txt).

namespace {

std::string userDefaultText(const char* key)
{
    return platform::UserDefaults::standard().stringForKey(key);
}

// Takes the first text that is not empty, in the order stored value, environment variable,
// built-in default. A variable that is set but empty counts as unset.
std::string textOr(std::string value, const char* environmentVariable, const char* builtIn)
{
    if (!value.empty())
        return value;
    if (const char* fromEnvironment = std::getenv(environmentVariable); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return builtIn;
}

// A missing item reads as the empty text, so callers cannot tell it from a stored empty one.
std::string keychainText(const char* item)
{
    return platform::Keychain::shared().get(item).value_or(std::string());
}

}  // namespace

std::string getAddress()
{
    return textOr(userDefaultText("kAddress"), "CORVELA_API_ADDRESS", CORVELA_DEFAULT_API_ADDRESS);
}

std::string getAliveAddress()
{
    return textOr(userDefaultText("kAliveAddress"), "CORVELA_ALIVE_ADDRESS", CORVELA_DEFAULT_ALIVE_ADDRESS);
}

std::string getPublicKeyAddress()
{
    return userDefaultText("kPublicKeyAddress");
}

std::string getPublicKey()
{
    return userDefaultText("rsakey");
}

bool isDomainEnterprise()
{
    return platform::UserDefaults::standard().boolForKey("kDomainEnter");
}

std::string getToken()
{
    return keychainText("kToken");
}

std::string getPass()
{
    return keychainText("kPass");
}

bool isEnglishArea()
{
    const platform::Value languages = platform::UserDefaults::standard().objectForKey("AppleLanguages");
    // Has to come before languages[0]: a missing or empty list has no first entry and counts as
    // English.
    if (!languages.isArray() || languages.array().empty())
        return true;
    // "zh-Hans-CN" gives false, "en-US" gives true; later entries in the list have no influence.
    return languages[0].string().find("zh") == std::string::npos;
}

std::string getDeviceUID()
{
    return platform::DeviceRoot::uniqueIdentifier();
}

std::string getPublicRequestParameter()
{
    return platform::text::QueryBuilder { { "imei", getDeviceUID() } }.str();
}

std::string getTokenRequestParameter()
{
    // Appended rather than `"&" + ...`, whose inlined insert GCC 12 takes
    // for an overlapping copy (-Wrestrict) in a release build.
    std::string parameter = "&";
    parameter += appendTokenRequestFirst();
    return parameter;
}

std::string appendTokenRequestFirst()
{
    return platform::text::QueryBuilder { { "token", getToken() } }.str();
}

std::string getDocumentDir()
{
    return platform::DeviceRoot::dataDirectory();
}

