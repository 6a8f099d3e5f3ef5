/*
 * Exercises the AppUtility functions that keep settings per enterprise, and checks that choosing
 * an enterprise passes its values on to the logic library's free getters such as getAddress().
 * Most tests write through AppUtility, then read back through its getters, the raw defaults keys
 * or the library. The standard user defaults are the shared state, and the tests count on the
 * settings they read being absent at the start. Within a test the order of steps matters, since
 * later checks look for values left over from earlier ones.
 */
#include "app/shell/AppUtility.h"

#include "ShellFixture.h"
#include "logic/core/Settings.h"
#include "platform/storage/UserDefaults.h"

#include <functional>

namespace {

using shelltest::ShellTest;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// The fallback checks compare against the CORVELA_DEFAULT_ constants, so an address set in the
// developer's environment would make them fail.
class AppUtilityTest : public ShellTest {
protected:
    // The logic library's built-in addresses unless the environment names others.
    test::ScopedEnv noApiOverride { "CORVELA_API_ADDRESS", nullptr };
    test::ScopedEnv noAliveOverride { "CORVELA_ALIVE_ADDRESS", nullptr };
};

// One table row, letting three settings share the same checks. Mind the argument order: set takes
// the value first and the enterprise second, while get and changed take the enterprise first.
struct RouteSetting {
    const char* key;
    std::function<void(const std::string&, const std::string&)> set;
    std::function<std::optional<std::string>(const std::string&)> get;
    std::function<bool(const std::string&, const std::string&)> changed;
};

TEST_F(AppUtilityTest, RouteSettingsAreKeptPerEnterprise)
{
    // Keys are spelled out in full, enterprise name plus suffix ("acme" + "_address"), so a change
    // to the stored key format fails here.
    const RouteSetting settings[] = {
        { "acme_address", AppUtility::setRouteAddressDomain, AppUtility::getRouteAddress,
          AppUtility::IsRouteAddressChangeUrl },
        { "acme_alive", AppUtility::setRouteAliveAddressDomain, AppUtility::getRouteAliveAddress,
          AppUtility::IsRouteAliveAddressChangeUrl },
        { "acme_EnterName", AppUtility::setRouteEnterpriseDomain, AppUtility::getRouteEnterprise,
          AppUtility::IsRouteEnterpriseChangeNewEnterName },
    };
    for (const RouteSetting& setting : settings) {
        SCOPED_TRACE(setting.key);
        EXPECT_EQ(setting.get("acme"), std::nullopt);
        EXPECT_TRUE(setting.changed("acme", "v1")) << "nothing stored";

        setting.set("v1", "acme");
        EXPECT_EQ(defaults().stringForKey(setting.key), "v1");
        EXPECT_EQ(setting.get("acme"), "v1");
        EXPECT_EQ(setting.get("other"), std::nullopt);
        EXPECT_FALSE(setting.changed("acme", "v1"));
        EXPECT_TRUE(setting.changed("acme", "v2"));
        // "other" has nothing stored, so "v1" is new to it even though acme already holds that
        // value.
        EXPECT_TRUE(setting.changed("other", "v1"));

        setting.set("", "acme");
        EXPECT_EQ(setting.get("acme"), std::nullopt) << "an empty route is no route";
        // A missing route and an empty candidate compare as equal, so clearing a route twice is
        // not a change.
        EXPECT_FALSE(setting.changed("acme", ""));
    }
}

TEST_F(AppUtilityTest, SettersWriteTheDefaultsThroughAtOnce)
{
    AppUtility::setRouteAddressDomain("http://10.0.0.5:8080", "acme");
    AppUtility::setPublicKeyAddressDomain("http://10.0.0.5:8080/key", "acme");
    AppUtility::setCurrentEnterprise("acme");
    // A second instance on the same path reads what was saved, so a value held only in the first
    // instance's memory would fail.
    platform::UserDefaults fromDisk(defaults().path());
    EXPECT_EQ(fromDisk.stringForKey("acme_address"), "http://10.0.0.5:8080");
    EXPECT_EQ(fromDisk.stringForKey("acme_kPublicKeyAddress"), "http://10.0.0.5:8080/key");
    EXPECT_EQ(fromDisk.stringForKey("kDomain"), "acme");
}

TEST_F(AppUtilityTest, TheEnterprisesAddressesAreHandedToTheLogicLibrary)
{
    AppUtility::setRouteAddressDomain("http://10.0.0.5:8080", "acme");
    AppUtility::setRouteAliveAddressDomain("10.0.0.5:9090", "acme");
    // This enterprise gets no alive address, so that switching to it can reveal one left over from
    // acme.
    AppUtility::setRouteAddressDomain("http://10.0.0.6", "lonely");

    AppUtility::setAddressForlogic("acme");
    // The route gains "/interface2/" on the way, whereas the alive address is passed on as stored.
    EXPECT_EQ(defaults().stringForKey("kAddress"), "http://10.0.0.5:8080/interface2/");
    EXPECT_EQ(getAddress(), "http://10.0.0.5:8080/interface2/");
    EXPECT_EQ(getAliveAddress(), "10.0.0.5:9090");

    AppUtility::setAddressForlogic("lonely");
    EXPECT_EQ(getAddress(), "http://10.0.0.6/interface2/");
    EXPECT_TRUE(defaults().objectForKey("kAliveAddress").isNull());
    EXPECT_EQ(getAliveAddress(), CORVELA_DEFAULT_ALIVE_ADDRESS);

    AppUtility::setAddressForlogic("unknown");
    // With no route stored, the suffix must not be saved alone as "/interface2/".
    EXPECT_TRUE(defaults().objectForKey("kAddress").isNull()) << "no made-up address";
    EXPECT_EQ(getAddress(), CORVELA_DEFAULT_API_ADDRESS);

    AppUtility::setPublicKeyAddressForlogic("http://10.0.0.5:8080/pubkey");
    EXPECT_EQ(getPublicKeyAddress(), "http://10.0.0.5:8080/pubkey");
}

TEST_F(AppUtilityTest, PublicKeysPerEnterpriseAndTheOneTheLogicLibraryUses)
{
    EXPECT_FALSE(AppUtility::isHavePublicKey("acme"));
    AppUtility::setPublicKeyDomain("MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC", "acme");
    EXPECT_TRUE(AppUtility::isHavePublicKey("acme"));
    EXPECT_FALSE(AppUtility::isHavePublicKey("other"));
    EXPECT_EQ(AppUtility::getPublicKey("acme"), "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC");

    AppUtility::setPublicKeyForlogicByDomain("acme");
    EXPECT_EQ(getPublicKey(), "MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC");
    // This variant takes the key itself, not an enterprise name, and leaves a value for the next
    // lookup to clear.
    AppUtility::setPublicKeyForlogic("other-key");
    EXPECT_EQ(getPublicKey(), "other-key");
    AppUtility::setPublicKeyForlogicByDomain("other");
    EXPECT_EQ(getPublicKey(), "") << "an enterprise without a key clears it";

    AppUtility::setPublicKeyDomain("", "acme");
    EXPECT_FALSE(AppUtility::isHavePublicKey("acme")) << "an empty key is asked for again";
}

TEST_F(AppUtilityTest, EnterpriseFlagsHelpAddressAndPushToken)
{
    AppUtility::setDomainEnterprise(true);
    EXPECT_TRUE(isDomainEnterprise());
    AppUtility::setDomainEnterprise(false);
    EXPECT_FALSE(isDomainEnterprise());
    // A false result alone could also come from an absent key, so the stored type is checked too.
    EXPECT_TRUE(defaults().objectForKey("kDomainEnter").isBool());

    EXPECT_EQ(AppUtility::getHelpUrl(), "");
    AppUtility::setHelpUrl("http://10.0.0.5/help.html");
    EXPECT_EQ(AppUtility::getHelpUrl(), "http://10.0.0.5/help.html");
    AppUtility::setHelpUrl(std::nullopt);
    EXPECT_EQ(AppUtility::getHelpUrl(), "");

    EXPECT_EQ(AppUtility::getAppleToken(), "");
    // The token is put straight into the defaults, which ties getAppleToken to this exact key.
    defaults().setObjectForKey("a1b2c3", "kCVRToken");
    EXPECT_EQ(AppUtility::getAppleToken(), "a1b2c3");
}

} // namespace
