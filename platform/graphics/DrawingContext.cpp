/*
 * Draws shapes, images and text through Cairo in points, either on a bitmap made by createBitmap
 * or on a context lent by the caller. Only createBitmap sets m_surface, and makeImage, finishImage
 * and writePNG depend on it. Fills and strokes build a path, set the source and then paint, which
 * also consumes the path. Transform, clip and transparency groups live in the Cairo context, so
 * callers must pair save with restore and beginTransparency with endTransparency.
 */
#include "platform/graphics/DrawingContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/Image.h"

namespace gfx {

std::unique_ptr<DrawingContext> DrawingContext::createBitmap(Size size, double scale, bool opaque)
{
    // Written as a negation so that NaN falls back to 1 as well as zero and negative scales.
    if (!(scale > 0))
        scale = 1.0;
    // The small subtraction keeps rounding noise from adding a pixel: 20.0000001 becomes 20, while
    // 20.5 still becomes 21. Negative sizes count as zero and end up as one pixel.
    int w = std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.width) * scale - 1e-6)));
    int h = std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.height) * scale - 1e-6)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    auto context = std::make_unique<DrawingContext>(cr, size, scale);
    cairo_destroy(cr); // the context holds its own reference
    // The reference from the create call passes to the context, whose destructor releases it.
    context->m_surface = surface;
    if (opaque)
        context->fillRect({ 0, 0, size.width, size.height }, Color::white());
    return context;
}

DrawingContext::DrawingContext(cairo_t* cr, Size size, double scale)
    : m_cr(cairo_reference(cr))
    , m_size(size)
    , m_scale(scale)
{
}

DrawingContext::~DrawingContext()
{
    cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

void DrawingContext::save()
{
    cairo_save(m_cr);
}
void DrawingContext::restore()
{
    cairo_restore(m_cr);
}
void DrawingContext::translate(double dx, double dy)
{
    cairo_translate(m_cr, dx, dy);
}
void DrawingContext::rotate(double radians)
{
    cairo_rotate(m_cr, radians);
}
void DrawingContext::scaleBy(double sx, double sy)
{
    cairo_scale(m_cr, sx, sy);
}

void DrawingContext::beginTransparency()
{
    // Drawing now goes to a temporary group, so overlapping shapes combine with each other before
    // alpha is applied once to the result. Cairo saves its state here and restores it on the pop,
    // so transform and clip changes made in between end with the group.
    cairo_push_group(m_cr);
}

void DrawingContext::endTransparency(double alpha)
{
    cairo_pop_group_to_source(m_cr);
    cairo_paint_with_alpha(m_cr, std::clamp(alpha, 0.0, 1.0));
}

void DrawingContext::roundedRectPath(const Rect& r, double radius)
{
    // At most half the shorter side: a 100 by 20 rectangle asked for radius 50 gets 10, which
    // makes its ends half circles.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    cairo_new_path(m_cr);
    if (radius <= 0) {
        cairo_rectangle(m_cr, r.x(), r.y(), r.width(), r.height());
        return;
    }
    constexpr double pi = std::numbers::pi;
    // With y pointing down, angles grow clockwise, so the corners run top right, bottom right,
    // bottom left, top left. Cairo joins each arc to the previous one with a line, and closing the
    // path adds the top edge.
    cairo_arc(m_cr, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(m_cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(m_cr, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(m_cr, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(m_cr);
}

void DrawingContext::clipToRect(const Rect& rect)
{
    clipToRoundedRect(rect, 0);
}

void DrawingContext::clipToRoundedRect(const Rect& rect, double radius)
{
    roundedRectPath(rect, radius);
    // A clip only narrows the one in force; to widen it again, the caller must restore a state
    // saved before this call.
    cairo_clip(m_cr);
}

void DrawingContext::setSource(const Color& color)
{
    const auto& image = color.patternImage();
    if (!image) {
        cairo_set_source_rgba(m_cr, color.r(), color.g(), color.b(), color.a());
        return;
    }
    if (image->isEmpty()) {
        cairo_set_source_rgba(m_cr, 0, 0, 0, 0);
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->surface());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // A pattern matrix maps from drawing space to image pixels, so it holds the scale and not its
    // inverse: at scale 2, a tile 20 pixels wide covers 10 points.
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, image->scale(), image->scale());
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(m_cr, pattern);
    // The Cairo context keeps its own reference to the pattern, so the local one can go.
    cairo_pattern_destroy(pattern);
}

void DrawingContext::fillRect(const Rect& rect, const Color& color)
{
    fillRoundedRect(rect, 0, color);
}

void DrawingContext::fillRoundedRect(const Rect& rect, double radius, const Color& color)
{
    if (color.isClear() || rect.isEmpty())
        return;
    roundedRectPath(rect, radius);
    setSource(color);
    cairo_fill(m_cr);
}

void DrawingContext::fillEllipse(const Rect& rect, const Color& color)
{
    if (color.isClear() || rect.isEmpty())
        return;
    // The ellipse is a unit circle under a stretched transform; a 40 by 20 rectangle scales it by
    // 20 and 10. Restoring before the fill keeps the path, which is not part of the saved state,
    // and stops the stretch from distorting a pattern colour's tiles.
    cairo_save(m_cr);
    cairo_new_path(m_cr);
    cairo_translate(m_cr, rect.midX(), rect.midY());
    cairo_scale(m_cr, rect.width() / 2, rect.height() / 2);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(m_cr);
    setSource(color);
    cairo_fill(m_cr);
}

void DrawingContext::strokeRect(const Rect& rect, double radius, double lineWidth, const Color& color)
{
    if (color.isClear() || lineWidth <= 0 || rect.isEmpty())
        return;
    double half = lineWidth / 2;
    // Cairo centres a stroke on its path, so the path moves in by half the width. With width 4 and
    // radius 8 the path is inset by 2 with radius 6, which leaves the outer edge at radius 8.
    roundedRectPath(rect.insetBy(half, half), std::max(0.0, radius - half));
    setSource(color);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void DrawingContext::strokeLine(Point from, Point to, double lineWidth, const Color& color)
{
    if (color.isClear() || lineWidth <= 0)
        return;
    // Unlike strokeRect, nothing is inset: the line extends half its width to each side of the
    // segment.
    cairo_new_path(m_cr);
    cairo_move_to(m_cr, from.x, from.y);
    cairo_line_to(m_cr, to.x, to.y);
    setSource(color);
    cairo_set_line_width(m_cr, lineWidth);
    cairo_stroke(m_cr);
}

void DrawingContext::drawImage(const Image& image, const Rect& rect, double alpha)
{
    image.draw(*this, rect, alpha);
}

void DrawingContext::drawText(std::string_view text, const Rect& rect, const Font& font, const Color& color,
    TextAlignment alignment, LineBreakMode mode, int numberOfLines)
{
    TextLayout(text, font, rect.size, mode, numberOfLines).draw(*this, rect, color, alignment);
}

std::shared_ptr<Image> DrawingContext::makeImage() const
{
    if (!m_surface)
        return Image::empty();
    cairo_surface_flush(m_surface);
    int w = cairo_image_surface_get_width(m_surface);
    int h = cairo_image_surface_get_height(m_surface);
    // A copy, so that later drawing does not change the image.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    // SOURCE replaces the target pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto image = Image::fromSurface(copy, m_scale);
    cairo_surface_destroy(copy);
    return image;
}

std::shared_ptr<Image> DrawingContext::finishImage(std::unique_ptr<DrawingContext> context)
{
    if (!context || !context->m_surface)
        return Image::empty();
    // This extra reference keeps the bitmap alive when the reset below destroys the context and
    // releases its own. The scale is read beforehand for the same reason.
    cairo_surface_t* surface = cairo_surface_reference(context->m_surface);
    const double scale = context->m_scale;
    context.reset(); // nothing draws on the bitmap any more
    cairo_surface_flush(surface);
    auto image = Image::fromSurface(surface, scale);
    cairo_surface_destroy(surface);
    return image;
}

bool DrawingContext::writePNG(const std::string& path) const
{
    // Through the image, so that every picture file is written the same (atomic) way.
    return makeImage()->writePNG(path);
}

} // namespace gfx
