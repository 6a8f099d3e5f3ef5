// Reading the hand-off file the application wrote: what counts as
// unreadable, absent members, the enterprise's escapes, and a file that
// goes away and comes back.

#include "RingwardFixture.h"

#include <optional>

namespace ringwardtest {
namespace {

using platform::Crypto;

// Encodes the text as it is, without parsing it, so that broken JSON and stray bytes reach the
// reader too.
std::string documentWith(const std::string& json) { return Crypto::base64Encode(json); }

TEST_F(RingwardTest, HandOffFileReadsAsTheApplicationWroteIt)
{
    struct Case {
        const char* what;
        // Gets the text written at sign-in, so that a case can alter it or ignore it.
        std::function<std::optional<std::string>(const std::string& original)> content; // none: no file
        bool readable;
        const char* logLine; // expected in the log, or null for none of the two
    };
    const std::string json = Crypto::base64Decode(originalHandOff);
    // Blanks are tolerated around the Base64 but not inside it. The NUL case passes the length 2
    // because a plain literal would end at the NUL, and the reader must notice what follows it.
    // The last two cases are valid JSON without a usable "zumet" object; names are case-sensitive,
    // so "Zumet" does not count.
    const Case cases[] = {
        { "as written", [](const std::string& o) { return o; }, true, nullptr },
        { "with a final line feed", [](const std::string& o) { return o + "\n"; }, true, nullptr },
        { "with blanks around", [](const std::string& o) { return " \t" + o + " \r\n"; }, true, nullptr },
        { "missing", [](const std::string&) { return std::nullopt; }, false, "没有找到corvela.txt" },
        { "not Base64", [](const std::string&) { return std::string("@@@@"); }, false, "JSON解析失败" },
        { "a blank inside the Base64",
          [](const std::string& o) { return o.substr(0, 8) + " " + o.substr(8); }, false, "JSON解析失败" },
        { "not UTF-8", [](const std::string&) { return documentWith("{\"zumet\":{\"tokenValue\":\"\xff\"}}"); }, false,
          "JSON解析失败" },
        { "not JSON", [](const std::string&) { return documentWith("zumet"); }, false, "JSON解析失败" },
        { "trailing garbage", [&](const std::string&) { return documentWith(json + " x"); }, false, "JSON解析失败" },
        { "garbage after a NUL", [&](const std::string&) { return documentWith(json + std::string("\0x", 2)); },
          false, "JSON解析失败" },
        { "an empty file", [](const std::string&) { return std::string(); }, false, "JSON解析失败" },
        { "no zumet", [](const std::string&) { return documentWith("{\"Zumet\":{\"tokenValue\":\"t\"}}"); }, false,
          nullptr },
        { "zumet not an object", [](const std::string&) { return documentWith("{\"zumet\":\"t\"}"); }, false,
          nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SystemLog::beginCapture();
        // Removing the file first is what makes the "missing" case; without it the previous case's
        // file would be read.
        std::filesystem::remove(handOffPath());
        if (const std::optional<std::string> content = c.content(originalHandOff))
            writeFile(handOffPath(), *content);
        const std::optional<ringward::HandOffRecord> record = ringward::getContent();
        EXPECT_EQ(record.has_value(), c.readable);
        EXPECT_EQ(ringward::getTokenValue(), c.readable ? std::optional<std::string>(kToken) : std::nullopt);
        if (c.readable) {
            EXPECT_EQ(ringward::getRouter(), kAddress);
            EXPECT_EQ(ringward::getHasnKeyValue(), kHashKey);
            EXPECT_EQ(record->infoKeyValue, kInfoKey);
            EXPECT_EQ(record->sql, databasePath());
            // A good read leaves no line at all, through all the readers called above.
            EXPECT_TRUE(log().empty());
        } else {
            EXPECT_EQ(ringward::getRouter(), std::nullopt);
            EXPECT_EQ(ringward::getEnterprise(), std::nullopt);
            EXPECT_EQ(ringward::queryEContactsByPhone(zhang().numbers[0].c_str()), std::nullopt);
            // Where the JSON parses but has no usable object, neither of the two failure lines may
            // appear.
            if (c.logLine)
                EXPECT_TRUE(logged(c.logLine));
            else
                EXPECT_FALSE(logged("JSON解析失败") || logged("没有找到corvela.txt"));
        }
    }
}

TEST_F(RingwardTest, MembersThatAreEmptyOrNotTextsAreAbsent)
{
    // Each of the six members has a different unusable value: an empty text, a number, null, an
    // object, an array and a boolean. The two names in another case must not stand in for the real
    // ones.
    writeFile(handOffPath(),
              documentWith("{\"zumet\":{\"tokenValue\":\"\",\"address\":5,\"hasnKeyValue\":null,"
                           "\"enterprise\":{\"a\":\"b\"},\"infoKeyValue\":[\"x\"],\"sql\":true,"
                           "\"TokenValue\":\"other case\",\"ADDRESS\":\"http://x/\"}}"));
    const std::optional<ringward::HandOffRecord> record = ringward::getContent();
    // The record exists because "zumet" is an object; unusable members do not make the file
    // unreadable.
    ASSERT_TRUE(record);
    for (const auto* member : { &record->tokenValue, &record->enterprise, &record->address, &record->hasnKeyValue,
                                &record->infoKeyValue, &record->sql })
        EXPECT_EQ(*member, std::nullopt);
    EXPECT_EQ(ringward::getTokenValue(), std::nullopt);
    EXPECT_EQ(ringward::getRouter(), std::nullopt);
    EXPECT_EQ(ringward::getHasnKeyValue(), std::nullopt);
    EXPECT_EQ(ringward::getEnterprise(), std::nullopt);
    // Without a database path even a query that needs no table gives no rows.
    EXPECT_TRUE(ringward::queryMyDB("SELECT 1").empty());
}

TEST_F(RingwardTest, EnterpriseIsUnescapedAsUtf8KeepingPlus)
{
    // The application escaped the name it was given.
    EXPECT_EQ(ringward::getContent()->enterprise, "%E5%8D%8E%20X%25%2B");
    // Byte by byte, E5 8D 8E is the one character 华, 20 the blank, 25 the percent sign and 2B the
    // plus.
    EXPECT_EQ(ringward::getEnterprise(), kEnterprise);

    struct Case {
        const char* escaped;
        std::optional<std::string> name;
    };
    // A plus stays a plus and does not become a blank. E5 announces three bytes and only two come;
    // C3 needs a continuation byte and 28 is not one. A faulty escape gives no name at all, not a
    // partial one.
    const Case cases[] = {
        { "a+b%20c", "a+b c" },
        { "%E5%8D", std::nullopt },   // a character cut short
        { "%C3%28", std::nullopt },   // not UTF-8
        { "%G1", std::nullopt },      // not an escape
        { "abc%", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        rewriteHandOff([&](cJSON* zumet) { setMember(zumet, "enterprise", c.escaped); });
        EXPECT_EQ(ringward::getEnterprise(), c.name);
    }
}

TEST_F(RingwardTest, DatabaseOutsideTheSharedFolderIsNeverOpened)
{
    // The refused files are copies of the working database, so where they lie, not what they hold,
    // decides the outcome.
    const std::string database = platform::Files::read(databasePath()).value_or("");
    // With an empty copy the refusals below would also pass for a file that merely had no tables.
    ASSERT_FALSE(database.empty());
    const std::string outside = platform::DeviceRoot::path() + "/MYDB_outside.sqlite";
    writeFile(outside, database);
    writeFile(folder() + "/nested/MYDB_nested.sqlite", database);
    // The link itself lies in the shared folder, so a check of the path text alone would let it
    // through.
    std::filesystem::create_symlink(outside, folder() + "/MYDB_link.sqlite");

    struct Case {
        const char* what;
        std::string sql;
        bool opened;
    };
    const std::string name = std::filesystem::path(databasePath()).filename().string();
    // Just a file directly in the shared folder, named by its absolute path, is opened; the
    // relative name and the URI are refused although both name the good database.
    const Case cases[] = {
        { "the application's path", databasePath(), true },
        { "outside the folder", outside, false },
        { "through ..", folder() + "/../Document/" + name, false },
        { "..", folder() + "/..", false },
        { "in a folder below", folder() + "/nested/MYDB_nested.sqlite", false },
        { "a link to a database outside", folder() + "/MYDB_link.sqlite", false },
        { "a relative name", name, false },
        { "a URI", "file:" + databasePath(), false },
        { "the folder itself", folder() + "/", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rewriteHandOff([&](cJSON* zumet) { setMember(zumet, "sql", c.sql); });
        platform::SystemLog::beginCapture();
        const std::optional<std::string> record = ringward::queryEContactsByPhone(zhang().numbers[0].c_str());
        const ringward::RowSet rows = ringward::queryMyDB("SELECT count(*) FROM EmployeeInfo");
        // The look-up, the directory query and the log must agree, so a refused file may not even
        // be opened and then dropped.
        EXPECT_EQ(record.has_value(), c.opened);
        EXPECT_EQ(rows.empty(), !c.opened);
        EXPECT_EQ(logged("打开私有数据库成功"), c.opened);
    }
}

TEST_F(RingwardTest, EachCallReadsTheCurrentFiles)
{
    const std::string number = zhang().numbers[0];
    const std::string record = CallerDirectory::recordJson(zhang());
    // Shows that the number is known at first; the steps below then prove that neither the
    // document nor the database is remembered between calls.
    EXPECT_EQ(ringward::queryEContactsByPhone(number.c_str()), record);

    std::filesystem::remove(handOffPath());
    EXPECT_EQ(ringward::queryEContactsByPhone(number.c_str()), std::nullopt);
    EXPECT_EQ(ringward::getTokenValue(), std::nullopt);
    EXPECT_TRUE(logged("没有找到corvela.txt"));

    writeFile(handOffPath(), originalHandOff);
    EXPECT_EQ(ringward::queryEContactsByPhone(number.c_str()), record);
    EXPECT_EQ(ringward::getTokenValue(), kToken);

    // A new download without this person takes effect at once.
    signIn(CallerDirectory::database({ li() }, { kHashKey, kInfoKey }));
    // The keys are the same as before, so the miss comes from the new directory's content.
    EXPECT_EQ(ringward::queryEContactsByPhone(number.c_str()), std::nullopt);
    EXPECT_EQ(ringward::queryEContactsByPhone(li().numbers[0].c_str()), CallerDirectory::recordJson(li()));
}

} // namespace
} // namespace ringwardtest
