#pragma once
// What the picture generator draws with: a paint (a colour or a vertical
// gradient) and the few shapes every picture is built from, on a drawing
// context of platform/graphics. Coordinates are the context's points; a
// picture drawn at two pixels per point is laid out at its size in points.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace art {

// 0xRRGGBB, with an alpha in 0..1.
gfx::Color rgb(std::uint32_t hex, double alpha = 1.0);
// Darker below 1 (each component times the factor), lighter above 1 (that
// much of the way towards white, so 1.2 goes a fifth of the way).
gfx::Color shade(const gfx::Color& color, double factor);

class Paint {
public:
    Paint(const gfx::Color& color); // NOLINT: a colour is the common paint
    // From `top` at y0 to `bottom` at y1, the ends held beyond them.
    static Paint vertical(double y0, double y1, const gfx::Color& top, const gfx::Color& bottom);

    void apply(cairo_t* cr) const;

private:
    Paint() = default;

    gfx::Color m_top;
    gfx::Color m_bottom;
    double m_y0 { 0 };
    double m_y1 { 0 };
    bool m_gradient { false };
};

enum class TextAnchor { Start, Center };

class Canvas {
public:
    explicit Canvas(gfx::DrawingContext& context);

    gfx::DrawingContext& context() { return m_context; }
    cairo_t* cairo() const { return m_context.cairo(); }
    gfx::Size size() const { return m_context.size(); }

    void fillAll(const Paint& paint);
    void rect(double x, double y, double w, double h, const Paint& paint);
    // The radius is held to half the shorter side.
    void roundedRect(double x, double y, double w, double h, double radius, const Paint& paint);
    void circle(double cx, double cy, double r, const Paint& paint);
    void ellipse(double cx, double cy, double rx, double ry, const Paint& paint);
    void polygon(const std::vector<gfx::Point>& points, const Paint& paint);
    // The part of an ellipse from angle a0 to a1 (radians, growing clockwise on
    // screen), closed by the straight line between its ends.
    void chord(double cx, double cy, double rx, double ry, double a0, double a1, const Paint& paint);
    // A line with round ends.
    void capsule(gfx::Point from, gfx::Point to, double width, const Paint& paint);
    // A line through the points with round joins and ends.
    void stroke(const std::vector<gfx::Point>& points, double width, const Paint& paint);
    void ring(double cx, double cy, double r, double width, const Paint& paint);
    void arcStroke(double cx, double cy, double r, double a0, double a1, double width, const Paint& paint);

    // One line of text with its baseline at `baseline`, starting at `x` or
    // centred on it.
    void text(std::string_view text, const gfx::Font& font, const gfx::Color& color, double x, double baseline,
        TextAnchor anchor = TextAnchor::Start);

private:
    // A new path through the points (at least one).
    void linePath(const std::vector<gfx::Point>& points);
    void fillPath(const Paint& paint);
    void strokePath(double width, const Paint& paint);

    gfx::DrawingContext& m_context;
};

} // namespace art
