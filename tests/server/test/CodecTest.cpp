#include "tests/server/Codec.h"

#include <gtest/gtest.h>

namespace testserver {
namespace {

TEST(CodecTest, Base64RoundTripsEveryTailLength) {
  const std::string bytes("\x00\xff\x10 binary\xfb\xef", 12);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const std::string part = bytes.substr(0, n);
    const std::string text = base64Encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64Decode(text), part) << n;
  }
  EXPECT_EQ(base64Encode("{\"code\":0}"), "eyJjb2RlIjowfQ==");
}

TEST(CodecTest, Base64DecoderRefusesSloppyText) {
  for (const char* text : {"abc", "ab=c", "a===", "ab\r\ncd==", "ab cd", "ab-_", "abc=abcd", "=abc"}) {
    EXPECT_FALSE(base64Decode(text).has_value()) << text;
  }
}

TEST(CodecTest, PercentEncodingLeavesOnlyLettersAndDigits) {
  EXPECT_EQ(percentEncode("aZ09+/=-._~ \xe5"), "aZ09%2B%2F%3D%2D%2E%5F%7E%20%E5");
  EXPECT_EQ(percentDecode("%E5%BC%A0+x%2b%zz%4"), "\xe5\xbc\xa0 x+%zz%4");
  EXPECT_EQ(percentDecode("a+b", false), "a+b");
}

TEST(CodecTest, FormSplitsAndDecodesPairs) {
  const Pairs pairs = parseForm("a=1&b=x%26y%3D&&flag&c=a+b&");
  const Pairs expected{{"a", "1"}, {"b", "x&y="}, {"flag", ""}, {"c", "a b"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(findValue(pairs, "b"), "x&y=");
  EXPECT_FALSE(findValue(pairs, "missing").has_value());
}

TEST(CodecTest, GzipRoundTripsAndRefusesDamage) {
  const std::string text(100000, 'x');
  const std::string packed = gzipCompress(text);
  ASSERT_GE(packed.size(), 18u);
  EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
  EXPECT_EQ(gzipDecompress(packed), text);
  EXPECT_EQ(gzipDecompress(gzipCompress("")), "");
  EXPECT_FALSE(gzipDecompress(corruptGzip()).has_value());
  EXPECT_FALSE(gzipDecompress(packed.substr(0, packed.size() / 2)).has_value());
}

}  // namespace
}  // namespace testserver
