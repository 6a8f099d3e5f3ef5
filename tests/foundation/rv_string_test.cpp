/*
 * Checks a reference-counted string whose handles share one text block until one of them is
 * written. Many tests compare the addresses from rv_string_c_str, because equal text alone cannot
 * tell a shared block from a copy. Others follow the capacity, which shows when a block is reused,
 * grown or replaced. A length of -1 means the text runs to its terminator. Handles sit in smart
 * pointers, so dropping one gives up its share of the block.
 */
#include "foundation/rv_string.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct StringDeleter {
    void operator()(rv_string* s) const { rv_string_delete(s); }
};
using String = std::unique_ptr<rv_string, StringDeleter>;

String make(const char* text)
{
    return String(rv_string_new_p(text));
}

TEST(RvString, NullAndEmptyShareTheStaticEmptyValue)
{
    String a = make(nullptr);
    String b = make("");
    ASSERT_TRUE(a && b);
    // Equal addresses prove that neither handle has a block of its own. The shared empty value
    // reports capacity 1 although its length is 0.
    EXPECT_EQ(rv_string_c_str(a.get()), rv_string_c_str(b.get()));
    EXPECT_STREQ(rv_string_c_str(a.get()), "");
    EXPECT_EQ(rv_string_length(a.get()), 0);
    EXPECT_EQ(rv_string_capacity(a.get()), 1u);
}

TEST(RvString, NewCopiesTheTextIntoABlockOfItsLength)
{
    char text[] = "abcd";
    String s = make(text);
    text[0] = 'x';
    EXPECT_STREQ(rv_string_c_str(s.get()), "abcd");
    EXPECT_EQ(rv_string_length(s.get()), 4);
    // Capacity counts characters without the terminator, so "abcd" gives 4.
    EXPECT_EQ(rv_string_capacity(s.get()), 4u);
}

TEST(RvString, AssigningLongerTextGrowsToExactlyItsLength)
{
    String s = make("abcd");
    ASSERT_EQ(rv_string_assign_pn(s.get(), "0123456789", -1), 0);
    EXPECT_STREQ(rv_string_c_str(s.get()), "0123456789");
    EXPECT_EQ(rv_string_capacity(s.get()), 10u);

    // Only the first 2 characters are taken. Shorter text reuses the block, so the capacity stays
    // at 10.
    ASSERT_EQ(rv_string_assign_pn(s.get(), "xyz123", 2), 0);
    EXPECT_STREQ(rv_string_c_str(s.get()), "xy");
    EXPECT_EQ(rv_string_length(s.get()), 2);
    EXPECT_EQ(rv_string_capacity(s.get()), 10u);
}

TEST(RvString, AssigningNothingReleasesToTheEmptyValue)
{
    String empty = make(nullptr);
    // Null and empty text both lead back to the shared empty value rather than to an empty private
    // block.
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        String s = make("abc");
        ASSERT_EQ(rv_string_assign_pn(s.get(), text, -1), 0);
        EXPECT_EQ(rv_string_c_str(s.get()), rv_string_c_str(empty.get()));
    }
    String s = make("abc");
    ASSERT_EQ(rv_string_assign_pn(s.get(), "abc", 0), 0);
    EXPECT_EQ(rv_string_length(s.get()), 0);
}

TEST(RvString, CopiesShareABlockUntilOneIsWritten)
{
    String a = make("hello");
    String b(rv_string_new_s(a.get()));
    String c = make("other");
    ASSERT_EQ(rv_string_assign_s(c.get(), b.get()), 0);
    EXPECT_EQ(rv_string_c_str(a.get()), rv_string_c_str(b.get()));
    EXPECT_EQ(rv_string_c_str(a.get()), rv_string_c_str(c.get()));

    // Writing through b must first detach it, or the text of a and c would change too.
    ASSERT_EQ(rv_string_assign_pn(b.get(), "world", -1), 0);
    EXPECT_STREQ(rv_string_c_str(a.get()), "hello");
    EXPECT_STREQ(rv_string_c_str(b.get()), "world");
    EXPECT_STREQ(rv_string_c_str(c.get()), "hello");
    EXPECT_NE(rv_string_c_str(a.get()), rv_string_c_str(b.get()));

    // a and c still share; dropping c leaves a the only owner, written in place.
    c.reset();
    const char* before = rv_string_c_str(a.get());
    // The new text has the same length as the old and the block has a single owner, so neither
    // growth nor detaching is needed and the address stays.
    ASSERT_EQ(rv_string_assign_pn(a.get(), "HELLO", -1), 0);
    EXPECT_EQ(rv_string_c_str(a.get()), before);
    EXPECT_STREQ(rv_string_c_str(a.get()), "HELLO");
}

TEST(RvString, AppendGrowsByHalfAndCopiesASharedBlock)
{
    String s = make("abcd");
    String shared(rv_string_new_s(s.get()));
    ASSERT_EQ(rv_string_append_pn(s.get(), "ef", -1), 0);
    EXPECT_STREQ(rv_string_c_str(s.get()), "abcdef");
    EXPECT_STREQ(rv_string_c_str(shared.get()), "abcd");
    EXPECT_EQ(rv_string_capacity(s.get()), 6u);  // a private copy of exactly the size needed

    ASSERT_EQ(rv_string_append_pn(s.get(), "g", -1), 0);
    // Needs 7 characters but has room for 6, so the new capacity is the needed length plus half
    // the old capacity: 7 + 3 = 10.
    EXPECT_EQ(rv_string_capacity(s.get()), 7u + 6u / 2);
    EXPECT_STREQ(rv_string_c_str(s.get()), "abcdefg");
}

TEST(RvString, AppendingItsOwnTextSurvivesTheBlockMoving)
{
    String s = make("abcd");
    // The source lies inside the string's own block. Growing from 4 to 8 characters may move that
    // block, so the source must stay readable until it is copied.
    ASSERT_EQ(rv_string_append_pn(s.get(), rv_string_c_str(s.get()), -1), 0);
    EXPECT_STREQ(rv_string_c_str(s.get()), "abcdabcd");
    // Source and target overlap in the same block: three characters from offset 2 of "abcdabcd"
    // are "cda".
    ASSERT_EQ(rv_string_assign_pn(s.get(), rv_string_c_str(s.get()) + 2, 3), 0);
    EXPECT_STREQ(rv_string_c_str(s.get()), "cda");
}

TEST(RvString, FindCases)
{
    struct Case {
        const char* text;
        const char* pattern;
        int32_t pattern_length;
        int32_t start;
        int32_t expected;
    };
    const Case cases[] = {
        {"a.log", ".log", -1, 0, 1},
        {"a.log", ".log", -1, 1, 1},
        {"a.log", ".log", -1, 2, -1},       // start beyond length - pattern length
        {"a.log", "a.log.x", -1, 0, -1},    // pattern longer than the text
        {"a.log", nullptr, -1, 0, -1},
        {"a.log", ".lx", 2, 0, 1},          // only the given pattern length counts
        {"abab", "ab", -1, 1, 2},
        {"abab", "ab", -1, -5, 0},          // a negative start searches from 0
        {"", "a", -1, 0, -1},
    };
    for (const Case& c : cases) {
        String s = make(c.text);
        EXPECT_EQ(rv_string_find_pnn(s.get(), c.pattern, c.pattern_length, c.start), c.expected)
            << c.text << " / " << (c.pattern ? c.pattern : "(null)") << " from " << c.start;
    }
    String s = make("ravo.log");
    EXPECT_EQ(rv_string_find_p(s.get(), ".log"), 4);
}

TEST(RvString, ShareCountNeverWraps)
{
    // The count is 16 bits wide; beyond it handles get their own copies.
    String original = make("shared text");
    std::vector<String> copies;
    // A wrapped 16-bit count would show 70001 handles as 4465, and the block would be freed while
    // thousands still pointed to it. So early copies share the block and late ones must not.
    for (int i = 0; i < 70000; ++i) {
        copies.emplace_back(rv_string_new_s(original.get()));
        ASSERT_TRUE(copies.back());
    }
    EXPECT_EQ(rv_string_c_str(copies.front().get()), rv_string_c_str(original.get()));
    EXPECT_NE(rv_string_c_str(copies.back().get()), rv_string_c_str(original.get()));
    original.reset();
    // Drops some of the sharing handles along with the original; the remaining 69000 must still
    // read intact text.
    copies.erase(copies.begin(), copies.begin() + 1000);
    for (const String& c : copies)
        ASSERT_STREQ(rv_string_c_str(c.get()), "shared text");
}

}  // namespace
