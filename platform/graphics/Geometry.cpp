/*
 * Rectangle arithmetic and stream output for the plain geometry values. The rectangle operations
 * work from min and max edges and return new values, so operands are left unchanged; intersects
 * rests on intersection, and both treat rectangles that merely touch as not overlapping.
 */
#include "platform/graphics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace gfx {

bool Rect::contains(Point p) const
{
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& r) const
{
    // Shared edges count as inside here, unlike the point test, so a rectangle contains itself.
    return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
}

bool Rect::intersects(const Rect& r) const
{
    return !intersection(r).isEmpty();
}

Rect Rect::intersection(const Rect& r) const
{
    double x0 = std::max(minX(), r.minX());
    double y0 = std::max(minY(), r.minY());
    double x1 = std::min(maxX(), r.maxX());
    double y1 = std::min(maxY(), r.maxY());
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::unionWith(const Rect& r) const
{
    // An empty operand is skipped whatever its origin; otherwise a default rectangle would stretch
    // the result to (0, 0).
    if (isEmpty())
        return r;
    if (r.isEmpty())
        return *this;
    double x0 = std::min(minX(), r.minX());
    double y0 = std::min(minY(), r.minY());
    double x1 = std::max(maxX(), r.maxX());
    double y1 = std::max(maxY(), r.maxY());
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::offsetBy(double dx, double dy) const
{
    return { origin.x + dx, origin.y + dy, size.width, size.height };
}

Rect Rect::insetBy(double dx, double dy) const
{
    // Negative amounts grow the rectangle. Nothing is clamped: a width of 10 inset by 6 becomes
    // -2, which isEmpty reports as empty.
    return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy };
}

Rect Rect::inset(const EdgeInsets& e) const
{
    return { origin.x + e.left, origin.y + e.top, size.width - e.left - e.right, size.height - e.top - e.bottom };
}

Rect Rect::integral() const
{
    // The far edge is rounded, not the width: x 1.2 and width 2.5 end at 3.7, giving x 1 and width
    // 3.
    double x0 = std::floor(minX());
    double y0 = std::floor(minY());
    return { x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0 };
}

std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& os, const Size& s)
{
    return os << "(" << s.width << " x " << s.height << ")";
}

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}

std::ostream& operator<<(std::ostream& os, const EdgeInsets& e)
{
    return os << "{" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << "}";
}

} // namespace gfx
