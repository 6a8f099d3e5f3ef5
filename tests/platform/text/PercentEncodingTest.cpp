/*
 * Checks percent-encoding of text and the query strings built from it. One table of raw and
 * encoded pairs serves both directions, so a new entry is tested for encoding and decoding alike.
 * The builder takes raw text and does the encoding itself.
 */
#include "platform/text/PercentEncoding.h"
#include "platform/text/QueryBuilder.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

struct EncodeCase {
  const char* raw;
  const char* encoded;
};

constexpr EncodeCase kEncodeCases[] = {
  { "&", "%26" },
  { "=", "%3D" },
  { "+", "%2B" },
  { "%", "%25" },
  { " ", "%20" },
  { "张三", "%E5%BC%A0%E4%B8%89" },
  { "AZaz09-._~", "AZaz09-._~" },
  { "!*'();:@$,/?#[]", "%21%2A%27%28%29%3B%3A%40%24%2C%2F%3F%23%5B%5D" },
  { "a b&c=d", "a%20b%26c%3Dd" },
  { "", "" },
};

TEST(PercentEncodingTest, EncodesAllButUnreserved)
{
  for (const auto& c : kEncodeCases)
    EXPECT_EQ(percentEncode(c.raw), c.encoded) << c.raw;
}

TEST(PercentEncodingTest, DecodeRoundTrips)
{
  for (const auto& c : kEncodeCases) {
    EXPECT_EQ(percentDecode(c.encoded), c.raw) << c.encoded;
    EXPECT_EQ(percentDecode(percentEncode(c.raw)), c.raw) << c.raw;
  }
  // Encoding writes upper-case hex digits, but decoding accepts lower case too.
  EXPECT_EQ(percentDecode("%e5%bc%a0"), "张");
}

TEST(PercentEncodingTest, PlusIsSpaceOnlyInFormDecoding)
{
  // The plus that was encoded as %2B stays a plus in both modes; only a literal one can turn into
  // a space.
  EXPECT_EQ(percentDecode("a+b%2B"), "a+b+");
  EXPECT_EQ(percentDecode("a+b%2B", PlusMeans::Space), "a b+");
}

TEST(PercentEncodingTest, MalformedInputDecodesToNothing)
{
  // The last two are valid escapes whose bytes are not UTF-8: FF never occurs in it, and E5 BC
  // lacks the third byte of its character.
  for (const char* bad : { "%", "%4", "a%G1", "%%", "%FF", "%E5%BC" })
    EXPECT_FALSE(percentDecode(bad).has_value()) << bad;
}

TEST(QueryBuilderTest, JoinsPairsInOrderEncodingEachValueOnce)
{
  QueryBuilder query;
  EXPECT_TRUE(query.empty());
  EXPECT_EQ(query.str(), "");
  query.add("token", "abc").add("name", "张 三&=+%").add("count", 20).add("empty", "");
  EXPECT_FALSE(query.empty());
  EXPECT_EQ(query.str(), "token=abc&name=%E5%BC%A0%20%E4%B8%89%26%3D%2B%25&count=20&empty=");
}

TEST(QueryBuilderTest, PlainValuesStayByteIdentical)
{
  const QueryBuilder query { { "a", "1" }, { "b", "2" }, { "since_id", "-1" }, { "from_time", "2024-06-15" } };
  EXPECT_EQ(query.str(), "a=1&b=2&since_id=-1&from_time=2024-06-15");
}

TEST(QueryBuilderTest, AlreadyEncodedTextIsTakenAsRaw)
{
  // Callers hand raw text; a value that looks encoded is encoded again, once.
  EXPECT_EQ(QueryBuilder().add("q", "%20").str(), "q=%2520");
  // Keys are encoded by the same rule as values.
  EXPECT_EQ(QueryBuilder().add("a b", "1").str(), "a%20b=1");
}

}  // namespace
