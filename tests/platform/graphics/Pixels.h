#pragma once
// Pixel helpers for tests that look at what was drawn (header only, so the
// screen toolkit's, the screens' and the picture generator's tests use them
// too).

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Image.h"

namespace test {

// Two colours this close are the same colour: 8 levels of 255 in every
// channel, which antialiasing, scaling and the fonts of another host stay
// within. A check that needs a wider or tighter bound names its own.
inline constexpr int kChannelTolerance = 8;
inline constexpr double kColorTolerance = kChannelTolerance / 255.0;

// The bounding box, in pixels, of the pixels of `area` (pixels; clipped to
// the image) for which `marked(colour)` holds; empty when there is none.
template <typename Marked>
gfx::Rect markedBounds(const gfx::Image& image, const gfx::Rect& area, Marked marked)
{
    const int left = std::max(0, int(area.minX())), top = std::max(0, int(area.minY()));
    const int right = std::min(image.pixelWidth(), int(area.maxX()));
    const int bottom = std::min(image.pixelHeight(), int(area.maxY()));
    int x0 = right, y0 = bottom, x1 = -1, y1 = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (marked(image.pixelAt(x, y))) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0)
        return {};
    return { double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1) };
}

// The bounding box, in pixels, of every pixel whose alpha exceeds
// `minAlpha`; empty when there is none.
inline gfx::Rect inkBounds(const gfx::Image& image, double minAlpha = 0.0)
{
    return markedBounds(image, { 0, 0, double(image.pixelWidth()), double(image.pixelHeight()) },
                        [minAlpha](const gfx::Color& c) { return c.a() > minAlpha; });
}

inline bool near(const gfx::Color& a, const gfx::Color& b, double tolerance = kColorTolerance)
{
    return std::abs(a.r() - b.r()) <= tolerance && std::abs(a.g() - b.g()) <= tolerance
        && std::abs(a.b() - b.b()) <= tolerance && std::abs(a.a() - b.a()) <= tolerance;
}

// Pixels inside `rect` (pixels) that differ from `background`.
inline int pixelsDifferingFrom(const gfx::Image& image, const gfx::Rect& rect, const gfx::Color& background)
{
    int count = 0;
    for (int y = int(rect.minY()); y < int(rect.maxY()); ++y)
        for (int x = int(rect.minX()); x < int(rect.maxX()); ++x)
            if (!near(image.pixelAt(x, y), background, 0.1))
                ++count;
    return count;
}

struct PixelComparison {
    bool sameSize { false };
    long differing { 0 }; // pixels with a channel off by more than kChannelTolerance
    long total { 0 };
};

// Compares two pictures pixel by pixel, channel by channel as stored
// (premultiplied, as decoded).
inline PixelComparison comparePixels(const gfx::Image& a, const gfx::Image& b)
{
    PixelComparison result;
    if (a.isEmpty() || b.isEmpty() || a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
        return result;
    result.sameSize = true;
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const int width = a.pixelWidth(), height = a.pixelHeight();
    const unsigned char* rowsA = cairo_image_surface_get_data(a.surface());
    const unsigned char* rowsB = cairo_image_surface_get_data(b.surface());
    const int strideA = cairo_image_surface_get_stride(a.surface());
    const int strideB = cairo_image_surface_get_stride(b.surface());
    for (int y = 0; y < height; ++y) {
        const auto* pa = reinterpret_cast<const std::uint32_t*>(rowsA + std::size_t(y) * strideA);
        const auto* pb = reinterpret_cast<const std::uint32_t*>(rowsB + std::size_t(y) * strideB);
        for (int x = 0; x < width; ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int ca = int((pa[x] >> shift) & 0xff), cb = int((pb[x] >> shift) & 0xff);
                if (std::abs(ca - cb) > kChannelTolerance) {
                    ++result.differing;
                    break;
                }
            }
        }
    }
    result.total = long(width) * height;
    return result;
}

} // namespace test
