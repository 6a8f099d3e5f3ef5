/*
 * Runs the static helpers of Utility, and checkNewWork, against tables of inputs and expected
 * results, then checks the helpers with side effects by what they leave behind. Much of what they
 * read is shared by the whole process: device facts, user defaults, bundle directory, network
 * status and the virtual clock. A test therefore sets the state it needs before the call it
 * checks. The clearAppData tests go furthest, since databases and the response cache must come
 * back on new files after the old ones are deleted. The last test stands outside the fixture and
 * closes the cache itself.
 */
#include "app/shell/Utility.h"

#include "ShellFixture.h"
#include "app/shell/GlobalDB.h"
#include "logic/core/MessageCacheCenter.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/device/DeviceFacts.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/security/Crypto.h"
#include "platform/security/Keychain.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/Regex.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

using shelltest::ShellTest;

platform::UserDefaults& utilityDefaults()
{
    return platform::UserDefaults::standard();
}

// Decrypts with OpenSSL itself, independent of the platform helpers.
std::optional<std::string> opensslDesDecrypt(const std::string& cipher, const std::string& key, std::string_view iv)
{
    // DES-CBC belongs to OpenSSL's legacy provider. Loading one provider by hand stops OpenSSL
    // from loading the default one by itself, so both are loaded here. The statics do this once
    // and keep the providers for the life of the process.
    static OSSL_PROVIDER* const legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* const standard = OSSL_PROVIDER_load(nullptr, "default");
    if (!legacy || !standard)
        return std::nullopt;
    EVP_CIPHER* des = EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // A decrypt update may write up to one block more than its input, so the buffer gets 16 spare
    // bytes, which covers the 8-byte DES block.
    std::string plain(cipher.size() + 16, '\0');
    int length = 0;
    int tail = 0;
    // The chain skips the remaining calls after the first failure. OpenSSL reads 8 bytes from both
    // key and iv without knowing their sizes, so callers must pass at least that much. The final
    // call checks and strips the padding and writes behind the bytes already produced, hence the
    // offset by length.
    const bool ok = des && context
        && EVP_DecryptInit_ex2(context, des, reinterpret_cast<const unsigned char*>(key.data()),
                               reinterpret_cast<const unsigned char*>(iv.data()), nullptr)
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                             reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size()))
        && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + length, &tail);
    // Both free functions accept null, so a failed fetch or allocation needs no branch of its own.
    // Freeing comes before the check of ok so that a failed decryption releases them too.
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(des);
    if (!ok)
        return std::nullopt;
    // length counts the bytes from the update, tail those from the final call. With a single
    // cipher block that holds "hello", the update keeps the block back and reports 0, and the
    // final call reports 5.
    plain.resize(static_cast<std::size_t>(length + tail));
    return plain;
}

// Adds nothing to ShellTest; it gives these tests a suite name of their own.
class UtilityTest : public ShellTest {
};

// Validation and texts

TEST_F(UtilityTest, TheDeviceFactsTellAPhoneAndTheSystemVersion)
{
    // These two checks read the defaults, so they must run before the code below replaces the
    // model and the version.
    EXPECT_TRUE(Utility::isIphoneMachine()) << "the default device is a phone";
    EXPECT_DOUBLE_EQ(Utility::getDeviceSystemVersion(), 6.0);
    struct Case {
        const char* model;
        bool phone;
    };
    // x86_64 counts as a phone too, so looking for the iPhone prefix alone would not be enough.
    const Case cases[] = { { "iPod5,1", false }, { "iPad3,4", false }, { "iPhone4,1", true }, { "x86_64", true } };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.model);
        platform::DeviceFacts::setHardwareModel(each.model);
        EXPECT_EQ(Utility::isIphoneMachine(), each.phone);
    }
    platform::DeviceFacts::setSystemVersion("5.1");
    EXPECT_DOUBLE_EQ(Utility::getDeviceSystemVersion(), 5.1);
    // The number ends at the second dot: "10.3.1" gives 10.3, with both digits of the major
    // version kept.
    platform::DeviceFacts::setSystemVersion("10.3.1");
    EXPECT_DOUBLE_EQ(Utility::getDeviceSystemVersion(), 10.3);
}

TEST_F(UtilityTest, ValidateEmailAcceptsDotSeparatedWordPiecesOnBothSides)
{
    // A dot is needed, but either side may supply it: first.last@localhost passes without one in
    // the domain, while user@example has none at all and fails. Each dot must stand between two
    // non-empty pieces, which rules out a leading, trailing or doubled one. Chinese characters
    // count as word characters, a plus sign does not.
    const std::pair<const char*, bool> cases[] = {
        { "user@example.com", true },
        { "first.last@mail.example.cn", true },
        { "a_b-c@d-e.f_g", true },
        { "first.last@localhost", true },
        { "张三@例子.中国", true },
        { "userexample.com", false },
        { "user@example", false },
        { "user@exa..mple.com", false },
        { "user@ex@ample.com", false },
        { "us er@example.com", false },
        { ".user@example.com", false },
        { "user.@example.com", false },
        { "user@example.com.", false },
        { "@example.com", false },
        { "user@.com", false },
        { "user+tag@example.com", false },
        { "", false },
    };
    for (const auto& [address, valid] : cases)
        EXPECT_EQ(Utility::validateEmail(address), valid) << address;
}

TEST_F(UtilityTest, UserCodesHaveSixToSixteenLettersDigitsOrUnderscores)
{
    // The lengths sit on both sides of the limits: 5 and 17 fail, 6 and 16 pass. The Chinese name
    // is six characters long but 18 bytes in UTF-8, and it must be refused however the length is
    // counted.
    const std::pair<std::string, bool> cases[] = {
        { "abc123", true },
        { "abcde", false },
        { std::string(16, 'x'), true },
        { std::string(17, 'x'), false },
        { "abc_123_XYZ", true },
        { "abc-123", false },
        { "abc|123", false },
        { "abc 123", false },
        { "用户名用户名", false },
        { "", false },
    };
    for (const auto& [code, valid] : cases)
        EXPECT_EQ(Utility::isRightUserCode(code), valid) << code;
}

TEST_F(UtilityTest, TelephoneNumbersLoseTheCountryPrefixAndPunctuation)
{
    // The +86 goes together with spaces, brackets and dashes, while the leading zero of an area
    // code stays, as in 010-6543 2100. A number with nothing to strip comes back as it is.
    const std::pair<const char*, const char*> cases[] = {
        { "+86 (138) 1234-5678", "13812345678" },
        { "+8613812345678", "13812345678" },
        { "010-6543 2100", "01065432100" },
        { "(0755)8888-9999", "075588889999" },
        { "10086", "10086" },
        { "", "" },
    };
    for (const auto& [written, bare] : cases)
        EXPECT_EQ(Utility::handelTelephoneNumber(written), bare) << written;
}

TEST_F(UtilityTest, TelAddressNumbersEncodeWhatAnAddressWouldMisread)
{
    // The percent sign is escaped itself, so "10%23" becomes "10%2523" and decodes back to the
    // same text instead of to "10#". Dialling characters such as the star, plus, comma and
    // semicolon pass unescaped.
    const std::pair<const char*, const char*> cases[] = {
        { "*#06#", "*%2306%23" },
        { "10%23", "10%2523" },
        { "+86-10,2;3", "+86-10,2;3" },
        { "95588 1", "95588%201" },
        { "1\n2", "1%0A2" },
        { "张1", "%E5%BC%A01" },
        { "", "" },
    };
    for (const auto& [number, encoded] : cases)
        EXPECT_EQ(Utility::telAddressNumber(number), encoded) << number;
}

TEST_F(UtilityTest, SpacesAndIllegalCharacters)
{
    // Only plain spaces count here: the empty string qualifies because it holds nothing else, a
    // tab does not.
    EXPECT_TRUE(Utility::AllSpaceString(""));
    EXPECT_TRUE(Utility::AllSpaceString("   "));
    EXPECT_FALSE(Utility::AllSpaceString(" a "));
    EXPECT_FALSE(Utility::AllSpaceString("\t"));

    // U+2006, the six-per-em space, is dropped in the middle and at the end, while the ordinary
    // space between b and c stays.
    EXPECT_EQ(Utility::stringByTrimmingIllegalCharacter("a\u2006b c\u2006"), "ab c");
    // The console gets the text as it was before trimming, behind a prefix that ends in a bracket.
    EXPECT_NE(console().find("] a\u2006b c\u2006\n"), std::string::npos);

    // Null turns into an empty string; a value that is present, such as the number 5, keeps its
    // type.
    EXPECT_EQ(Utility::nilToEmpty(platform::Value()), platform::Value(""));
    EXPECT_EQ(Utility::nilToEmpty(platform::Value("x")), platform::Value("x"));
    EXPECT_EQ(Utility::nilToEmpty(platform::Value(5)), platform::Value(5));
}

TEST_F(UtilityTest, UuidsAreNewStandardTexts)
{
    // The fixed 4 and the class [89AB] are the version and variant digits of a random (version 4)
    // UUID. The letters must be upper case.
    const auto form = platform::text::Regex::compile("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    ASSERT_TRUE(form);
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string uuid = Utility::generateUuidString();
        EXPECT_TRUE(form->fullMatch(uuid)) << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so 20 entries mean 20 different texts.
    EXPECT_EQ(seen.size(), 20u);
}

TEST_F(UtilityTest, PinyinIsUpperCasedWithoutSeparators)
{
    EXPECT_EQ(Utility::pinyinFromChiniseString("张三"), "ZHANGSAN");
    EXPECT_EQ(Utility::getPinyinAllFirstLetter("张三"), "ZS");
    EXPECT_EQ(Utility::getPinyinFirstLetter("张三"), "Z");
    EXPECT_EQ(Utility::getPinyinFirstLetter("ann"), "A");
    // Latin letters are kept one by one: 王 gives W and Ann stays whole as ANN, whereas
    // getPinyinFirstLetter above cuts "ann" down to A.
    EXPECT_EQ(Utility::getPinyinAllFirstLetter("王Ann"), "WANN");
    EXPECT_EQ(Utility::pinyinFromChiniseString(""), "");
    EXPECT_EQ(Utility::getPinyinFirstLetter(""), "");
}

TEST_F(UtilityTest, UrlEncodingEscapesEverythingButTheUnreservedCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        { "abcXYZ019", "abcXYZ019" },
        { "-._~", "-._~" },
        { "a b", "a%20b" },
        { "!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D" },
        { "张三", "%E5%BC%A0%E4%B8%89" },
        { "", "" },
    };
    // Each pair runs in both directions, so an escape that the decoder reads differently from the
    // encoder fails as well.
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(Utility::URLEncodedString(plain), encoded) << plain;
        EXPECT_EQ(Utility::URLDecodedString(encoded), plain) << encoded;
    }
    // A plus stays a plus, unlike in form encoding, where it stands for a space.
    EXPECT_EQ(Utility::URLDecodedString("a+b"), "a+b");
    // Input that cannot be decoded gives nullopt, not a partial text: %zz is no hex pair, and
    // %E5%BC yields two of the three bytes of 张, which is not valid UTF-8.
    EXPECT_EQ(Utility::URLDecodedString("%zz"), std::nullopt);
    EXPECT_EQ(Utility::URLDecodedString("%E5%BC"), std::nullopt);
}

// Dates (time zone Asia/Shanghai; now is 2023-11-15 06:13:20 there)

TEST_F(UtilityTest, IntervalDatesAreMillisecondDigits)
{
    // Seconds go in and milliseconds come out, so 1.5 gives 1500. Zero gives "0000" because three
    // millisecond digits follow the digits of the whole seconds, here a single 0.
    const std::pair<double, const char*> cases[] = {
        { 1.5, "1500" },
        { 0, "0000" },
        { 1700000000.123, "1700000000123" },
    };
    for (const auto& [date, digits] : cases)
        EXPECT_EQ(Utility::getIntervalDate(date), digits) << date;
}

TEST_F(UtilityTest, FixedPositionDateTextsAndShortInputs)
{
    struct Case {
        std::string (*function)(std::string_view);
        const char* name;
        const char* input;
        const char* expected;
    };
    // The results depend on the current date, 2023-11-15. formatDateString drops the year if it is
    // the current one and the time if it is not; formatDateString2 shows the time for today and
    // the date for another day. stringFromUTCString replaces the T by a space and cuts the
    // seconds, so 14:07 stays 14:07 with no zone shift. Input too short for the cut comes back
    // unchanged.
    const Case cases[] = {
        { Utility::formatDateString, "formatDateString", "2023-03-05 14:07:09", "03-05 14:07" },
        { Utility::formatDateString, "formatDateString", "2012-03-05 14:07:09", "2012-03-05" },
        { Utility::formatDateString, "formatDateString", "2023-03", "2023-03" },
        { Utility::formatDateString, "formatDateString", "2012-03", "2012-03" },
        { Utility::formatDateString, "formatDateString", "20", "20" },
        { Utility::formatDateString, "formatDateString", "", "" },
        { Utility::formatDateString2, "formatDateString2", "2023-11-15 09:30:00", "09:30" },
        { Utility::formatDateString2, "formatDateString2", "2023-11-14 09:30:00", "2023-11-14" },
        { Utility::formatDateString2, "formatDateString2", "2023-11-15", "2023-11-15" },
        { Utility::formatDateString2, "formatDateString2", "2023", "2023" },
        { Utility::stringFromUTCString, "stringFromUTCString", "2013-03-05T14:07:09Z", "2013-03-05 14:07" },
        { Utility::stringFromUTCString, "stringFromUTCString", "2013-03-05", "2013-03-05" },
        { Utility::stringFromUTCString, "stringFromUTCString", "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.function(c.input), c.expected) << c.name << "(\"" << c.input << "\")";
}

TEST_F(UtilityTest, DatesFormatAndParseInTheLocalZone)
{
    // Hour and minute are joined by a dash here, not by a colon.
    EXPECT_EQ(Utility::tody(), "2023-11-15 06-13");
    EXPECT_EQ(Utility::tomorrow(), "2023-11-16 06-13");
    // The argument counts days back from today, so 0 is today itself.
    EXPECT_EQ(Utility::getDayAgo(0), "2023-11-15");
    EXPECT_EQ(Utility::getDayAgo(1), "2023-11-14");
    EXPECT_EQ(Utility::stringFromDate(test::kVirtualEpoch), "2023-11-15");
    EXPECT_EQ(Utility::stringFromDateFormat(test::kVirtualEpoch, "HH:mm:ss"), "06:13:20");

    const std::optional<double> day = Utility::dateFromString("2013-03-05");
    ASSERT_TRUE(day);
    EXPECT_EQ(*day, 1362412800.0); // 2013-03-05 00:00 +08:00
    // Day and month are read in the order the pattern gives, so 05/03 is 5 March. 08:00 lies eight
    // hours after the midnight parsed above, which holds only if both calls use the same zone.
    EXPECT_EQ(Utility::dateFromStringFormat("05/03/2013 08:00", "dd/MM/yyyy HH:mm"), *day + 8 * 3600);
    EXPECT_EQ(Utility::dateFromString("not a date"), std::nullopt);
    // From the clock's 06:13:20 to 09:30:00 it is 3 hours, 16 minutes and 40 seconds, the sum
    // added here.
    EXPECT_EQ(Utility::dateFromSelfString("2023-11-15 09:30"), test::kVirtualEpoch + 3 * 3600 + 16 * 60 + 40);
    // A time without a date is refused, not completed with today's date.
    EXPECT_EQ(Utility::dateFromSelfString("09:30"), std::nullopt);
}

TEST_F(UtilityTest, YearsAreCalendarYearsAroundNewYear)
{
    // 2024-12-30 12:00 in Shanghai lies in week 1 of the week-based year 2025.
    platform::RunLoop::main().useVirtualClock(1735531200.0);
    EXPECT_EQ(Utility::tody(), "2024-12-30 12-00");
    EXPECT_EQ(Utility::tomorrow(), "2024-12-31 12-00");
    // The year is dropped only if the current year comes out as 2024. Taken from the week-based
    // year 2025, the result would be "2024-06-01".
    EXPECT_EQ(Utility::formatDateString("2024-06-01 08:00:00"), "06-01 08:00");
    const std::optional<double> parsed = Utility::dateFromSelfString("2024-12-30 10:00");
    ASSERT_TRUE(parsed);
    // The parsed instant is formatted back, so a year or day shifted on the way in would show in
    // the text.
    EXPECT_EQ(Utility::stringFromDateFormat(*parsed, "yyyy-MM-dd HH:mm"), "2024-12-30 10:00");
}

TEST_F(UtilityTest, DateTextsBecomeEightDigitNumbers)
{
    // The number is year * 10000 + month * 100 + day: 2013-3-5 gives 20130000 + 300 + 5, the same
    // as its zero-padded form. A text that lacks one of the three parts gives 0.
    const std::pair<const char*, int> cases[] = {
        { "2013-3-5", 20130305 },
        { "2013-12-25", 20131225 },
        { "2013-03-05", 20130305 },
        { "", 0 },
        { "2013", 0 },
        { "2013-3", 0 },
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(Utility::changeDateStrToInt(text), number) << text;
}

// Settings, device and bundle

TEST_F(UtilityTest, UserSettingsComeFromTheDefaults)
{
    // Settings that were not stored read as empty strings, so these checks must come before the
    // writes.
    EXPECT_EQ(Utility::getUserID(), "");
    EXPECT_EQ(Utility::getSelfPhoneNo(), "");
    EXPECT_EQ(Utility::getSelfName(), "");
    utilityDefaults().setObjectForKey("u-17", "kUserID");
    utilityDefaults().setObjectForKey("13900000000", "kPhoneNo");
    utilityDefaults().setObjectForKey("李四", "kName");
    EXPECT_EQ(Utility::getUserID(), "u-17");
    EXPECT_EQ(Utility::getSelfPhoneNo(), "13900000000");
    EXPECT_EQ(Utility::getSelfName(), "李四");
}

TEST_F(UtilityTest, DeviceAndBundleFacts)
{
    EXPECT_EQ(Utility::getDeviceUID(), platform::DeviceRoot::uniqueIdentifier());
    // Two calls must agree; an id generated anew on each call would fail here.
    EXPECT_EQ(Utility::getDeviceUID(), Utility::getDeviceUID());
    EXPECT_FALSE(Utility::isJailbroken());
    EXPECT_EQ(Utility::getDocumentsDirectory(), platform::DeviceRoot::documentsDirectory());

    test::TempDir bundle;
    platform::DeviceRoot::setBundleDirectory(bundle.path());
    // Without an Info.plist the version is empty. The same call finds 2.1.7 once the file is
    // written, so an empty answer must not be remembered.
    EXPECT_EQ(Utility::getVersion(), "");
    ASSERT_TRUE(platform::PropertyList::writeFile(bundle.file("Info.plist"),
                                                  platform::Dictionary { { "CFBundleVersion", "2.1.7" } }));
    EXPECT_EQ(Utility::getVersion(), "2.1.7");
    // The bundle holds nothing but Info.plist, so both paths are built without the file having to
    // exist. Background images are placed under skin1, this resource directly in the bundle.
    EXPECT_EQ(Utility::pathForResource("PCAXml.xml"), bundle.file("PCAXml.xml"));
    EXPECT_EQ(Utility::pathForBackgroundImage("app_bg.png"), bundle.file("skin1/app_bg.png"));

    // The same process answered false above, so the answer must not be kept from the first call.
    // The documents directory changes along with it, to the Document folder under home.
    makeJailbroken("/private/var/lib/apt/");
    EXPECT_TRUE(Utility::isJailbroken());
    EXPECT_EQ(Utility::getDocumentsDirectory(), platform::DeviceRoot::homeDirectory() + "/Document");
}

// Toasts

TEST_F(UtilityTest, NetworkErrorCodesShowAToastAboveTheBottom)
{
    test::TempDir bundle;
    // The fallback text comes from the bundle's string table, so the test brings a table of its
    // own and points the bundle at it before the first call.
    writeFile(bundle.file("zh-Hans.lproj/Localizable.strings"), "\"CVNET_ERROR_MESSAGE\" = \"网络连接失败\";\n");
    platform::DeviceRoot::setBundleDirectory(bundle.path());
    recordToasts();

    struct Case {
        std::optional<std::string> code;
        std::optional<std::string> message;
        bool shown;
        const char* text;
    };
    // A missing code and "0" mean success, and the message is then ignored. The other codes,
    // negative or positive, show the message, or the localized text if the message is missing or
    // empty.
    const Case cases[] = {
        { std::nullopt, "ignored", false, "" },
        { "0", "ignored", false, "" },
        { "-3", "请求超时", true, "请求超时" },
        { "-4", std::nullopt, true, "网络连接失败" },
        { "2", "", true, "网络连接失败" },
    };
    for (const Case& c : cases) {
        // Recorded toasts pile up from case to case; emptying the list makes toasts[0] the one of
        // this case.
        toasts.clear();
        EXPECT_EQ(Utility::hasNetErrorCodeErrorMsg(c.code, c.message), c.shown) << c.code.value_or("none");
        ASSERT_EQ(toasts.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(toasts[0].text, c.text);
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Bottom);
            EXPECT_EQ(toasts[0].offset, 60);
            EXPECT_EQ(toasts[0].duration, 1.5);
        }
    }
    // The return value reports the error, not the toast, so it stays true with no presenter set.
    Utility::setToastPresenter({});
    EXPECT_TRUE(Utility::hasNetErrorCodeErrorMsg("-1", "no toast view yet"));
}

TEST_F(UtilityTest, CheckNewWorkToastsWhenTheNetworkIsUnreachable)
{
    recordToasts();
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(checkNewWork(true));
    EXPECT_TRUE(toasts.empty());

    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    // The argument picks the edge: true puts the toast 70 from the top, false 60 from the bottom.
    // The result is false either way.
    EXPECT_FALSE(checkNewWork(true));
    EXPECT_FALSE(checkNewWork(false));
    // The status override outlives the test, so it is cleared before the first ASSERT below, which
    // may leave the test early.
    platform::Reachability::clearNetworkStatusForTesting();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
    EXPECT_EQ(toasts[0].offset, 70);
    EXPECT_EQ(toasts[1].edge, Utility::Toast::Edge::Bottom);
    EXPECT_EQ(toasts[1].offset, 60);
    EXPECT_EQ(toasts[1].duration, 1.5);
    EXPECT_EQ(toasts[1].text, platform::Bundle::localizedString("CVNET_ERROR_MESSAGE"));
    // A lookup that merely handed back its key would satisfy the comparison above, so the key
    // itself is ruled out.
    EXPECT_NE(toasts[1].text, "CVNET_ERROR_MESSAGE") << "the bundle's string table has the text";
}

// Files

TEST_F(UtilityTest, FolderListingsAndRemovingAFoldersContent)
{
    test::TempDir folder;
    for (const char* name : { "b.png", "a.jpg", "c.jpg", "noext", "sub/d.jpg" })
        writeFile(folder.file(name));

    // This listing gives full paths in sorted order and names the folder sub without going into
    // it. The one by type gives bare names, and sub/d.jpg is absent there because it lies a level
    // deeper.
    EXPECT_EQ(Utility::getFilenamelistOfPath(folder.path()),
              (std::vector<std::string> { folder.file("a.jpg"), folder.file("b.png"), folder.file("c.jpg"),
                                          folder.file("noext"), folder.file("sub") }));
    EXPECT_EQ(Utility::getFilenamelistOfTypeFromDirPath("jpg", folder.path()),
              (std::vector<std::string> { "a.jpg", "c.jpg" }));
    EXPECT_TRUE(Utility::isFileExistAtPath(folder.file("sub/d.jpg")));
    EXPECT_FALSE(Utility::isFileExistAtPath(folder.file("sub/e.jpg")));

    // The content goes, subfolder included, but the folder itself must survive. A missing folder
    // is no error, neither for removing nor for listing.
    Utility::removeFills(folder.path());
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
    EXPECT_TRUE(entriesOf(folder.path()).empty());
    Utility::removeFills(folder.file("missing"));
    EXPECT_TRUE(Utility::getFilenamelistOfPath(folder.file("missing")).empty());
}

TEST_F(UtilityTest, ClearAppDataEmptiesDocumentsAndDefaultsButKeepsKeychainAndDatabase)
{
    GlobalDB& db = GlobalDB::shareDB();
    db.CreateTableWithName("Session_u1");
    // A real row goes in first, so that the empty result after clearing shows that old content
    // went away.
    ASSERT_TRUE(db.InsertFieldsValues("Session_u1", { "id", "name" }, { "1", "old" }));
    const std::string documents = platform::DeviceRoot::documentsDirectory();
    writeFile(documents + "/portrait/1.jpg");
    writeFile(documents + "/u1_profile.xml");
    utilityDefaults().setObjectForKey("u1", "kUserID");
    utilityDefaults().setObjectForKey(true, "isFirstLoad");
    ASSERT_TRUE(platform::Keychain::shared().set("passWord", "remembered"));

    Utility::clearAppData();

    // The one entry left is the database file, made anew when the database reopened. The portrait
    // folder went together with its content.
    EXPECT_EQ(entriesOf(documents), (std::vector<std::string> { "mynewdb.sqlite3" }));
    EXPECT_TRUE(utilityDefaults().objectForKey("kUserID").isNull());
    EXPECT_TRUE(utilityDefaults().objectForKey("isFirstLoad").isNull());
    EXPECT_EQ(platform::Keychain::shared().get("passWord"), "remembered");

    // The database is open again, on the new file that is on disk.
    EXPECT_TRUE(SqlDabase::Instance()->isOpen());
    EXPECT_TRUE(db.QueryAllWithTableName("Session_u1").empty());
    db.CreateTableWithName("Session_u2");
    EXPECT_TRUE(db.InsertFieldsValues("Session_u2", { "id", "name" }, { "1", "new" }));
    // Destroying the wrapper makes the next query open the file again. The row can then come only
    // from the file on disk, not from a deleted one still held open. Rows are keyed by id, and
    // index 1 is the name column.
    SqlDabase::Destroy();
    EXPECT_EQ(db.QueryAllWithTableName("Session_u2").at("1").at(1), "new");
    // ExistingInstance() looks without creating, so the check does not make the wrapper it asks
    // about.
    EXPECT_FALSE(SqlBlackListDabase::ExistingInstance()) << "nothing made the blacklist wrapper";
}

TEST_F(UtilityTest, ClearAppDataOnAJailbrokenPhoneEmptiesBothFolders)
{
    // This comes before the blacklist opens because the state selects the folder: its file is
    // expected in the shared one.
    makeJailbroken();
    const auto blackList = SqlBlackListDabase::Instance();
    ASSERT_TRUE(blackList->openDataBase());
    const std::string documents = platform::DeviceRoot::documentsDirectory();
    const std::string shared = platform::DeviceRoot::homeDirectory() + "/Document";
    writeFile(documents + "/a.txt");
    writeFile(shared + "/corvela.txt");
    writeFile(shared + "/Directory_42.db");

    Utility::clearAppData();

    EXPECT_TRUE(entriesOf(documents).empty());
    // The blacklist was open before, so its file is back. No mynewdb.sqlite3 appears, since
    // clearing does not create a database wrapper that was not there.
    EXPECT_EQ(entriesOf(shared), (std::vector<std::string> { "myblacklist.sqlite3" }));
    EXPECT_TRUE(blackList->isOpen());
    EXPECT_FALSE(SqlDabase::ExistingInstance());
}

// Images

TEST_F(UtilityTest, ImagesAreRedrawnScaledGreyAndRounded)
{
    const auto red = Utility::createImageWithRgbRGBA({ 10, 20 }, 1, 0, 0, 1);
    ASSERT_TRUE(red && !red->isEmpty());
    EXPECT_EQ(red->size(), (gfx::Size { 10, 20 }));
    EXPECT_EQ(red->pixelAt(5, 5), gfx::Color(1, 0, 0, 1));

    EXPECT_EQ(Utility::scaleImageToScale(red, 2)->size(), (gfx::Size { 20, 40 }));
    EXPECT_EQ(Utility::thumbnailWithImageSize(red, { 4, 4 })->size(), (gfx::Size { 4, 4 }));

    const auto grey = Utility::convertToGrayscaleImage({ 6, 6 }, red);
    EXPECT_EQ(grey->size(), (gfx::Size { 6, 6 }));
    const gfx::Color pixel = grey->pixelAt(3, 3);
    // Pure red turns into its brightness weight of 0.3, which is 76.5 on a scale of 255. The
    // tolerance of 1 leaves room for rounding to whole 8-bit steps.
    EXPECT_NEAR(pixel.r() * 255, 0.3 * 255, 1.0);
    EXPECT_NEAR(pixel.g(), pixel.r(), 1e-9);
    EXPECT_NEAR(pixel.b(), pixel.r(), 1e-9);

    const auto square = Utility::createRoundedRectImage(red);
    EXPECT_EQ(square->size(), (gfx::Size { 100, 100 }));
    EXPECT_EQ(square->pixelAt(50, 50), gfx::Color(1, 0, 0, 1));
    // The result is 100 x 100 although the size passed is 1 x 1 with scale 1. The corner must be
    // fully transparent while the centre keeps its colour.
    const auto rounded = Utility::createRoundedRectImageSizeWithScale(red, { 1, 1 }, 1);
    EXPECT_EQ(rounded->size(), (gfx::Size { 100, 100 }));
    EXPECT_EQ(rounded->pixelAt(0, 0).a(), 0.0);
    EXPECT_EQ(rounded->pixelAt(50, 50), gfx::Color(1, 0, 0, 1));

    // A null image gives null back, so these helpers can be chained on an image that failed to
    // load.
    EXPECT_EQ(Utility::scaleImageToScale(nullptr, 2), nullptr);
    EXPECT_EQ(Utility::thumbnailWithImageSize(nullptr, { 1, 1 }), nullptr);
    EXPECT_EQ(Utility::createRoundedRectImageSizeWithScale(nullptr, { 1, 1 }, 2), nullptr);
}

// DES

TEST_F(UtilityTest, DesTextEncryptionRoundTripsThroughOpenSsl)
{
    // printf hello | openssl enc -des-cbc -K 3132333435363738 -iv 0102030405060708 | base64
    EXPECT_EQ(Utility::encryptUseDESKey("hello", "12345678"), "z22d60mvVJo=");

    // 700 pieces of 8 to 10 bytes, 6890 in all, make a text that spans many DES blocks and has
    // multi-byte characters cut by block borders.
    std::string longText;
    for (int i = 0; i < 700; ++i)
        longText += "第" + std::to_string(i) + "行;";
    ASSERT_GT(longText.size(), 4000u);
    const std::optional<std::string> cipher = Utility::encryptUseDESKey(longText, "k3y-from-caller");
    ASSERT_TRUE(cipher);
    // OpenSSL gets just the first 8 bytes of the caller's key, so a match confirms the cut key,
    // the vector and the padding together.
    EXPECT_EQ(opensslDesDecrypt(platform::Crypto::base64Decode(*cipher), "k3y-from", Utility::kDESInitialisationVector),
              longText);
    EXPECT_EQ(Utility::encryptUseDESKey(longText, "k3y-from"), cipher) << "only the first 8 key bytes count";

    // Padding is added to an empty text as well: 8 cipher bytes, which base64 writes as 12
    // characters.
    EXPECT_EQ(Utility::encryptUseDESKey("", "12345678").value_or("").size(), 12u) << "one padding block";
    // A key of fewer than 8 bytes is refused, not filled up.
    EXPECT_EQ(Utility::encryptUseDESKey("hello", "1234567"), std::nullopt);
    EXPECT_EQ(Utility::encryptUseDESKey("hello", ""), std::nullopt);
}

} // namespace

// Uses no fixture, so it has to call MCC_close() itself at the end.
TEST(ClearAppDataCache, TheResponseCacheStartsANewFileAfterwards)
{
    const std::string documents = platform::DeviceRoot::documentsDirectory();
    // One timestamp serves for storing and for looking up, so no time passes for the entries
    // during the test.
    const std::string now = MCC_getTimeNow_timespan();
    MCC_addMsgToCache("old-key", "old answer", now, "600", "600");
    std::string body;
    bool stale = true;
    // This hit shows that the cache is open and holds the entry; without it the miss further down
    // would prove nothing.
    ASSERT_TRUE(MCC_getMsgFromCache("old-key", body, now, stale));
    ASSERT_TRUE(std::filesystem::exists(documents + "/msgCache.db"));

    Utility::clearAppData();
    EXPECT_FALSE(std::filesystem::exists(documents + "/msgCache.db"));

    // On POSIX systems a deleted file stays readable through an open handle. A cache that kept its
    // handle would still find old-key here, and would write new-key to a file that no longer has a
    // name.
    EXPECT_FALSE(MCC_getMsgFromCache("old-key", body, now, stale)) << "nothing of the old file is answered";
    MCC_addMsgToCache("new-key", "new answer", now, "600", "600");
    EXPECT_TRUE(std::filesystem::exists(documents + "/msgCache.db")) << "written to a file that is on disk";
    EXPECT_TRUE(MCC_getMsgFromCache("new-key", body, now, stale));
    EXPECT_EQ(body, "new answer");
    MCC_close();
}
