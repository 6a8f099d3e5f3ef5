#pragma once
// A place to draw, in points: either a bitmap this object owns (for code that
// draws pictures, and for rendering views) or a Cairo context lent by a caller.
// One thread at a time.

#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/TextLayout.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gfx {

class Image;

class DrawingContext {
public:
    // A transparent bitmap of `size` points at `scale` pixels per point (white
    // when `opaque`). Sizes round up to whole pixels; a zero size gives 1 x 1.
    static std::unique_ptr<DrawingContext> createBitmap(Size size, double scale = 1.0, bool opaque = false);
    // Draws through `cr` (which it references, not owns); `size` is informative.
    DrawingContext(cairo_t* cr, Size size, double scale);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    cairo_t* cairo() const { return m_cr; }
    Size size() const { return m_size; }
    double scale() const { return m_scale; }

    void save();
    void restore();
    void translate(double dx, double dy);
    void rotate(double radians);
    void scaleBy(double sx, double sy);
    // Later drawing is composited at `alpha` when the matching endTransparency runs.
    void beginTransparency();
    void endTransparency(double alpha);

    void clipToRect(const Rect& rect);
    void clipToRoundedRect(const Rect& rect, double radius);

    // Pattern colours tile their image from the context's origin.
    void setSource(const Color& color);
    void fillRect(const Rect& rect, const Color& color);
    void fillRoundedRect(const Rect& rect, double radius, const Color& color);
    void fillEllipse(const Rect& rect, const Color& color);
    // The line lies inside the rectangle (as a border does).
    void strokeRect(const Rect& rect, double radius, double lineWidth, const Color& color);
    void strokeLine(Point from, Point to, double lineWidth, const Color& color);

    void drawImage(const Image& image, const Rect& rect, double alpha = 1.0);
    // Lays the text out in `rect` (width and height bound it) and draws it from the top.
    void drawText(std::string_view text, const Rect& rect, const Font& font, const Color& color,
        TextAlignment alignment = TextAlignment::Left, LineBreakMode mode = LineBreakMode::WordWrap,
        int numberOfLines = 0);

    // The bitmap's current pixels as an image (bitmap contexts only; else empty).
    std::shared_ptr<Image> makeImage() const;
    // The bitmap itself as an image, without a copy; the context is used up.
    // Empty for a context that is not a bitmap.
    static std::shared_ptr<Image> finishImage(std::unique_ptr<DrawingContext> context);
    bool writePNG(const std::string& path) const;

private:
    void roundedRectPath(const Rect& rect, double radius);

    cairo_surface_t* m_surface { nullptr }; // owned only by bitmap contexts
    cairo_t* m_cr { nullptr };
    Size m_size;
    double m_scale { 1.0 };
};

} // namespace gfx
