/*
 * Checks the MD5 helpers against well-known digests, the conversion of bytes to upper-case hex,
 * and the trimming of text in place.
 */
#include "logic/core/TextDigest.h"

#include <gtest/gtest.h>

namespace {

TEST(TextDigest, Md5AsRawBytesAndUpperCaseHex)
{
    EXPECT_EQ(md5Encode("abc", false), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(md5Encode(""), "D41D8CD98F00B204E9800998ECF8427E");
    unsigned char digest[16] = {};
    md5Encode2ByteArray("abc", digest);
    // The first and last raw bytes match the first and last pairs of the hex text, 90 and 72.
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    EXPECT_EQ(*bytes2HexString(digest, sizeof digest), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(TextDigest, HexOfBytes)
{
    const unsigned char bytes[] = { 0x00, 0xAB, 0x1F, 0xFF };
    EXPECT_EQ(*bytes2HexString(bytes, sizeof bytes), "00AB1FFF");
    // No bytes give an empty text, while a null pointer gives no value at all.
    EXPECT_EQ(*bytes2HexString(bytes, 0), "");
    EXPECT_FALSE(bytes2HexString(nullptr, 4));
}

TEST(TextDigest, TrimCutsTrailingBlanksAndNuls)
{
    // Blanks in front and NULs in the middle stay. A vertical tab is not cut, although isspace
    // would count it as a blank.
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        { "ab \r\n", "ab" },
        { std::string("ab\0\0\t", 5), "ab" },
        { " \t\r\n", "" },
        { std::string("\0", 1), "" },
        { "", "" },
        { "  ab", "  ab" },
        { std::string("a\0b ", 4), std::string("a\0b", 3) },
        { "a\vb\v", "a\vb\v" },
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        trim(text);
        EXPECT_EQ(text, c.out);
    }
}

}  // namespace
