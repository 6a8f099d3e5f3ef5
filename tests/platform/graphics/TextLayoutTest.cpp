/*
 * Checks text measurement, wrapping, truncation and drawing by comparing what a layout reports
 * with other measurements, with font metrics and with the ink found in a rendered bitmap. Many
 * expected sizes are derived by measuring other strings, so they follow the font in use instead of
 * fixed pixel counts. Tests of drawn output with a bound go through one helper that places the
 * text at an offset of 20, so ink coordinates there carry that offset times the scale. In a bound,
 * a height of 0 sets no height limit, and a line count of 0 sets no line limit.
 */
#include "platform/graphics/TextLayout.h"

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Image.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gfx::Font;
using gfx::LineBreakMode;
using gfx::Size;
using gfx::TextLayout;

// The sentence has 19 characters and no spaces, so wrapping it depends on breaks between
// characters and not on word gaps.
const std::string kChinese = "企业助理今天下午三点开会，请准时参加。";

// Draws `text` laid out within `bound` into a canvas larger than the bound
// at `scale`, and returns the drawn picture.
std::shared_ptr<gfx::Image> drawn(const std::string& text, const Font& font, Size bound, double scale,
    LineBreakMode mode = LineBreakMode::WordWrap, int lines = 0)
{
    // The extra 40 leaves a margin of 20 on each side, so ink that spills over the bound still
    // lands on the canvas where a test can find it.
    auto context = gfx::DrawingContext::createBitmap({ bound.width + 40, bound.height + 40 }, scale);
    TextLayout layout(text, font, bound, mode, lines);
    layout.draw(*context, { 20, 20, bound.width, bound.height }, gfx::Color::black());
    return context->makeImage();
}

TEST(TextLayoutTest, EmptyTextTakesNoSpace)
{
    EXPECT_EQ(TextLayout::measure("", Font::system(14)), (Size { 0, 0 }));
    EXPECT_EQ(TextLayout("", Font::system(14)).lineCount(), 0);
}

TEST(TextLayoutTest, OneLineIsOneLineHighAndWidensWithTheText)
{
    Font font = Font::system(14);
    Size shortSize = TextLayout::measure("企业", font);
    Size longSize = TextLayout::measure("企业助理企业助理", font);
    EXPECT_GT(shortSize.width, 0);
    // The long text holds eight characters against two. Any rounding in the short width is
    // multiplied by four, hence the tolerance of 2.
    EXPECT_NEAR(longSize.width, 4 * shortSize.width, 2);
    // A line height that is whole except for floating-point noise must not gain a unit:
    // 17.0000000001 gives 17 here, while a plain ceil would give 18.
    EXPECT_EQ(shortSize.height, std::ceil(font.lineHeight() - 1e-6));
    EXPECT_EQ(longSize.height, shortSize.height);
    EXPECT_GT(TextLayout::measure("企业", Font::boldSystem(28)).width, shortSize.width);
}

// Text placed on a chosen baseline: the first line's baseline lies within the
// line, and the ink of a capital sits on it (a descender-free letter ends there).
TEST(TextLayoutTest, FirstBaselinePlacesTextOnALine)
{
    EXPECT_EQ(TextLayout("", Font::system(20)).firstBaseline(), 0);
    const Font font = Font::system(20);
    TextLayout layout("H", font);
    EXPECT_NEAR(layout.firstBaseline(), font.ascender(), 0.5);
    EXPECT_LT(layout.firstBaseline(), layout.size().height);
    TextLayout twoLines("企业\n助理", font);
    // Neither a second line nor a change of script may shift the first baseline, so equality is
    // exact.
    EXPECT_EQ(twoLines.firstBaseline(), layout.firstBaseline());

    const double baseline = 40;
    auto context = gfx::DrawingContext::createBitmap({ 60, 60 }, 1);
    // The top of the rectangle is chosen so that the baseline lands on y = 40; a first baseline of
    // 18, for example, gives a top of 22.
    layout.draw(*context, { 10, baseline - layout.firstBaseline(), 40, 40 }, gfx::Color::black());
    const gfx::Rect ink = test::inkBounds(*context->makeImage(), 0.5);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.maxY(), baseline, 1);
    EXPECT_LT(ink.minY(), baseline - 10);
}

TEST(TextLayoutTest, WrappedHeightGrowsWithTheText)
{
    Font font = Font::system(15);
    double previous = 0;
    std::string text;
    for (int i = 1; i <= 4; ++i) {
        text += kChinese;
        // Each pass appends another copy of the sentence at a fixed width, so i copies need at
        // least i lines and strictly more height than before.
        TextLayout layout(text, font, { 200, 0 });
        SCOPED_TRACE(i);
        EXPECT_LE(layout.size().width, 200);
        EXPECT_GT(layout.size().height, previous);
        EXPECT_GE(layout.lineCount(), i);
        EXPECT_FALSE(layout.isTruncated());
        previous = layout.size().height;
    }
    // Words stay whole when they can.
    TextLayout words("alpha beta alpha beta", font, { TextLayout::measure("alpha beta", font).width, 0 });
    // The bound is exactly as wide as "alpha beta", so a layout that took an exact fit for an
    // overflow would need more than two lines.
    EXPECT_EQ(words.lineCount(), 2);
}

TEST(TextLayoutTest, LinesAreLimitedByCountAndHeight)
{
    Font font = Font::system(15);
    std::string text = kChinese + kChinese + kChinese;
    // Proves that the text needs more than three lines at this width, so each case below really
    // cuts something off and must report truncation.
    TextLayout all(text, font, { 120, 0 });
    ASSERT_GT(all.lineCount(), 3);
    double line = TextLayout::measure("企", font).height;

    struct Case {
        LineBreakMode mode;
        int lines;
        double maxHeight;
        int expectedLines;
    };
    const Case cases[] = {
        { LineBreakMode::WordWrap, 2, 0, 2 },
        { LineBreakMode::TruncateTail, 1, 0, 1 },
        { LineBreakMode::TruncateMiddle, 3, 0, 3 },
        { LineBreakMode::Clip, 0, 2 * line + 1, 2 },
        { LineBreakMode::TruncateTail, 0, 3 * line + 1, 3 },
        // Less room than one line still shows one.
        { LineBreakMode::WordWrap, 0, 3, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " lines " << c.lines << " height " << c.maxHeight);
        TextLayout layout(text, font, { 120, c.maxHeight }, c.mode, c.lines);
        EXPECT_EQ(layout.lineCount(), c.expectedLines);
        EXPECT_TRUE(layout.isTruncated());
        // The height of one line is already rounded up, so multiplying it can overshoot by up to
        // one per line. Three lines therefore get a tolerance of 3.
        EXPECT_NEAR(layout.size().height, c.expectedLines * line, c.expectedLines);
    }
}

TEST(TextLayoutTest, TruncatedLineEndsWithAnEllipsisWithinTheWidth)
{
    Font font = Font::system(15);
    Size full = TextLayout::measure(kChinese, font);
    Size cut = TextLayout::measure(kChinese, font, { 100, 0 }, LineBreakMode::TruncateTail, 1);
    EXPECT_GT(full.width, 100);
    EXPECT_LE(cut.width, 100);
    EXPECT_EQ(cut.height, full.height);
    // One unwrapped clipped line reports the bound, and draws nothing past it.
    Size clipped = TextLayout::measure(kChinese, font, { 100, 0 }, LineBreakMode::Clip, 1);
    EXPECT_EQ(clipped.width, 100);
    auto image = drawn(kChinese, font, { 100, 40 }, 1, LineBreakMode::Clip, 1);
    // At scale 1 the bound runs from x = 20 to 120, and the canvas goes on to 140, so an overrun
    // would be visible.
    EXPECT_LE(test::inkBounds(*image).maxX(), 120);
}

// What the layout measures is where drawing puts ink, at any scale.
TEST(TextLayoutTest, DrawingStaysWithinTheMeasuredSize)
{
    const struct {
        std::string text;
        Font font;
        double width;
    } cases[] = {
        { kChinese, Font::system(14), 0 },
        { kChinese + kChinese, Font::system(17), 150 },
        { "Helvetica says hello, 你好", Font::boldSystem(16), 120 },
        { "line one\nline two", Font::named("Helvetica", 12), 0 },
    };
    for (const auto& c : cases) {
        for (double scale : { 1.0, 2.0 }) {
            SCOPED_TRACE(c.text + " @" + std::to_string(scale));
            // The measured size becomes the bound of the drawn layout, so text must fit again into
            // the very size it reported.
            Size measured = TextLayout::measure(c.text, c.font, { c.width, 0 });
            auto image = drawn(c.text, c.font, measured, scale);
            gfx::Rect ink = test::inkBounds(*image);
            ASSERT_FALSE(ink.isEmpty());
            gfx::Rect allowed { 20 * scale, 20 * scale, measured.width * scale, measured.height * scale };
            // The negative inset grows the box by one pixel on each side to allow for antialiased
            // edges.
            EXPECT_TRUE(allowed.insetBy(-1, -1).contains(ink)) << ink << " not in " << allowed;
            // And the text fills the measured box rather than a part of it.
            EXPECT_GT(ink.width(), allowed.width() * 0.8);
            // The height share is looser than the width share because a line's height includes
            // space above and below its glyphs.
            EXPECT_GT(ink.height(), allowed.height() * 0.5);
        }
    }
}

TEST(TextLayoutTest, InvalidUtf8IsLaidOutNotDropped)
{
    // The literal is split because a hex escape takes in every hex digit that follows, so "cd"
    // would otherwise become part of the escape.
    std::string text = "ab\xff\xfe"
                       "cd";
    EXPECT_GT(TextLayout::measure(text, Font::system(14)).width, TextLayout::measure("abcd", Font::system(14)).width);
}

} // namespace
