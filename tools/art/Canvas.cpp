/*
 * Draws the generator's shapes and text on a bitmap context, mostly by calling cairo directly.
 * Each shape starts a new path, builds it, and hands it to fillPath or strokePath, which apply the
 * Paint and use up the path, so nothing carries over to the next shape. Simple shapes lean on
 * general ones: a circle is an ellipse, an ellipse a full-turn chord, a capsule a two-point
 * stroke. Coordinates are points with y growing downwards, and gradients use those same
 * coordinates rather than the shape's own box. Text goes through TextLayout instead of a path.
 */
#include "tools/art/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <numbers>

#include "platform/graphics/TextLayout.h"

namespace art {

gfx::Color rgb(std::uint32_t hex, double alpha)
{
    return gfx::Color::fromHex(hex, alpha);
}

// Up to 1 the factor scales the channels towards black; above 1 the excess blends them towards
// white, so 1.25 turns a channel of 0.2 into 0.2 + 0.8 * 0.25 = 0.4. A factor of 2 reaches white,
// so that is the useful upper limit. Alpha is kept.
gfx::Color shade(const gfx::Color& color, double factor)
{
    if (factor <= 1)
        return { color.r() * factor, color.g() * factor, color.b() * factor, color.a() };
    const double t = factor - 1;
    return { color.r() + (1 - color.r()) * t, color.g() + (1 - color.g()) * t, color.b() + (1 - color.b()) * t,
        color.a() };
}

Paint::Paint(const gfx::Color& color)
    : m_top(color)
{
}

Paint Paint::vertical(double y0, double y1, const gfx::Color& top, const gfx::Color& bottom)
{
    Paint paint;
    paint.m_top = top;
    paint.m_bottom = bottom;
    paint.m_y0 = y0;
    paint.m_y1 = y1;
    paint.m_gradient = true;
    return paint;
}

void Paint::apply(cairo_t* cr) const
{
    if (!m_gradient) {
        cairo_set_source_rgba(cr, m_top.r(), m_top.g(), m_top.b(), m_top.a());
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, m_y0, 0, m_y1);
    cairo_pattern_add_color_stop_rgba(pattern, 0, m_top.r(), m_top.g(), m_top.b(), m_top.a());
    cairo_pattern_add_color_stop_rgba(pattern, 1, m_bottom.r(), m_bottom.g(), m_bottom.b(), m_bottom.a());
    // Beyond y0 and y1 the end colours continue, so a shape larger than its ramp is still painted
    // throughout.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    // The context holds its own reference once the source is set, so this drops only ours.
    cairo_pattern_destroy(pattern);
}

Canvas::Canvas(gfx::DrawingContext& context)
    : m_context(context)
{
}

// Leaves the path open for the caller to close or stroke. It reads the first point
// unconditionally, so callers must rule out an empty list first.
void Canvas::linePath(const std::vector<gfx::Point>& points)
{
    cairo_t* cr = cairo();
    cairo_new_path(cr);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
}

void Canvas::fillPath(const Paint& paint)
{
    cairo_t* cr = cairo();
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    paint.apply(cr);
    cairo_fill(cr);
}

void Canvas::strokePath(double width, const Paint& paint)
{
    cairo_t* cr = cairo();
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    paint.apply(cr);
    cairo_stroke(cr);
}

void Canvas::fillAll(const Paint& paint)
{
    rect(0, 0, size().width, size().height, paint);
}

void Canvas::rect(double x, double y, double w, double h, const Paint& paint)
{
    cairo_new_path(cairo());
    cairo_rectangle(cairo(), x, y, w, h);
    fillPath(paint);
}

void Canvas::roundedRect(double x, double y, double w, double h, double radius, const Paint& paint)
{
    // Limits the corners to half the shorter side, where they meet: a 48 x 22 box gets at most 11.
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    if (radius <= 0) {
        rect(x, y, w, h, paint);
        return;
    }
    constexpr double pi = std::numbers::pi;
    cairo_t* cr = cairo();
    cairo_new_path(cr);
    // Cairo joins each arc to the previous one with a straight line, so four quarter turns,
    // clockwise from the top right, also give the sides.
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 1.5 * pi);
    cairo_close_path(cr);
    fillPath(paint);
}

void Canvas::circle(double cx, double cy, double r, const Paint& paint)
{
    ellipse(cx, cy, r, r, paint);
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, const Paint& paint)
{
    chord(cx, cy, rx, ry, 0, 2 * std::numbers::pi, paint);
}

void Canvas::chord(double cx, double cy, double rx, double ry, double a0, double a1, const Paint& paint)
{
    // A zero scale would put the cairo context into an error state, and later drawing on it would
    // be lost.
    if (rx <= 0 || ry <= 0)
        return;
    cairo_t* cr = cairo();
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a1);
    // The path survives the restore, as it is not part of the saved state. Filling under the
    // scaled matrix would stretch the paint's gradient along with the shape.
    cairo_restore(cr);
    cairo_close_path(cr);
    fillPath(paint);
}

void Canvas::polygon(const std::vector<gfx::Point>& points, const Paint& paint)
{
    if (points.size() < 3)
        return;
    linePath(points);
    cairo_close_path(cairo());
    fillPath(paint);
}

void Canvas::capsule(gfx::Point from, gfx::Point to, double width, const Paint& paint)
{
    stroke({ from, to }, width, paint);
}

void Canvas::stroke(const std::vector<gfx::Point>& points, double width, const Paint& paint)
{
    if (points.empty() || width <= 0)
        return;
    linePath(points);
    strokePath(width, paint);
}

// The line straddles r: a radius of 22 and a width of 6 cover 19 to 25.
void Canvas::ring(double cx, double cy, double r, double width, const Paint& paint)
{
    cairo_new_path(cairo());
    cairo_arc(cairo(), cx, cy, r, 0, 2 * std::numbers::pi);
    cairo_close_path(cairo());
    strokePath(width, paint);
}

// The path stays open, and the round caps reach half the width past both ends. Angles grow
// clockwise on screen, so 0 to pi is the lower half.
void Canvas::arcStroke(double cx, double cy, double r, double a0, double a1, double width, const Paint& paint)
{
    cairo_new_path(cairo());
    cairo_arc(cairo(), cx, cy, r, a0, a1);
    strokePath(width, paint);
}

void Canvas::text(std::string_view text, const gfx::Font& font, const gfx::Color& color, double x, double baseline,
    TextAnchor anchor)
{
    gfx::TextLayout layout(text, font);
    // Wide enough for any one line; centring uses the line's exact width.
    const double room = 4 * (layout.size().width + size().width + 1);
    // For centred text the box is put evenly about x: with room 400 and x 45.5 it starts at
    // -154.5. Its top is raised by the first baseline's offset so that the letters stand on
    // `baseline`.
    const double left = anchor == TextAnchor::Center ? x - room / 2 : x;
    layout.draw(m_context, { left, baseline - layout.firstBaseline(), room, layout.size().height + 1 }, color,
        anchor == TextAnchor::Center ? gfx::TextAlignment::Center : gfx::TextAlignment::Left);
}

} // namespace art
