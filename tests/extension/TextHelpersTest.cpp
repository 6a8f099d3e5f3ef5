// The extension's own digest and text helpers.

#include "extension/TextHelpers.h"

#include "platform/security/Crypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The two literal digests fix the upper-case form without relying on the platform. The loop then
// chains the forms: the 16 bytes written by md5Encode2ByteArray must equal the raw string, and
// that must equal the platform's digest.
TEST(RingwardTextHelpersTest, Md5InBothForms)
{
    // Known digests, and a non-ASCII text against the platform's digest.
    EXPECT_EQ(ringward::md5Encode("", false), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(ringward::md5Encode("abc", false), "900150983CD24FB0D6963F7D28E17F72");
    // The explicit length 3 keeps the NUL and the "b" after it in the text. Built from the literal
    // alone, the string would end at "a" and a digest that stops at a NUL would go unnoticed.
    for (const std::string& text : { std::string("13800000001"), std::string("华 X%+"), std::string("a\0b", 3) }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ringward::md5Encode(text, false),
                  platform::Crypto::md5Hex(text, platform::Crypto::HexCase::upper));
        const std::string raw = ringward::md5Encode(text, true);
        EXPECT_EQ(raw, platform::Crypto::md5(text));
        unsigned char digest[16];
        ringward::md5Encode2ByteArray(text, digest);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(digest), 16), raw);
    }
}

TEST(RingwardTextHelpersTest, HexTextIsUpperCaseAndOwnedByTheCaller)
{
    // 0x00 and 0x0f show that a leading zero is kept, so five bytes give exactly ten digits.
    const unsigned char bytes[] = { 0x00, 0x0f, 0xab, 0xff, 0x10 };
    char* hex = ringward::bytes2HexString(bytes, sizeof bytes);
    ASSERT_NE(hex, nullptr);
    EXPECT_STREQ(hex, "000FABFF10");
    // The text is released with free, so bytes2HexString has to allocate it with malloc or a
    // relative, not with new.
    std::free(hex);
    EXPECT_EQ(ringward::bytes2HexString(bytes, 0), nullptr);
    EXPECT_EQ(ringward::bytes2HexString(nullptr, 4), nullptr);
}

TEST(RingwardTextHelpersTest, TrimEndsTheTextBeforeTrailingBlanks)
{
    struct Case {
        std::string text;
        std::size_t kept;
    };
    // In the first case the JSON takes 7 bytes, and a space, tab, CR, LF and two NULs bring the
    // length to 13, so 7 are kept.
    const Case cases[] = {
        { std::string("{\"a\":1} \t\r\n\0\0", 13), 7 },
        { "abc", 3 },
        { "a b\tc", 5 },
        { std::string(" \n\0", 3), 0 },
        { "", 0 },
        { std::string("x\0y ", 4), 3 }, // a NUL inside stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // One guard byte after the text shows whether trim writes past it.
        const std::string original = c.text + "#";
        std::string buffer = original;
        EXPECT_EQ(ringward::trim(buffer.data(), c.text.size()), c.kept);
        if (c.kept == c.text.size()) {
            EXPECT_EQ(buffer, original) << "left as it is";
        } else {
            // One NUL after the kept text; nothing else changes.
            std::string expected = original;
            expected[c.kept] = '\0';
            EXPECT_EQ(buffer, expected);
        }
    }
}

} // namespace
