/*
 * Checks how a bundle finds resource files, looks up localized strings and parses the .strings
 * format. The fixture writes a small bundle with a Chinese and an English folder into a temporary
 * directory. A lookup tries the preferred languages and then the development language, and a
 * string found nowhere comes back as the given default or as its own key.
 */
#include "platform/storage/Bundle.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Bundle;
using platform::Files;

namespace {

class BundleTest : public testing::Test {
protected:
    void SetUp() override
    {
        write("More.xml", "<more/>");
        write("img/skin/a.png", "png");
        write("en.lproj/only-en.txt", "en");
        // This is the development language, which answers when no language is preferred.
        // "CVCancel" exists only here, so it shows the fallback from English.
        write("zh-Hans.lproj/Localizable.strings", R"(/* 共用 */
"CVOK" = "确定";
"CVCancel" = "取消";
"加载中..." = "加载中...";
)");
        write("en.lproj/Localizable.strings", R"("CVOK" = "OK"; // short
"CVNote" = "Note";
)");
        write("en.lproj/Alerts.strings", R"("CVOK" = "Fine";)");
    }

    void write(const std::string& name, std::string_view content)
    {
        const std::string path = m_bundle.file(name);
        // The part before the last "/" is the folder, which has to exist before the file can be
        // written. A failed assertion leaves only this helper, not SetUp, but the test still
        // counts as failed.
        ASSERT_TRUE(Files::makePrivateDirectory(path.substr(0, path.rfind('/'))));
        ASSERT_TRUE(Files::writeAtomically(path, content));
    }

    test::TempDir m_bundle;
};

}  // namespace

TEST_F(BundleTest, FindsResourcesByNameAndType)
{
    Bundle bundle(m_bundle.path());
    EXPECT_EQ(bundle.pathForResourceOfType("More", "xml"), m_bundle.file("More.xml"));
    EXPECT_EQ(bundle.pathForResourceOfType("More.xml", ""), m_bundle.file("More.xml"));
    EXPECT_EQ(bundle.pathForResourceOfTypeInDirectory("a", "png", "img/skin"), m_bundle.file("img/skin/a.png"));
    bundle.setPreferredLanguages({ "en" });
    EXPECT_EQ(bundle.pathForResourceOfType("only-en", "txt"), m_bundle.file("en.lproj/only-en.txt"));

    // "img/../img/skin" leads back to the folder that really holds a.png and is refused all the
    // same, so ".." is rejected wherever it would end up.
    for (auto [name, type, folder] : { std::tuple { "Missing", "xml", "" }, { "More", "plist", "" },
                                       { "../More", "xml", "" }, { "More", "xml/..", "" }, { "", "", "" },
                                       { "a", "png", "img/../img/skin" }, { "a", "png", "/img/skin" } })
        EXPECT_EQ(bundle.pathForResourceOfTypeInDirectory(name, type, folder), "") << name << " " << type << " " << folder;
}

TEST_F(BundleTest, LocalizedStringsFallBackThroughLanguagesToTheKey)
{
    Bundle bundle(m_bundle.path());
    // Without preferences the development language answers.
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVOK"), "确定");

    bundle.setPreferredLanguages({ "en-US" });
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVOK"), "OK") << "en-US falls back to en";
    // The fallback works key by key: English has this table but not this key, so the search goes
    // on to the next language.
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVCancel"), "取消") << "missing in en";
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVNET_ERROR_MESSAGE"), "CVNET_ERROR_MESSAGE");
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("显示"), "显示");
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("absent", "default"), "default");
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVOK", "", "Alerts"), "Fine");
    // The key exists in Localizable but not in Alerts, and a lookup does not cross from one table
    // to another.
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVCancel", "", "Alerts"), "CVCancel");
    EXPECT_EQ(bundle.localizedStringForKeyValueTable("CVOK", "", "../Localizable"), "CVOK");
}

TEST_F(BundleTest, MainBundleFollowsTheDeviceRootAndAppleLanguages)
{
    platform::DeviceRoot::setBundleDirectory(m_bundle.path());
    EXPECT_EQ(Bundle::mainBundle().bundlePath(), m_bundle.path());
    EXPECT_EQ(Bundle::localizedString("CVOK"), "确定");
    // The bundle has no French folder, so English answers. The new setting takes effect at once,
    // although the main bundle has already been used.
    platform::UserDefaults::standard().setObjectForKey(Array { "fr", "en" }, "AppleLanguages");
    EXPECT_EQ(Bundle::localizedString("CVOK"), "OK");
    EXPECT_EQ(Bundle::mainBundle().pathForResourceOfType("More", "xml"), m_bundle.file("More.xml"));
}

TEST(BundleStrings, ParsesTheStringsFormat)
{
    // The byte order mark needs an ordinary literal, because escapes are not processed in the raw
    // one after it. There they reach the parser as written.
    const auto table = Bundle::parseStringsTable("\xEF\xBB\xBF"
                                                 R"(// line comment
/* block
   comment */ "a" = "1";
"escapes"="q\"b\\n\nt\tu\u4E2D\U0001";
  "pair" = "\uD83D\uDE00";
"lone surrogate" = "\uD83Dx";
"self";
"a" = "2";
"broken" = "x"
"after" = "never";)");
    // The later "a" wins, and a key without a value stands for itself. The surrogates D83D and
    // DE00 join into the single character U+1F600, while a lone one becomes U+FFFD. "broken" lacks
    // its semicolon, so parsing stops there: neither it nor "after" is in the table, but the
    // earlier entries stay.
    const std::map<std::string, std::string> expected {
        { "a", "2" },
        { "escapes", "q\"b\\n\nt\tu中\x01" },
        { "pair", "\xF0\x9F\x98\x80" },
        { "lone surrogate", "\xEF\xBF\xBDx" },
        { "self", "self" },
    };
    EXPECT_EQ(table, expected);
    EXPECT_TRUE(Bundle::parseStringsTable("").empty());
    // The opening quote is closed by the one before x, so the key reads "unterminated = ". An x
    // instead of "=" or ";" follows, and nothing is kept.
    EXPECT_TRUE(Bundle::parseStringsTable("\"unterminated = \"x\";").empty());
}
