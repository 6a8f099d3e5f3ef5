#pragma once
// Pixel helpers for tests that look at what was drawn (header only, so the
// screen toolkit's tests can use them too).

#include <cmath>

#include "platform/graphics/Image.h"

namespace test {

// The bounding box, in pixels, of every pixel whose alpha exceeds `minAlpha`
// (or, with `background`, that differs from it); empty when there is none.
inline gfx::Rect inkBounds(const gfx::Image& image, double minAlpha = 0.0)
{
    int x0 = image.pixelWidth(), y0 = image.pixelHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            if (image.pixelAt(x, y).a() > minAlpha) {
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

inline bool near(const gfx::Color& a, const gfx::Color& b, double tolerance = 0.02)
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

} // namespace test
