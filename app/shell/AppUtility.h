#pragma once
// The server route of each enterprise (API address, push address, name,
// public-key address and key) kept in the user defaults under
// "<domain>_address" and the like, and the settings handed to the logic
// library ("kAddress", "kAliveAddress", "kPublicKeyAddress", "rsakey",
// "kDomainEnter"). Main thread.

#include <optional>
#include <string>

class AppUtility {
public:
    AppUtility() = delete;

    static void setRouteAddressDomain(const std::string& address, const std::string& domain);
    static void setRouteAliveAddressDomain(const std::string& address, const std::string& domain);
    static void setRouteEnterpriseDomain(const std::string& name, const std::string& domain);
    static void setPublicKeyAddressDomain(const std::string& address, const std::string& domain);
    static void setPublicKeyDomain(const std::string& key, const std::string& domain);

    // Nothing when absent or stored empty.
    static std::optional<std::string> getRouteAddress(const std::string& domain);
    static std::optional<std::string> getRouteAliveAddress(const std::string& domain);
    static std::optional<std::string> getRouteEnterprise(const std::string& domain);
    static std::optional<std::string> getPublicKey(const std::string& domain);
    static std::optional<std::string> getPublicKeyAddress(const std::string& domain);
    static bool isHavePublicKey(const std::string& domain);

    // False only when a value is stored and equals the new one.
    static bool IsRouteAddressChangeUrl(const std::string& domain, const std::string& url);
    static bool IsRouteAliveAddressChangeUrl(const std::string& domain, const std::string& url);
    static bool IsRouteEnterpriseChangeNewEnterName(const std::string& domain, const std::string& name);

    // "kAddress" = the domain's route address + "/interface2/" and
    // "kAliveAddress" = its push address; each is removed when the domain has
    // none, so the logic library never gets a made-up address.
    static void setAddressForlogic(const std::string& domain);
    static void setPublicKeyAddressForlogic(const std::string& address);
    static void setPublicKeyForlogic(const std::string& key);
    // setPublicKeyForlogic with the domain's key ("rsakey" removed without one).
    static void setPublicKeyForlogicByDomain(const std::string& domain);
    static void setDomainEnterprise(bool byDomain);
    static void setCurrentEnterprise(const std::string& name);
    // Nothing removes the address.
    static void setHelpUrl(const std::optional<std::string>& address);
    static std::string getHelpUrl();
    // The remote-notification token "kCVRToken", or "".
    static std::string getAppleToken();
};
