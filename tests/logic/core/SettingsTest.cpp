/*
 * Checks the free functions that read the app's settings and build the request fragments from
 * them. Addresses, the public key, the enterprise flag and the language list come from the user
 * defaults, while the token and the pass come from the keychain. Each test writes to the store
 * directly and then calls the accessor, so the key names in the tests are the ones the accessors
 * must use. The tests expect stores without earlier values at their start, as several begin by
 * checking the default.
 */
#include "logic/core/Settings.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/core/DeviceRoot.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// One row of the accessor table: the getter, a function that writes to the store the getter should
// read, and the value expected while nothing is stored.
struct TextSetting {
    const char* name;
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
    std::string absent;
};

// The returned function keeps the pointer, not a copy of the text, so callers pass string
// literals. ASSERT_TRUE works here because the lambda returns nothing; a failure leaves the
// lambda, and the calling test goes on.
std::function<void(const std::string&)> userDefault(const char* key)
{
    return [key](const std::string& value) { ASSERT_TRUE(defaults().setObjectForKey(value, key)); };
}

std::function<void(const std::string&)> keychainItem(const char* item)
{
    return [item](const std::string& value) { ASSERT_TRUE(platform::Keychain::shared().set(item, value)); };
}

// GoogleTest builds a new fixture object for each test, so the two overrides are in place before a
// test body runs, and a test can lay its own on top.
class SettingsTest : public ::testing::Test {
protected:
    // The build's addresses unless the environment names others.
    test::ScopedEnv noApiOverride { "CORVELA_API_ADDRESS", nullptr };
    test::ScopedEnv noAliveOverride { "CORVELA_ALIVE_ADDRESS", nullptr };
};

TEST_F(SettingsTest, TextAccessorsGiveTheDefaultWhenAbsentAndTheStoredValueOtherwise)
{
    const TextSetting settings[] = {
        { "getAddress", getAddress, userDefault("kAddress"), CORVELA_DEFAULT_API_ADDRESS },
        { "getAliveAddress", getAliveAddress, userDefault("kAliveAddress"), CORVELA_DEFAULT_ALIVE_ADDRESS },
        { "getPublicKeyAddress", getPublicKeyAddress, userDefault("kPublicKeyAddress"), "" },
        { "getPublicKey", getPublicKey, userDefault("rsakey"), "" },
        { "getToken", getToken, keychainItem("kToken"), "" },
        { "getPass", getPass, keychainItem("kPass"), "" },
    };
    for (const TextSetting& setting : settings) {
        EXPECT_EQ(setting.get(), setting.absent) << setting.name;
        setting.set(std::string("stored-") + setting.name);
        EXPECT_EQ(setting.get(), std::string("stored-") + setting.name) << setting.name;
        // An empty stored text counts as absent: an address falls back to its built-in value and
        // does not become empty.
        setting.set("");
        EXPECT_EQ(setting.get(), setting.absent) << setting.name << " with an empty stored text";
    }
}

TEST_F(SettingsTest, BuiltInAddressesPointAtTheLoopbackAndTheEnvironmentOverridesThem)
{
    EXPECT_EQ(getAddress().rfind("http://127.0.0.1", 0), 0u);
    EXPECT_EQ(getAddress().back(), '/');
    EXPECT_EQ(getAliveAddress(), "127.0.0.1:9090");
    // Lies over the fixture's override until the end of the test.
    const test::ScopedEnv api("CORVELA_API_ADDRESS", "http://127.0.0.1:4000/interface2/");
    const test::ScopedEnv alive("CORVELA_ALIVE_ADDRESS", "127.0.0.1:4001");
    EXPECT_EQ(getAddress(), "http://127.0.0.1:4000/interface2/");
    EXPECT_EQ(getAliveAddress(), "127.0.0.1:4001");
    // The environment variable is still set here, so this shows the order: the stored address wins
    // over the environment, which wins over the built-in one.
    defaults().setObjectForKey("http://10.1.2.3/interface2/", "kAddress");
    EXPECT_EQ(getAddress(), "http://10.1.2.3/interface2/");
}

TEST_F(SettingsTest, TokenAndPassComeFromTheKeychainNotTheUserDefaults)
{
    // The same key names in the other store must have no effect, so a token left in the user
    // defaults is not picked up.
    defaults().setObjectForKey("from-defaults", "kToken");
    defaults().setObjectForKey("from-defaults", "kPass");
    EXPECT_EQ(getToken(), "");
    EXPECT_EQ(getPass(), "");
    platform::Keychain::shared().set("kToken", "T-1");
    platform::Keychain::shared().set("kPass", "P-1");
    EXPECT_EQ(getToken(), "T-1");
    EXPECT_EQ(getPass(), "P-1");
}

TEST_F(SettingsTest, DomainEnterpriseFlag)
{
    EXPECT_FALSE(isDomainEnterprise());
    defaults().setObjectForKey(true, "kDomainEnter");
    EXPECT_TRUE(isDomainEnterprise());
    defaults().setObjectForKey(false, "kDomainEnter");
    EXPECT_FALSE(isDomainEnterprise());
}

TEST_F(SettingsTest, EnglishAreaFollowsTheFirstPreferredLanguage)
{
    // The first entry of the list decides: zh-Hans before en is not English, en before zh-Hans is.
    // French counts as English too, and so does a value that is absent, empty or not a list.
    const struct {
        platform::Value languages;
        bool english;
    } cases[] = {
        { platform::Value(), true },
        { platform::Array{}, true },
        { platform::Array{ "zh-Hans", "en" }, false },
        { platform::Array{ "zh-Hant-TW" }, false },
        { platform::Array{ "en", "zh-Hans" }, true },
        { platform::Array{ "fr" }, true },
        { platform::Value("zh-Hans"), true },  // not a list
    };
    for (const auto& c : cases) {
        defaults().setObjectForKey(c.languages, "AppleLanguages");
        EXPECT_EQ(isEnglishArea(), c.english) << platform::describe(c.languages);
    }
}

TEST_F(SettingsTest, DeviceUIDIsTheDevicesIdentifier)
{
    ASSERT_TRUE(platform::DeviceRoot::setUniqueIdentifier("9C0FFEE0-0000-4000-8000-000000000001"));
    EXPECT_EQ(getDeviceUID(), "9C0FFEE0-0000-4000-8000-000000000001");
}

TEST_F(SettingsTest, RequestFragmentsCarryTheDeviceAndTheToken)
{
    ASSERT_TRUE(platform::DeviceRoot::setUniqueIdentifier("9C0FFEE0-0000-4000-8000-000000000001"));
    EXPECT_EQ(getPublicRequestParameter(), "imei=9C0FFEE0-0000-4000-8000-000000000001");
    // No token, or one stored empty: the names alone.
    EXPECT_EQ(getTokenRequestParameter(), "&token=");
    // The two fragments differ in the leading ampersand: one is appended to other parameters, the
    // other opens the form.
    EXPECT_EQ(appendTokenRequestFirst(), "token=");
    platform::Keychain::shared().set("kToken", "");
    EXPECT_EQ(getTokenRequestParameter(), "&token=");

    // These marks stay as they are, unlike in urlEncodedString, which escapes - . _ ~ as well.
    platform::Keychain::shared().set("kToken", "a1B2-c3_d4.e5~");
    EXPECT_EQ(getTokenRequestParameter(), "&token=a1B2-c3_d4.e5~");
    EXPECT_EQ(appendTokenRequestFirst(), "token=a1B2-c3_d4.e5~");
    // A value that would end the pair or start another stays inside it.
    platform::Keychain::shared().set("kToken", "t&imei=x");
    // The ampersand becomes %26 and the equals sign %3D, so the server reads one token and no
    // second imei.
    EXPECT_EQ(appendTokenRequestFirst(), "token=t%26imei%3Dx");
}

}  // namespace
