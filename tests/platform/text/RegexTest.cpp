/*
 * Checks the regular expression wrapper: compiling, searching, capturing, full matching and
 * replacing. Most tests compile a pattern through one helper and then query the resulting object.
 * Matches report their place twice, as UTF-8 byte offsets and as UTF-16 unit offsets, so the
 * inputs mix ideographs and emoji to make the two differ. The last test shares one compiled object
 * between threads.
 */
#include "platform/text/Regex.h"

#include <thread>

#include <gtest/gtest.h>

using platform::text::Regex;
using platform::text::RegexMatch;
using platform::text::TextRange;

namespace {

// For patterns that must compile, since the value is moved straight out of the optional. Patterns
// meant to be refused go to Regex::compile directly.
Regex compiled(const char* pattern, unsigned flags = Regex::None)
{
  auto regex = Regex::compile(pattern, flags);
  EXPECT_TRUE(regex.has_value()) << pattern;
  return std::move(*regex);
}

std::vector<std::string> texts(const std::vector<RegexMatch>& matches)
{
  std::vector<std::string> out;
  for (const auto& m : matches)
    out.push_back(m.text());
  return out;
}

TEST(RegexTest, PossessiveCaseInsensitiveEmailSpan)
{
  const Regex email = compiled("[a-zA-Z0-9_]{1,}+([.]+[a-zA-Z0-9_]{1,})*+@+[a-zA-Z0-9_]{1,}+([.]+[a-zA-Z0-9_]{1,})*",
                               Regex::CaseInsensitive);
  // Ranges are start and end, end excluded. Three ideographs and a space take 9 + 1 = 10 bytes but
  // 3 + 1 = 4 UTF-16 units; the address adds 19 to both.
  const auto match = email.findFirst("写信给 Foo.Bar@Example.com 吧");
  ASSERT_TRUE(match.has_value());
  EXPECT_EQ(match->text(), "Foo.Bar@Example.com");
  EXPECT_EQ(match->bytes(), (TextRange { 10, 29 }));
  EXPECT_EQ(match->utf16(), (TextRange { 4, 23 }));
}

TEST(RegexTest, CaseInsensitiveFlag)
{
  const char* text = "看HTTP://EXAMPLE.COM/a，b中文";
  const char* pattern = "[a-z]+://[^一-龥]*";
  // Without the flag no lower-case letter stands right before "://", so the search finds nothing.
  EXPECT_FALSE(compiled(pattern).findFirst(text).has_value());
  const auto match = compiled(pattern, Regex::CaseInsensitive).findFirst(text);
  ASSERT_TRUE(match.has_value());
  // CJK punctuation is swallowed; the first ideograph ends the address.
  EXPECT_EQ(match->text(), "HTTP://EXAMPLE.COM/a，b");
  EXPECT_EQ(match->bytes(), (TextRange { 3, 27 }));
  EXPECT_EQ(match->utf16(), (TextRange { 1, 23 }));
}

TEST(RegexTest, PossessiveQuantifierGivesNothingBack)
{
  // The plain star hands back one "a" for the final "a". The possessive forms keep all they took,
  // so nothing is left for the last character.
  EXPECT_EQ(compiled("a*a").findFirst("aaa")->text(), "aaa");
  EXPECT_FALSE(compiled("a*+a").findFirst("aaa").has_value());
  EXPECT_FALSE(compiled("[0-9]{1,}+1").findFirst("1231").has_value());
}

TEST(RegexTest, FindAllLeftToRight)
{
  const Regex numbers = compiled("[0-9]{5,}|[1]+[0-9]{2}|911");
  EXPECT_EQ(texts(numbers.findAll("Tel 12345, 911 and 100")), (std::vector<std::string> { "12345", "911", "100" }));
  // Four digits are too few for the first branch; the second takes "1" and two digits, and the
  // remaining "4" matches no branch.
  EXPECT_EQ(texts(numbers.findAll("1234")), (std::vector<std::string> { "123" }));
  EXPECT_TRUE(numbers.findAll("12").empty());
  EXPECT_TRUE(numbers.findAll("").empty());

  // The emoji is 4 bytes but 2 units, so with the space the number starts at byte 5 and unit 3.
  const auto spans = numbers.findAll("😀 12345 张911");
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].bytes(), (TextRange { 5, 10 }));
  EXPECT_EQ(spans[0].utf16(), (TextRange { 3, 8 }));
  EXPECT_EQ(spans[1].bytes(), (TextRange { 14, 17 }));
  EXPECT_EQ(spans[1].utf16(), (TextRange { 10, 13 }));
}

TEST(RegexTest, CaptureGroups)
{
  const auto matches = compiled("(\\w+)=(\\d+)?").findAll("a=1&b=&名=3");
  ASSERT_EQ(matches.size(), 3u);
  // Two captures give three entries because groups are numbered from 1. An optional group that
  // took no part keeps its entry with matched false.
  ASSERT_EQ(matches[1].groups.size(), 3u);
  EXPECT_EQ(matches[1].groups[1].text, "b");
  EXPECT_FALSE(matches[1].groups[2].matched);
  EXPECT_TRUE(matches[2].groups[2].matched);
  EXPECT_EQ(matches[2].groups[1].text, "名");
  EXPECT_EQ(matches[2].groups[1].bytes, (TextRange { 7, 10 }));
  EXPECT_EQ(matches[2].groups[1].utf16, (TextRange { 7, 8 }));
  EXPECT_EQ(matches[2].groups[2].bytes, (TextRange { 11, 12 }));
  EXPECT_EQ(matches[2].groups[2].utf16, (TextRange { 9, 10 }));
}

TEST(RegexTest, FullMatch)
{
  const Regex userCode = compiled("\\w{6,16}");
  EXPECT_TRUE(userCode.fullMatch("abc_12"));
  EXPECT_TRUE(userCode.fullMatch("abcdefghij123456"));
  EXPECT_FALSE(userCode.fullMatch("abc12"));
  EXPECT_FALSE(userCode.fullMatch("abcdefghij1234567"));
  EXPECT_FALSE(userCode.fullMatch("abc-123"));

  const Regex email = compiled("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
  EXPECT_TRUE(email.fullMatch("a.b@c.com"));
  EXPECT_FALSE(email.fullMatch("a@b.c"));
  EXPECT_FALSE(email.fullMatch("a@b.com x"));
  // The same text fails the full match because of its tail, yet a search still finds the address
  // inside it.
  EXPECT_TRUE(email.findFirst("a@b.com x").has_value());
}

TEST(RegexTest, ReplaceAll)
{
  const Regex markup = compiled("<+[a-zA-z/]*+>", Regex::CaseInsensitive);
  EXPECT_EQ(markup.replaceAll("<P>你好</p> 世界<br/>", ""), "你好 世界");
  EXPECT_EQ(compiled("(\\d+)-(\\d+)").replaceAll("12-34 和 5-6", "$2-$1"), "34-12 和 6-5");
  EXPECT_EQ(compiled("x").replaceAll("axb", "\\$"), "a$b");
  // The pattern has no group 3; the text comes back unchanged, with the "x" still in place.
  EXPECT_EQ(compiled("x").replaceAll("axb", "$3"), "axb");
}

TEST(RegexTest, RefusesBadPatterns)
{
  // An unclosed group, reversed bounds, a reversed range and a quantifier with nothing to repeat.
  for (const char* bad : { "(", "a{2,1}", "[z-a]", "*a" }) {
    std::string error;
    EXPECT_FALSE(Regex::compile(bad, Regex::None, &error).has_value()) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(RegexTest, SharedAcrossThreads)
{
  const Regex numbers = compiled("[0-9]+");
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(4);
  // The index is captured by value because the loop goes on changing it. Each thread adds to its
  // own element of a vector sized beforehand, and 100 rounds of 3 matches give 300.
  for (std::size_t t = 0; t < counts.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i)
        counts[t] += numbers.findAll("1 张 22 😀 333").size();
    });
  for (auto& t : threads)
    t.join();
  for (const std::size_t c : counts)
    EXPECT_EQ(c, 300u);
}

}  // namespace
