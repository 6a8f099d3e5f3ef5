// The application bundle as shipped in resources/: every file the shell and
// the shared views read is there and reads as what they expect.

#include "platform/core/DeviceRoot.h"
#include "platform/graphics/Image.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/XmlDocument.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <sstream>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::Bundle;

// Returns an empty string both for a missing attribute and for an empty one. libxml2 hands out a
// copy that the caller must free, which happens once the text has been taken over.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The type is tested first, so text and comment nodes between the elements never match, whatever
// their name.
bool named(xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

TEST(BundleResources, StringTablesParseWhole)
{
    const std::set<std::string> sharedKeys { "CVOK", "CVCancel", "CVDone", "CVNote", "CVNET_ERROR_MESSAGE",
                                             "CVNotFindSIMCard" };
    for (const char* language : { "zh-Hans", "en" }) {
        SCOPED_TRACE(language);
        const std::string path = Bundle::mainBundle().bundlePath() + "/" + language + ".lproj/Localizable.strings";
        const auto text = platform::Files::read(path);
        ASSERT_TRUE(text.has_value()) << path;
        // Every entry line must survive parsing: the parser stops at the
        // first malformed entry.
        std::size_t entryLines = 0;
        // Counts the lines that begin with a quote, so each entry has to start on its own line
        // without indentation. A key listed twice also makes the numbers differ, because the table
        // keeps one entry for a key.
        std::istringstream lines(*text);
        for (std::string line; std::getline(lines, line);)
            entryLines += line.starts_with("\"");
        const auto table = Bundle::parseStringsTable(*text);
        EXPECT_EQ(table.size(), entryLines);
        for (const auto& key : sharedKeys) {
            ASSERT_TRUE(table.contains(key)) << key;
            EXPECT_FALSE(table.at(key).empty()) << key;
        }
    }
}

TEST(BundleResources, DevelopmentLanguageTextsAreChinese)
{
    EXPECT_EQ(Bundle::localizedString("CVOK"), "确定");
    EXPECT_EQ(Bundle::localizedString("CVCancel"), "取消");
    EXPECT_EQ(Bundle::localizedString("加载中..."), "加载中...");

    // The main bundle is shared with the other tests of the process. The empty list afterwards
    // returns it to the development language, which they would otherwise not find.
    Bundle::mainBundle().setPreferredLanguages({ "en-US" });
    EXPECT_EQ(Bundle::localizedString("CVOK"), "OK");
    Bundle::mainBundle().setPreferredLanguages({});
}

TEST(BundleResources, ProvinceFileListsEveryProvinceWithCities)
{
    const std::string path = Bundle::mainBundle().pathForResourceOfType("PCAXml", "xml");
    ASSERT_FALSE(path.empty());
    // Frees the document on every way out, including a failed assertion. The nodes used below
    // belong to it and are valid only as long as it lives. The parser option forbids network
    // access.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET),
                                                       xmlFreeDoc);
    ASSERT_NE(doc, nullptr);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(named(root, "PCAroot"));

    std::set<std::string> provinces;
    for (xmlNode* province = root->children; province; province = province->next) {
        // The white space between elements is a node of its own in the tree and has to be passed
        // over. Any element other than a province fails the test.
        if (province->type != XML_ELEMENT_NODE)
            continue;
        ASSERT_TRUE(named(province, "Province"));
        const std::string name = attribute(province, "name");
        EXPECT_FALSE(name.empty());
        // insert() reports false for a name already in the set, which is how a repeated province
        // is found.
        EXPECT_TRUE(provinces.insert(name).second) << "listed twice: " << name;
        // A new set for each province: a city name may occur in two provinces, but not twice in
        // one.
        std::set<std::string> cities;
        for (xmlNode* city = province->children; city; city = city->next) {
            if (city->type != XML_ELEMENT_NODE)
                continue;
            const std::string cityName = attribute(city, "name");
            EXPECT_FALSE(cityName.empty()) << name;
            EXPECT_TRUE(cities.insert(cityName).second) << name << " lists twice: " << cityName;
        }
        EXPECT_FALSE(cities.empty()) << name;
    }
    EXPECT_EQ(provinces.size(), 34u);
    for (const char* expected : { "北京市", "广东省", "新疆维吾尔自治区", "香港特别行政区", "澳门特别行政区", "台湾省" })
        EXPECT_TRUE(provinces.contains(expected)) << expected;
}

TEST(BundleResources, ReminderTemplatesPairTitlesWithTheirEditors)
{
    const auto doc = platform::XmlDocument::parseFile(Bundle::mainBundle().pathForResourceOfType("ShortcutRemind", "xml"));
    ASSERT_NE(doc, nullptr);
    // Listed in the order of the file, as the items are compared by position. An item without a
    // style must lack the attribute altogether, which is not the same as having an empty one.
    const struct {
        const char* title;
        const char* className;
        std::optional<std::string> style;
    } expected[] = {
        { "起床闹钟", "ShortcutStyleOneViewController", std::nullopt },
        { "例会提醒", "ShortcutStyleOneViewController", std::nullopt },
        { "工作汇报", "ShortcutStyleOneViewController", std::nullopt },
        { "会议提醒", "ShortcutStyleTwoViewController", "不重复" },
        { "生日提醒", "ShortcutStyleTwoViewController", "每年" },
    };
    const auto items = doc->elementsForXPath("//root/Item");
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        EXPECT_EQ(item.stringValue("Title"), expected[i].title);
        EXPECT_EQ(item.stringValue("ClassName"), expected[i].className) << expected[i].title;
        EXPECT_EQ(item.attribute("Style"), expected[i].style) << expected[i].title;
        EXPECT_FALSE(item.stringValue("RemindTo").empty()) << expected[i].title;
        EXPECT_FALSE(item.stringValue("AnalyticsKey").empty()) << expected[i].title;
        for (const char* image : { "Icon", "HightLightIcon" }) {
            const std::string name = item.stringValue(image);
            const std::string base = name.substr(0, name.rfind('.'));
            EXPECT_TRUE(fs::exists(Bundle::mainBundle().bundlePath() + "/skin2/" + base + "@2x.png"))
                << expected[i].title << " " << name;
        }
    }
    EXPECT_TRUE(doc->elementsForXPath("//root/Group").empty());
}

TEST(BundleResources, InfoListNamesTheApplication)
{
    const std::string path = Bundle::mainBundle().pathForResourceOfType("Info", "plist");
    ASSERT_FALSE(path.empty());
    const auto info = platform::PropertyList::readFile(path);
    ASSERT_TRUE(info.has_value());
    // The lookups by key below need a dictionary, so the test stops here if the root is anything
    // else.
    ASSERT_TRUE(info->isDictionary());
    EXPECT_EQ((*info)["CFBundleName"].string(), "Corvela");
    ASSERT_TRUE((*info)["CFBundleVersion"].isString());
    EXPECT_FALSE((*info)["CFBundleVersion"].string().empty());
}

TEST(BundleResources, MessageSoundIsPcmWave)
{
    const std::string path = Bundle::mainBundle().pathForResourceOfType("message", "wav");
    ASSERT_FALSE(path.empty());
    const auto bytes = platform::Files::read(path);
    ASSERT_TRUE(bytes.has_value());
    // A plain PCM wave header takes 44 bytes, so a longer file has something after it. The check
    // also guards the substr calls, which read up to byte 16.
    ASSERT_GT(bytes->size(), 44u);
    EXPECT_EQ(bytes->substr(0, 4), "RIFF");
    // Bytes 4 to 7 hold the length of the RIFF chunk and are skipped. The form type "WAVE" follows
    // at byte 8, and directly after it the "fmt " chunk has to begin, with its trailing space.
    EXPECT_EQ(bytes->substr(8, 8), "WAVEfmt ");
}

TEST(BundleResources, SkinPicturesDecode)
{
    const char* pictures[] = {
        "skin2/title_bar.png", "skin2/header_bg.png", "skin2/app_bg.png", "skin2/getback_button 2.png",
        "skin2/getback_button_down 2.png", "skin2/title_button.png", "skin2/title_button_down.png",
        "skin2/nav_shuzi_bg.png", "skin2/remind_Already_Date_bg1.png", "skin2/remind_Already_Date_button1.png",
        "skin2/active_page_image.png", "skin2/inactive_page_image.png", "skin2/contact_call_records.png",
        "skin2/contact_call_records_down.png", "skin2/contact_bohao.png", "skin2/contact_bohao_down.png",
        "skin2/contact_addr_book.png", "skin2/contact_addr_book_down.png", "skin2/contact_blacklist.png",
        "skin2/contact_blacklist_down.png", "blueArrow.png", "skin2/main_corvela_logo.png", "skin2/help_icon.png",
        "skin2/login_button.png", "skin2/login_button_down.png", "skin2/checked_on.png", "skin2/checked_down.png",
        "skin2/navigationBtn.png", "skin2/navigationBtn_down.png", "skin2/navigation_0.jpg",
        "skin2/navigation_4.jpg", "skin2/navigation_0_1136.jpg", "skin2/project_menu_button.png",
        "skin2/homepage_new.png", "skin2/waitingBG.png", "skin2/password_pic.png", "Registration_Input.png",
    };
    for (const char* name : pictures) {
        // A picture that is missing or cannot be decoded shows up as an empty image. The names
        // include the folder, and some contain a space, which must match the file exactly.
        const auto image = gfx::Image::named(name);
        EXPECT_FALSE(image->isEmpty()) << name;
    }
    const auto bar = gfx::Image::named("skin2/title_bar.png");
    EXPECT_EQ(bar->size().width, 320);
    EXPECT_EQ(bar->size().height, 44);
}

// The home grid reads each module's icon and its "_down" pressed picture
// from the skin folder and draws them in a 96 x 96 point button.
TEST(BundleResources, HomeGridIconsDecodeAtButtonSize)
{
    const char* icons[] = {
        "address_button", "call_button", "assistant_button", "todo_button", "group_button",
        "quickly_rem_button", "notice_button", "personal_button", "more_button",
    };
    for (const char* icon : icons) {
        for (const char* suffix : { ".png", "_down.png" }) {
            // Nine icons with two states each make 18 pictures. The pressed one must have the same
            // size, or the icon would change its extent in the button under the finger.
            const std::string name = std::string("skin2/") + icon + suffix;
            const auto image = gfx::Image::named(name);
            // Stops at the first picture that does not load, as its size would say nothing more.
            ASSERT_FALSE(image->isEmpty()) << name;
            EXPECT_EQ(image->size().width, 96) << name;
            EXPECT_EQ(image->size().height, 96) << name;
        }
    }
}

TEST(BundleResources, BundleStaysSmall)
{
    // Every screen adds its pictures, so the whole grows with the product; a
    // stray large file (an undithered photo, a debug dump) is what this catches.
    std::uintmax_t total = 0;
    // Walks through all subfolders, so the skin and language folders count towards the total.
    // Directories themselves are skipped, since only regular files have a size to add.
    for (const auto& entry : fs::recursive_directory_iterator(platform::DeviceRoot::bundleDirectory())) {
        if (!entry.is_regular_file())
            continue;
        total += entry.file_size();
        // Both limits are exclusive: a file of exactly 131072 bytes fails. The total of 4 MiB
        // equals 32 files of that size, so the sum can fail although each file passes.
        EXPECT_LT(entry.file_size(), 128u * 1024u) << entry.path();
    }
    EXPECT_LT(total, 4u * 1024u * 1024u);
}

} // namespace
