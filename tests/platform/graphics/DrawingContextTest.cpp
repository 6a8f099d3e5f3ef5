/*
 * Draws into bitmap contexts and reads single pixels back from the images made of them. Drawing
 * uses points while pixelAt counts pixels, so the two differ once a context has a scale other than
 * 1. An image keeps the state of its moment, so each check after further drawing needs a new one.
 */
#include "platform/graphics/DrawingContext.h"

#include "platform/graphics/Image.h"
#include "tests/platform/graphics/Pixels.h"

#include <gtest/gtest.h>

namespace {

using gfx::Color;
using gfx::DrawingContext;

TEST(DrawingContextTest, BitmapIsScaledAndSnapshotsAreCopies)
{
    auto context = DrawingContext::createBitmap({ 10, 5 }, 2.0);
    context->fillRect({ 0, 0, 5, 5 }, Color::red());
    auto first = context->makeImage();
    EXPECT_EQ(first->pixelWidth(), 20);
    EXPECT_EQ(first->size(), (gfx::Size { 10, 5 }));
    // At scale 2 the five-point fill covers pixels 0 to 9, so 9 is the last red column and 10 is
    // untouched.
    EXPECT_TRUE(test::near(first->pixelAt(9, 9), Color::red()));
    EXPECT_EQ(first->pixelAt(10, 9).a(), 0);

    context->fillRect({ 5, 0, 5, 5 }, Color::blue());
    EXPECT_EQ(first->pixelAt(15, 5).a(), 0);
    EXPECT_TRUE(test::near(context->makeImage()->pixelAt(15, 5), Color::blue()));
}

TEST(DrawingContextTest, PatternColourTilesItsImage)
{
    auto tile = DrawingContext::createBitmap({ 2, 2 });
    tile->fillRect({ 0, 0, 1, 2 }, Color::red());
    tile->fillRect({ 1, 0, 1, 2 }, Color::green());
    auto context = DrawingContext::createBitmap({ 8, 2 });
    context->fillRect({ 0, 0, 8, 2 }, Color::fromPatternImage(tile->makeImage()));
    auto image = context->makeImage();
    for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(test::near(image->pixelAt(x, 1), x % 2 ? Color::green() : Color::red())) << x;
}

TEST(DrawingContextTest, TransparencyGroupsAndClipsApply)
{
    auto context = DrawingContext::createBitmap({ 10, 10 });
    context->beginTransparency();
    context->fillRect({ 0, 0, 10, 10 }, Color::black());
    context->endTransparency(0.5);
    context->save();
    // A radius of 5 on a 10-point square is a circle. The corner pixel lies outside it and keeps
    // the group's half-transparent black.
    context->clipToRoundedRect({ 0, 0, 10, 10 }, 5);
    context->fillRect({ 0, 0, 10, 10 }, Color::white());
    // Lifts the clip, which would otherwise also bound the stroke below.
    context->restore();
    auto image = context->makeImage();
    EXPECT_NEAR(image->pixelAt(0, 0).a(), 0.5, 0.01);
    EXPECT_TRUE(test::near(image->pixelAt(5, 5), Color::white()));
    // Pixels 0 and 9 must both turn blue, so the one-point line has to lie inside the rectangle's
    // edge.
    context->strokeRect({ 0, 0, 10, 10 }, 0, 1, Color::blue());
    image = context->makeImage();
    EXPECT_TRUE(test::near(image->pixelAt(0, 5), Color::blue()));
    EXPECT_TRUE(test::near(image->pixelAt(9, 5), Color::blue()));
    EXPECT_TRUE(test::near(image->pixelAt(5, 5), Color::white()));
}

} // namespace
