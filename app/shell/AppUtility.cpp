/*
 * Reads and writes server routes and settings as entries in the standard user defaults, with no
 * copy kept in memory. One group of entries is per domain, the other has fixed keys for the logic
 * library. setAddressForlogic and setPublicKeyForlogicByDomain copy from the first group to the
 * second, so a domain's values must be stored before either is called, and the copy does not
 * follow later changes.
 */
#include "app/shell/AppUtility.h"

#include "foundation/ravo_log.h"
#include "platform/storage/UserDefaults.h"

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// The parts are joined as they are, so the suffix must bring its own underscore: "acme" and
// "_alive" give "acme_alive". Setters, getters and comparisons must use the same suffix; changing
// one orphans the values already stored.
std::string domainKey(const std::string& domain, const char* suffix)
{
    return domain + suffix;
}

// Stores the text (or removes the key for nothing) and writes it out.
void storeText(const std::string& key, const std::optional<std::string>& value)
{
    // Only nullopt removes the key. An empty string is stored as an empty entry, which storedText
    // later reports as nothing.
    if (value)
        defaults().setObjectForKey(*value, key);
    else
        defaults().removeObjectForKey(key);
    defaults().synchronize();
}

std::optional<std::string> storedText(const std::string& key)
{
    const platform::Value value = defaults().objectForKey(key);
    // The type is tested first, so string() is read only from a value that holds text.
    if (!value.isString() || value.string().empty())
        return std::nullopt;
    return value.string();
}

bool differsFromStored(const std::string& key, const std::string& value)
{
    // Compares with the raw entry, not through storedText, so absent and empty differ here: for a
    // new value "", an absent key gives true and a stored "" gives false.
    const platform::Value stored = defaults().objectForKey(key);
    return !stored.isString() || stored.string() != value;
}

} // namespace

// The domain comes last in the setters but first in the Is...Change functions. Both are strings,
// so the compiler does not catch a swap.
void AppUtility::setRouteAddressDomain(const std::string& address, const std::string& domain)
{
    storeText(domainKey(domain, "_address"), address);
}

void AppUtility::setRouteAliveAddressDomain(const std::string& address, const std::string& domain)
{
    storeText(domainKey(domain, "_alive"), address);
}

void AppUtility::setRouteEnterpriseDomain(const std::string& name, const std::string& domain)
{
    storeText(domainKey(domain, "_EnterName"), name);
}

void AppUtility::setPublicKeyAddressDomain(const std::string& address, const std::string& domain)
{
    storeText(domainKey(domain, "_kPublicKeyAddress"), address);
}

void AppUtility::setPublicKeyDomain(const std::string& key, const std::string& domain)
{
    storeText(domainKey(domain, "_kPublicKey"), key);
}

std::optional<std::string> AppUtility::getRouteAddress(const std::string& domain)
{
    return storedText(domainKey(domain, "_address"));
}

std::optional<std::string> AppUtility::getRouteAliveAddress(const std::string& domain)
{
    return storedText(domainKey(domain, "_alive"));
}

std::optional<std::string> AppUtility::getRouteEnterprise(const std::string& domain)
{
    return storedText(domainKey(domain, "_EnterName"));
}

std::optional<std::string> AppUtility::getPublicKey(const std::string& domain)
{
    // An empty key encrypts nothing: it counts as no key, so a new one is asked for.
    return storedText(domainKey(domain, "_kPublicKey"));
}

std::optional<std::string> AppUtility::getPublicKeyAddress(const std::string& domain)
{
    return storedText(domainKey(domain, "_kPublicKeyAddress"));
}

// Goes through getPublicKey, so a key stored as "" answers false.
bool AppUtility::isHavePublicKey(const std::string& domain)
{
    return getPublicKey(domain).has_value();
}

// Ask before calling setRouteAddressDomain: once the new address is stored, the answer is false.
bool AppUtility::IsRouteAddressChangeUrl(const std::string& domain, const std::string& url)
{
    return differsFromStored(domainKey(domain, "_address"), url);
}

bool AppUtility::IsRouteAliveAddressChangeUrl(const std::string& domain, const std::string& url)
{
    return differsFromStored(domainKey(domain, "_alive"), url);
}

bool AppUtility::IsRouteEnterpriseChangeNewEnterName(const std::string& domain, const std::string& name)
{
    return differsFromStored(domainKey(domain, "_EnterName"), name);
}

void AppUtility::setAddressForlogic(const std::string& domain)
{
    const std::optional<std::string> route = getRouteAddress(domain);
    const std::optional<std::string> alive = getRouteAliveAddress(domain);
    // The suffix is appended without looking at the route's end: "host:80" becomes
    // "host:80/interface2/", and a route ending in a slash would get two. Without a route there is
    // no suffix alone either, but nullopt.
    const std::optional<std::string> address = route ? std::optional(*route + "/interface2/") : std::nullopt;
    // Both keys are written on each call, even when one value is missing, so an address of the
    // previously chosen domain cannot stay behind.
    storeText("kAddress", address);
    storeText("kAliveAddress", alive);
    RAVO_LOG_DETRC("SetRouteAddress[%s]:%s \n%s", domain.c_str(), address.value_or("").c_str(),
                   alive.value_or("").c_str());
}

void AppUtility::setPublicKeyAddressForlogic(const std::string& address)
{
    storeText("kPublicKeyAddress", address);
    RAVO_LOG_DETRC("SetPublicKeyAddress[ %s ] \n", address.c_str());
}

void AppUtility::setPublicKeyForlogic(const std::string& key)
{
    // An empty key is stored here as "", whereas setPublicKeyForlogicByDomain removes "rsakey"
    // when the domain's key is empty.
    storeText("rsakey", key);
}

void AppUtility::setPublicKeyForlogicByDomain(const std::string& domain)
{
    storeText("rsakey", getPublicKey(domain));
}

void AppUtility::setDomainEnterprise(bool byDomain)
{
    // The value is a bool, so it bypasses storeText and its synchronize call.
    defaults().setObjectForKey(byDomain, "kDomainEnter");
}

void AppUtility::setCurrentEnterprise(const std::string& name)
{
    storeText("kDomain", name);
}

void AppUtility::setHelpUrl(const std::optional<std::string>& address)
{
    if (address)
        defaults().setObjectForKey(*address, "kHelpUrl");
    else
        defaults().removeObjectForKey("kHelpUrl");
}

std::string AppUtility::getHelpUrl()
{
    return defaults().stringForKey("kHelpUrl");
}

std::string AppUtility::getAppleToken()
{
    return defaults().stringForKey("kCVRToken");
}
