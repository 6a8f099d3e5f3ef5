// Span finding and the rectangle texts of the rich-text view.

#include "app/assistant/ShowNote.h"
#include "app/assistant/TextDrawView.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Spans = std::vector<std::pair<std::string, std::uint32_t>>;

// Checks how TextDrawView::getArray cuts a text into spans and how ShowNote writes a rectangle as
// text and reads it back. A table row pairs a text with the spans it must give, and one
// parameterized test compares them in order, so a missing, extra or moved span fails. The kinds
// appear as bare numbers: 1 plain, 2 web address, 3 phone number, 4 emoticon, 5 mail address.
// Nothing here draws a view, because both parts are reached through static functions.
struct SpanCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    std::string text;
    Spans spans;
};

class SpanTable : public testing::TestWithParam<SpanCase> { };

TEST_P(SpanTable, CutsTheTextIntoKinds)
{
    const SpanCase& c = GetParam();
    std::vector<ShowNote> notes = TextDrawView::getArray(c.text);
    Spans found;
    for (const ShowNote& note : notes) {
        // Plain spans are kept too, even empty ones, since a cut in the wrong place often shows
        // only in its neighbours.
        found.emplace_back(note.textValue, note.noteType);
        // A tap acts on the same text a blue span or an emoticon shows.
        EXPECT_EQ(note.dataValue, note.noteType == ShowNote::Plain ? "" : note.textValue) << note.textValue;
        // Cutting alone leaves the rectangles empty; they are filled when the view draws.
        EXPECT_TRUE(note.rectArray.empty());
    }
    EXPECT_EQ(found, c.spans);
}

// Several rows fix results that are easy to change by accident. "1234" gives the phone "123" and a
// plain "4", while "12345" stays whole and "12" is no phone. A full-width comma or stop directly
// after an address stays in the blue span. Digits inside a web or mail address start no phone
// span.
INSTANTIATE_TEST_SUITE_P(Texts, SpanTable,
    testing::Values(
        SpanCase { "WorkedExample", "Tel 12345, [choumei]ok",
            { { "Tel", 1 }, { " ", 1 }, { "12345", 3 }, { ",", 1 }, { " ", 1 }, { "choumei", 4 }, { "ok", 1 } } },
        SpanCase { "Empty", "", { { "", 1 } } },
        SpanCase { "OneCharacter", "a", { { "a", 1 } } },
        SpanCase { "Emergency", "911", { { "911", 3 } } },
        SpanCase { "OneAndTwoDigits", "100", { { "100", 3 } } },
        SpanCase { "FourDigits", "1234", { { "123", 3 }, { "4", 1 } } },
        SpanCase { "TwoDigits", "12", { { "12", 1 } } },
        SpanCase { "CountryCode", "+8613800000000", { { "+8613800000000", 3 } } },
        SpanCase { "CountryCodeWithoutPlus", "8613800000000", { { "8613800000000", 3 } } },
        SpanCase { "CountryCodeWithDash", "+86010-12345678", { { "+86010-12345678", 3 } } },
        SpanCase { "TwoEmoticons", "[choumei][zhayan]", { { "choumei", 4 }, { "zhayan", 4 } } },
        SpanCase { "CodeOfDigits", "[123]", { { "[", 1 }, { "123", 3 }, { "]", 1 } } },
        SpanCase { "UnclosedCode", "[abc", { { "[abc", 1 } } },
        SpanCase { "CodeWithSpace", "[a b]", { { "[a", 1 }, { " b]", 1 } } },
        SpanCase { "TypedHeadMarker", "&#head#&", { { "[", 1 } } },
        SpanCase { "TypedTailMarker", "&#tail#&", { { "]", 1 } } },
        SpanCase { "CapitalWww", "WWW.A.CN", { { "WWW.A.CN", 2 } } },
        SpanCase { "CapitalScheme", "HTTP://A.CN", { { "HTTP://A.CN", 2 } } },
        SpanCase { "AddressThenChinese", "www.a.com，你好", { { "www.a.com，", 2 }, { "你好", 1 } } },
        SpanCase { "AddressKeepsLineBreak", "www.a.cn。\n好", { { "www.a.cn。\n", 2 }, { "好", 1 } } },
        SpanCase { "SchemeAddressKeepsLineBreak", "http://a.cn\n。好", { { "http://a.cn\n。", 2 }, { "好", 1 } } },
        SpanCase { "TrailingTabTrimmed", "http://a.cn\t", { { "http://a.cn", 2 } } },
        SpanCase { "DigitsInAddress", "www.a12345.cn", { { "www.a12345.cn", 2 } } },
        SpanCase { "DigitsInSchemeAddress", "http://a.cn/911", { { "http://a.cn/911", 2 } } },
        SpanCase { "DigitsInMail", "li12345@a123.cn", { { "li12345@a123.cn", 5 } } },
        SpanCase { "MailAmongWords", "to a_b.c@x.cn now", { { "to", 1 }, { " ", 1 }, { "a_b.c@x.cn", 5 }, { " now", 1 } } },
        SpanCase { "CodeInsideAddress", "www.[ab]x", { { "www.", 2 }, { "ab", 4 }, { "x", 1 } } },
        SpanCase { "TwoSpaces", "a  b", { { "a", 1 }, { " ", 1 }, { " b", 1 } } },
        SpanCase { "LeadingSpace", " a", { { "", 1 }, { " a", 1 } } },
        SpanCase { "TabDoesNotCut", "a\tb", { { "a\tb", 1 } } },
        SpanCase { "CharacterAfterPhone", "电话12345。", { { "电话", 1 }, { "12345", 3 }, { "。", 1 } } }),
    [](const testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST(ShowNoteRectText, WritesSixPlacesAndReadsBack)
{
    // Each fraction here is a sum of powers of two with at most three decimals, so six places lose
    // nothing and the exact comparison below holds.
    const gfx::Rect rects[] = { { 0, 20, 8, 20 }, { 1.5, 2.25, 300.125, 0 }, { -4, 7, 0.5, 40 } };
    EXPECT_EQ(ShowNote::getStringFromCGRect(rects[0]), "0.000000,20.000000,8.000000,20.000000");
    for (const gfx::Rect& rect : rects) {
        std::string text = ShowNote::getStringFromCGRect(rect);
        gfx::Rect back = ShowNote::getCGRectFromString(text);
        EXPECT_EQ(back.origin, rect.origin) << text;
        EXPECT_EQ(back.size, rect.size) << text;
    }
}

TEST(ShowNoteRectText, OtherShapesReadAsZero)
{
    // No text, empty text, three numbers, five numbers, and four numbers whose trailing comma
    // alone spoils them. All must give the zero rectangle rather than a partly filled one.
    const std::optional<std::string> texts[] = { std::nullopt, "", "1,2,3", "1,2,3,4,5", "1,2,3,4," };
    for (const auto& text : texts) {
        gfx::Rect rect = ShowNote::getCGRectFromString(text);
        EXPECT_EQ(rect.origin, gfx::Point {}) << text.value_or("(none)");
        EXPECT_EQ(rect.size, gfx::Size {}) << text.value_or("(none)");
    }
}

} // namespace
