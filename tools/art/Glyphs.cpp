/*
 * Draws the shared icons from unit coordinates, which GlyphUnits turns into canvas points, except
 * in glyphDots, which scales its own. Lengths such as radii and stroke widths bypass that mapping,
 * so each must be multiplied by u where it is used. Gaps are painted over in the back paint, not
 * cut out, so they must follow the ink they interrupt and precede any ink laid inside them.
 * glyphGroup is built from glyphPerson, and brandMark from glyphPhone with the paints swapped.
 */
#include "tools/art/Glyphs.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace art {
namespace {

constexpr double kPi = std::numbers::pi;

// Maps glyph units around (cx, cy) to points.
struct GlyphUnits {
    double cx, cy, u;
    // Positions only. With cx 30 and u 0.5, x -10 lands at 25; y grows downwards, so negative y is
    // above the centre.
    gfx::Point operator()(double x, double y) const { return { cx + x * u, cy + y * u }; }
};

} // namespace

void glyphPerson(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint&)
{
    GlyphUnits p { cx, cy, u };
    const gfx::Point head = p(0, -10);
    canvas.circle(head.x, head.y, 11 * u, ink);
    const gfx::Point body = p(0, 24);
    // From pi to 2 pi is the upper half, as y points down. The shoulders peak at 24 - 21 = 3 and
    // the head ends at -10 + 11 = 1, leaving a two-unit neck gap.
    canvas.chord(body.x, body.y, 21 * u, 21 * u, kPi, 2 * kPi, ink);
}

// A handset as one outline: a curved grip whose ends thicken towards the
// inside of the curve into round ear and mouth pieces.
void glyphPhone(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint&)
{
    GlyphUnits p { cx, cy, u };
    // The grip follows an arc centred up and to the right of the icon, running from the lower
    // right end at a0 to the upper left end at a1.
    constexpr double ox = 19, oy = -19, radius = 38, half = 4.5, pad = 9.0;
    constexpr double a0 = 0.53 * kPi, a1 = 0.97 * kPi;
    constexpr int steps = 48;
    auto inner = [](double t) {
        const double end = std::min(t, 1 - t);
        // Radius of the inner edge at t, by distance to the nearer end: 24.5 up to 0.12, 33.5 from
        // 0.22, and a straight ramp between, so 0.17 gives 29. Against the outer 42.5 the handset
        // is 18 thick at its ends and 9 in the grip.
        return radius - half - pad * std::min(1.0, std::max(0.0, 1 - (end - 0.12) / 0.1));
    };
    std::vector<gfx::Point> outline;
    std::vector<gfx::Point> innerEdge;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const double a = a0 + (a1 - a0) * t;
        outline.push_back(p(ox + (radius + half) * std::cos(a), oy + (radius + half) * std::sin(a)));
        innerEdge.push_back(p(ox + inner(t) * std::cos(a), oy + inner(t) * std::sin(a)));
    }
    // The inner edge is added backwards so the outline returns along it; in forward order the
    // polygon would cross itself.
    outline.insert(outline.end(), innerEdge.rbegin(), innerEdge.rend());
    canvas.polygon(outline, ink);
    // Circles of radius 9 centred at 33.5 span 24.5 to 42.5, exactly the thick ends, so they round
    // them off without a step.
    constexpr double mid = radius - pad / 2, cap = half + pad / 2;
    for (double a : { a0, a1 }) {
        const gfx::Point end = p(ox + mid * std::cos(a), oy + mid * std::sin(a));
        canvas.circle(end.x, end.y, cap * u, ink);
    }
}

void glyphBubble(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back)
{
    GlyphUnits p { cx, cy, u };
    const gfx::Point corner = p(-24, -20);
    canvas.roundedRect(corner.x, corner.y, 48 * u, 34 * u, 12 * u, ink);
    // The tail starts at 12, two units inside the bubble's lower edge at 14, so no seam shows.
    canvas.polygon({ p(-12, 12), p(-2, 12), p(-16, 24) }, ink);
    for (double dx : { -12.0, 0.0, 12.0 }) {
        const gfx::Point dot = p(dx, -3);
        canvas.circle(dot.x, dot.y, 3.6 * u, back);
    }
}

void glyphChecklist(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint&)
{
    GlyphUnits p { cx, cy, u };
    const double rows[] = { -16, 0, 16 };
    for (int row = 0; row < 3; ++row) {
        const double y = rows[row];
        if (row < 2) {
            canvas.stroke({ p(-24, y), p(-20, y + 4), p(-13, y - 4) }, 3.6 * u, ink);
        } else {
            // The last row is left unticked; -18.5 is the middle of the ticks' span from -24 to
            // -13.
            const gfx::Point box = p(-18.5, y);
            canvas.ring(box.x, box.y, 4.2 * u, 2.6 * u, ink);
        }
        canvas.capsule(p(-5, y), p(23, y), 5 * u, ink);
    }
}

void glyphGroup(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back)
{
    for (double dx : { -15.0, 15.0 })
        glyphPerson(canvas, cx + dx * u, cy, u * 0.72, ink, back);
    // The front person, with a gap cut round it.
    GlyphUnits p { cx, cy, u };
    const gfx::Point head = p(0, -7);
    // These back shapes are about two units larger than the front person drawn next, and must come
    // after the side figures to separate them from it.
    canvas.circle(head.x, head.y, 12.5 * u, back);
    const gfx::Point body = p(0, 27);
    canvas.chord(body.x, body.y, 22.5 * u, 22.5 * u, kPi, 2 * kPi, back);
    glyphPerson(canvas, cx, cy + 3 * u, u * 0.95, ink, back);
}

void glyphAlarm(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back)
{
    GlyphUnits p { cx, cy, u };
    const gfx::Point face = p(0, 3);
    canvas.circle(face.x, face.y, 20 * u, ink);
    // Leaves a rim 4.5 units wide; the hands have to be drawn after it.
    canvas.circle(face.x, face.y, 15.5 * u, back);
    canvas.stroke({ p(0, -8), p(0, 3), p(8, 8) }, 4 * u, ink);
    const gfx::Point left = p(-17, -15), right = p(17, -15);
    canvas.arcStroke(left.x, left.y, 8 * u, kPi, 1.5 * kPi, 5 * u, ink);
    canvas.arcStroke(right.x, right.y, 8 * u, 1.5 * kPi, 2 * kPi, 5 * u, ink);
    canvas.capsule(p(-12, 23), p(-16, 27), 4 * u, ink);
    canvas.capsule(p(12, 23), p(16, 27), 4 * u, ink);
}

void glyphMegaphone(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint&)
{
    GlyphUnits p { cx, cy, u };
    canvas.polygon({ p(-22, -7), p(-8, -7), p(12, -20), p(12, 20), p(-8, 7), p(-22, 7) }, ink);
    canvas.polygon({ p(-16, 7), p(-8, 7), p(-4, 20), p(-11, 20) }, ink);
    const gfx::Point mouth = p(14, 0);
    for (double r : { 8.0, 15.0 })
        canvas.arcStroke(mouth.x, mouth.y, r * u, -0.3 * kPi, 0.3 * kPi, 3.6 * u, ink);
}

void glyphCard(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back)
{
    GlyphUnits p { cx, cy, u };
    const gfx::Point outer = p(-26, -18), inner = p(-22.5, -14.5);
    canvas.roundedRect(outer.x, outer.y, 52 * u, 36 * u, 6 * u, ink);
    // Inset by 3.5 units on every side, which leaves the card's frame.
    canvas.roundedRect(inner.x, inner.y, 45 * u, 29 * u, 3.5 * u, back);
    const gfx::Point head = p(-11, -4), body = p(-11, 11);
    canvas.circle(head.x, head.y, 5.5 * u, ink);
    canvas.chord(body.x, body.y, 9.5 * u, 9 * u, kPi, 2 * kPi, ink);
    // Each pair is a line's y and its length from x 3.
    const double lines[][2] = { { -6, 16 }, { 1, 16 }, { 8, 10 } };
    for (const auto& line : lines)
        canvas.capsule(p(3, line[0]), p(3 + line[1], line[0]), 3.6 * u, ink);
}

void glyphDots(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint&)
{
    for (double dx : { -17.0, 0.0, 17.0 })
        canvas.circle(cx + dx * u, cy, 5.5 * u, ink);
}

void brandMark(Canvas& canvas, double x, double y, double size, const Paint& ink, const Paint& back)
{
    canvas.roundedRect(x, y, size, size, size * 0.24, ink);
    // Dividing by 68 leaves the 60-unit icon box a margin of 4 units on each side; a 34-point mark
    // gives u 0.5.
    glyphPhone(canvas, x + size / 2, y + size / 2, size / 68.0, back, ink);
}

} // namespace art
