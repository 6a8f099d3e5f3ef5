/*
 * Checks the small value types that drawing builds on: colours, fonts and rectangles. Colours are
 * read from hex text or numbers, held as components from 0 to 1, and asked whether they would
 * leave a mark. Fonts take their style from the name and their measures from the size. Rectangles
 * include their left and top edges but not the right and bottom ones.
 */
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

namespace {

using gfx::Color;

// The components are compared only when valid is true; refused texts carry zeros as filler.
struct HexCase {
    const char* text;
    bool valid;
    double r, g, b, a;
};

TEST(ColorTest, ReadsHexTexts)
{
    // Six digits give an opaque colour and eight put alpha last, so 80 there is 128 / 255. The
    // leading # is optional, and the three-digit short form is refused.
    const HexCase cases[] = {
        { "#FF8000", true, 1, 128 / 255.0, 0, 1 },
        { "ff8000", true, 1, 128 / 255.0, 0, 1 },
        { "#00000080", true, 0, 0, 0, 128 / 255.0 },
        { "#FFF", false, 0, 0, 0, 0 },
        { "#GG0000", false, 0, 0, 0, 0 },
        { "", false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = Color::fromHexString(c.text);
        // Stops the test on a mismatch, since the checks below dereference the optional.
        ASSERT_EQ(color.has_value(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_DOUBLE_EQ(color->r(), c.r);
        EXPECT_DOUBLE_EQ(color->g(), c.g);
        EXPECT_DOUBLE_EQ(color->b(), c.b);
        EXPECT_DOUBLE_EQ(color->a(), c.a);
    }
}

TEST(ColorTest, ComponentsAreClampedAndClearMeansNoMark)
{
    // 300 is cut to 255 and gives 1, -5 gives 0, and 51 / 255 is 0.2. Alpha is not on the 255
    // scale: 2 is cut to 1.
    Color c = Color::fromRGB255(300, -5, 51, 2);
    EXPECT_DOUBLE_EQ(c.r(), 1);
    EXPECT_DOUBLE_EQ(c.g(), 0);
    EXPECT_DOUBLE_EQ(c.b(), 0.2);
    EXPECT_DOUBLE_EQ(c.a(), 1);

    EXPECT_TRUE(Color::clear().isClear());
    EXPECT_TRUE(Color::black().withAlpha(0).isClear());
    EXPECT_FALSE(Color::fromWhite(0.9).isClear());
    // A pattern marks only what its image does, so an empty image counts as clear.
    EXPECT_TRUE(Color::fromPatternImage(gfx::Image::empty()).isClear());
    EXPECT_FALSE(Color::fromPatternImage(gfx::Image::filled(Color::red(), { 2, 2 })).isClear());
}

TEST(FontTest, NamesMapToStylesOfTheOneFace)
{
    struct Case {
        const char* name;
        bool bold, italic;
    };
    const Case cases[] = {
        { "Helvetica", false, false },
        { "Helvetica-Bold", true, false },
        { "Arial-BoldItalicMT", true, true },
        { "Helvetica-Oblique", false, true },
    };
    for (const auto& c : cases) {
        gfx::Font font = gfx::Font::named(c.name, 18);
        EXPECT_EQ(font.isBold(), c.bold) << c.name;
        EXPECT_EQ(font.isItalic(), c.italic) << c.name;
        EXPECT_EQ(font.pointSize(), 18);
    }
    EXPECT_TRUE(gfx::Font::boldSystem(14).isBold());
    EXPECT_TRUE(gfx::Font::italicSystem(17).isItalic());
    EXPECT_EQ(gfx::Font().pointSize(), 17);
}

TEST(FontTest, LineHeightGrowsWithSize)
{
    double small = gfx::Font::system(10).lineHeight();
    double large = gfx::Font::system(20).lineHeight();
    EXPECT_GT(small, 10);
    // Twice the size should give about twice the height; the half-unit tolerance allows for
    // inexact scaling.
    EXPECT_NEAR(large, 2 * small, 0.5);
    EXPECT_GT(gfx::Font::system(20).ascender(), 0);
    EXPECT_LT(gfx::Font::system(20).descender(), 0);
}

TEST(GeometryTest, RectanglesAreHalfOpen)
{
    // Spans x from 10 to 40 and y from 20 to 60, so points at x 40 or y 60 are already outside.
    gfx::Rect r { 10, 20, 30, 40 };
    EXPECT_TRUE(r.contains(gfx::Point { 10, 20 }));
    EXPECT_FALSE(r.contains(gfx::Point { 40, 30 }));
    EXPECT_FALSE(r.contains(gfx::Point { 20, 60 }));
    EXPECT_EQ(r.intersection({ 30, 50, 100, 100 }), (gfx::Rect { 30, 50, 10, 10 }));
    // The two only touch at x 40, which leaves no width and so an empty result.
    EXPECT_TRUE(r.intersection({ 40, 20, 5, 5 }).isEmpty());
    EXPECT_EQ(r.unionWith({ 0, 0, 1, 1 }), (gfx::Rect { 0, 0, 40, 60 }));
    // The insets are top, left, bottom, right: x 10 + 2, y 20 + 1, width 30 - 2 - 4, height 40 - 1
    // - 3.
    EXPECT_EQ(r.inset({ 1, 2, 3, 4 }), (gfx::Rect { 12, 21, 24, 36 }));
    // Grows outwards to whole numbers: 0.5 to 1.5 becomes 0 to 2.
    EXPECT_EQ((gfx::Rect { 0.5, 0.5, 1, 1 }).integral(), (gfx::Rect { 0, 0, 2, 2 }));
}

} // namespace
