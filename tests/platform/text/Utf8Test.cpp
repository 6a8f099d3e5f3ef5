/*
 * Checks the UTF-8 helpers that measure, cut, slice, validate, decode, trim and change the case of
 * text. Lengths come in two units: "张" is 3 bytes and one UTF-16 unit, "😀" is 4 bytes and two
 * units. Cuts and slices must leave out a character that does not fit whole.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

TEST(Utf8Test, Utf16Length)
{
  EXPECT_EQ(utf16Length(""), 0u);
  EXPECT_EQ(utf16Length("abc"), 3u);
  EXPECT_EQ(utf16Length("张三"), 2u);
  EXPECT_EQ(utf16Length("😀"), 2u);
  EXPECT_EQ(utf16Length("a😀张"), 4u);
  // A broken sequence counts as one replacement character.
  EXPECT_EQ(utf16Length("a\xE4\xB8"), 2u);
}

// The limit counts UTF-16 units in one test and bytes in the other.
struct CutCase {
  const char* text;
  std::size_t limit;
  const char* expected;
};

TEST(Utf8Test, CutToUtf16UnitsKeepsWholeCharacters)
{
  // With limit 2, "a" uses one unit and the emoji needs two more, so the result is "a". A broken
  // sequence costs one unit and keeps its original bytes.
  const CutCase cases[] = {
    { "a😀b", 0, "" },     { "a😀b", 1, "a" },  { "a😀b", 2, "a" },  { "a😀b", 3, "a😀" },
    { "a😀b", 4, "a😀b" }, { "😀", 1, "" },     { "张三", 1, "张" }, { "abc", 2, "ab" },
    { "abc", 10, "abc" },  { "", 3, "" },        { "x\xE4\xB8y", 2, "x\xE4\xB8" },
  };
  for (const auto& c : cases)
    EXPECT_EQ(cutToUtf16Units(c.text, c.limit), c.expected) << c.text << " " << c.limit;
}

TEST(Utf8Test, CutToBytesKeepsWholeCharacters)
{
  const CutCase cases[] = {
    { "张三", 2, "" },   { "张三", 3, "张" },    { "张三", 5, "张" },  { "张三", 6, "张三" },
    { "a😀", 4, "a" },   { "a😀", 5, "a😀" },   { "abc", 2, "ab" },   { "abc", 0, "" },
    { "a\xE4\xB8", 2, "a" }, { "a\xE4\xB8", 3, "a\xE4\xB8" },
  };
  for (const auto& c : cases)
    EXPECT_EQ(cutToBytes(c.text, c.limit), c.expected) << c.text << " " << c.limit;
}

TEST(Utf8Test, SubstringByUtf16Units)
{
  EXPECT_EQ(substringUtf16("a😀b张", 1, 2), "😀");
  EXPECT_EQ(substringUtf16("a😀b张", 1, 3), "😀b");
  // A range that starts or ends inside the pair leaves the pair out.
  EXPECT_EQ(substringUtf16("a😀b张", 2, 2), "b");
  // The arguments are start and length. Units 0 and 1 cover "a" and the first half of the pair, so
  // the emoji is dropped.
  EXPECT_EQ(substringUtf16("a😀b张", 0, 2), "a");
  EXPECT_EQ(substringUtf16("a😀b张", 3, 100), "b张");
  EXPECT_EQ(substringUtf16("abc", 5, 2), "");
  // 1 + SIZE_MAX wraps to 0, so an end found by plain addition would yield nothing; a huge length
  // has to mean the rest of the text.
  EXPECT_EQ(substringUtf16("abc", 1, SIZE_MAX), "bc");
  EXPECT_EQ(substringUtf16("2024-06-15 12:34:56", 5, 11), "06-15 12:34");
}

TEST(Utf8Test, Validation)
{
  for (const char* good : { "", "abc", "张三", "😀", "\xF4\x8F\xBF\xBF" })
    EXPECT_TRUE(isValidUtf8(good)) << good;
  // Truncated, overlong, surrogate, beyond U+10FFFF, stray continuation, 0xFF.
  for (const char* bad : { "\xC3", "\xE5\xBC", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "a\xFF" })
    EXPECT_FALSE(isValidUtf8(bad)) << bad;
  // ASCII runs are skipped in steps; a character at any place after one still counts.
  for (std::size_t run = 0; run < 18; ++run) {
    // Runs of 0 to 17 place the character before, on and after the 8- and 16-byte marks.
    const std::string ascii(run, 'a');
    EXPECT_TRUE(isValidUtf8(ascii + "张" + std::string(9, 'b'))) << run;
    EXPECT_FALSE(isValidUtf8(ascii + "\xE5\xBC" + std::string(9, 'b'))) << run;
    EXPECT_FALSE(isValidUtf8(ascii + "\xFF")) << run;
  }
  EXPECT_EQ(decodeUtf8("😀", 0).codePoint, U'😀');
  EXPECT_EQ(decodeUtf8("😀", 0).size, 4u);
  // The literal is split because "a" is a hex digit and would otherwise join the \xBC escape.
  EXPECT_EQ(decodeUtf8("\xE5\xBC" "a", 0).size, 2u);
}

TEST(Utf8Test, Trim)
{
  // The ideographic space U+3000 is trimmed like an ordinary one, while the inner space stays.
  EXPECT_EQ(trim(" \t张 三\u3000 "), "张 三");
  EXPECT_EQ(trim("\n a \r\n"), "a");
  // This set leaves line breaks alone, and they also shield the spaces behind them.
  EXPECT_EQ(trim("\n a \r\n", TrimSet::Whitespace), "\n a \r\n");
  EXPECT_EQ(trim(" \ta\n ", TrimSet::Whitespace), "a\n");
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(Utf8Test, CaseMapping)
{
  // Upper-casing can change the number of characters: "ß" becomes two letters.
  EXPECT_EQ(toUpper("abc张ß"), "ABC张SS");
  EXPECT_EQ(toLower("ABC张Ä"), "abc张ä");
  EXPECT_EQ(toUpper("i"), "I");  // locale independent: no dotted capital I
}

}  // namespace
