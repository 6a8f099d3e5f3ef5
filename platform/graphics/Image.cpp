/*
 * Loads, transforms, draws and encodes bitmaps held as reference-counted cairo surfaces. The
 * loaders pass bytes to the codec and wrap the resulting surface through fromSurface, which takes
 * its own reference and enters the bitmap in a process-wide byte count. Changes of scale,
 * orientation or caps go through copyWith and share the same pixels, while resizing, rounding and
 * turning redraw into a new bitmap. Drawing takes one of two routes: the whole picture through its
 * orientation matrix, or nine separately scaled parts when stretch caps are set. Failures come
 * back as an empty image, so results can be used without a null check.
 */
#include "platform/graphics/Image.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/DeviceRoot.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/core/Files.h"

namespace gfx {
namespace {

// No picture file this program reads legitimately comes near this.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// Maps stored pixel (u, v) of a w x h bitmap to its upright position.
cairo_matrix_t orientationMatrix(ImageOrientation o, double w, double h)
{
    // cairo takes the coefficients as xx, yx, xy, yy, x0, y0, so x' = xx*u + xy*v + x0 and y' =
    // yx*u + yy*v + y0. The offsets bring the turned picture back to start at (0, 0). For Right
    // with w 4 and h 2, x' = 2 - v and y' = u: the stored top left corner (0, 0) lands at (2, 0),
    // the top right of a picture 2 wide and 4 high.
    cairo_matrix_t m;
    switch (o) {
    case ImageOrientation::Up:
        cairo_matrix_init(&m, 1, 0, 0, 1, 0, 0);
        break;
    case ImageOrientation::UpMirrored:
        cairo_matrix_init(&m, -1, 0, 0, 1, w, 0);
        break;
    case ImageOrientation::Down:
        cairo_matrix_init(&m, -1, 0, 0, -1, w, h);
        break;
    case ImageOrientation::DownMirrored:
        cairo_matrix_init(&m, 1, 0, 0, -1, 0, h);
        break;
    case ImageOrientation::Right:
        cairo_matrix_init(&m, 0, 1, -1, 0, h, 0);
        break;
    case ImageOrientation::Left:
        cairo_matrix_init(&m, 0, -1, 1, 0, 0, w);
        break;
    case ImageOrientation::LeftMirrored:
        cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0);
        break;
    case ImageOrientation::RightMirrored:
        cairo_matrix_init(&m, 0, -1, -1, 0, h, w);
        break;
    }
    return m;
}

// Paints the part `src` (pixels) of the surface into `dst` (points). The part
// is cut out first so that smoothing never mixes in pixels of its neighbours.
void paintPart(cairo_t* cr, cairo_surface_t* surface, const Rect& src, const Rect& dst, double alpha)
{
    // Zero-width or zero-height parts are normal: an axis without caps yields them for its outer
    // thirds. Leaving early also keeps the divisions below away from zero.
    if (src.isEmpty() || dst.isEmpty())
        return;
    cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, src.x(), src.y(), src.width(), src.height());
    cairo_save(cr);
    // The clip bounds the paint call, which otherwise fills everything it can reach, all the more
    // since the padded source has no edge of its own.
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / src.width(), dst.height() / src.height());
    cairo_set_source_surface(cr, part, 0, 0);
    // Smoothing at the border samples just outside the part; padding repeats the edge pixels there
    // instead of blending in transparency, which would show as seams between neighbouring parts.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    // The source pattern holds its own reference to the part while it is in use, so only the one
    // from creation is dropped here.
    cairo_surface_destroy(part);
}

// Splits a length into start cap, middle and end cap, shrinking the caps
// when the length is shorter than both together.
void splitAxis(double length, double startCap, double endCap, double out[4])
{
    // The four cuts bound three spans. Length 10 with caps 8 and 12 gives a factor of 0.5 and cuts
    // 0, 4, 4, 10: the caps keep their ratio and the middle is empty. With both caps zero the
    // factor stays 1, which avoids dividing by zero.
    double caps = startCap + endCap;
    double factor = caps > length && caps > 0 ? length / caps : 1.0;
    out[0] = 0;
    out[1] = startCap * factor;
    out[2] = length - endCap * factor;
    out[3] = length;
}

// A relative path inside the bundle: plain components only.
bool isBundleRelative(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    std::size_t start = 0;
    // The bound includes size() so that the empty piece after a trailing slash is also checked:
    // "skin2/" tests "skin2" and then "". After the last piece start becomes size() + 1 and the
    // loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (!platform::isPlainFileComponent(name.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// Changed from whichever thread creates or releases a bitmap, hence atomic.
std::atomic<std::int64_t> g_liveBytes { 0 };
// cairo identifies user data by the address of its key, so this object needs no contents but must
// be the same one for setting and looking up.
cairo_user_data_key_t g_countedKey;

// Called by cairo when the surface is destroyed. The pointer is not an address but the byte count
// itself, so there is nothing to free.
void uncount(void* bytes)
{
    g_liveBytes -= static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(bytes));
}

// Counts a bitmap's bytes until the bitmap itself goes.
void count(cairo_surface_t* surface)
{
    // An entry under the key means another image already counted this bitmap; its bytes must not
    // be added twice.
    if (cairo_surface_get_user_data(surface, &g_countedKey))
        return;
    const std::int64_t bytes
        = std::int64_t(cairo_image_surface_get_stride(surface)) * cairo_image_surface_get_height(surface);
    // A zero count would also become a null pointer, which cairo takes as a request to remove the
    // entry.
    if (bytes <= 0)
        return;
    // The bytes are added only once the entry is attached, since without it uncount would never
    // run to take them off. A 100 x 50 ARGB32 bitmap with a stride of 400 adds 20,000.
    if (cairo_surface_set_user_data(surface, &g_countedKey, reinterpret_cast<void*>(std::intptr_t(bytes)), uncount)
        == CAIRO_STATUS_SUCCESS)
        g_liveBytes += bytes;
}

// The image of a decode, which gives up its surface, and why it is empty.
std::shared_ptr<Image> imageOf(const detail::Decoded& decoded, double scale, ImageProblem* problem)
{
    // fromSurface takes a reference of its own, so the decoder's must be dropped afterwards or the
    // bitmap would never be freed. Callers must not touch decoded.surface after this function.
    auto image = Image::fromSurface(decoded.surface, scale, decoded.orientation);
    if (decoded.surface)
        cairo_surface_destroy(decoded.surface);
    // An empty image is always given a reason: if the decoder named none, for example because the
    // surface was refused by fromSurface, it is reported as NotReadable.
    if (problem)
        *problem = image->isEmpty() && decoded.problem == ImageProblem::None ? ImageProblem::NotReadable
                                                                             : decoded.problem;
    return image;
}

} // namespace

std::int64_t Image::liveBytes()
{
    return g_liveBytes.load();
}

std::int64_t Image::maxPixels(ImageKind kind, std::span<const std::uint8_t> bytes)
{
    if (kind == ImageKind::Small)
        return kMaxSmallPixels;
    return detail::isJPEG(bytes) ? kMaxPhotoJPEGPixels : kMaxPhotoPixels;
}

ImageHeader Image::header(std::span<const std::uint8_t> bytes, ImageKind kind)
{
    const detail::HeaderInfo info = detail::readHeader(bytes, maxPixels(kind, bytes));
    ImageHeader out;
    out.problem = info.problem;
    // On failure the size stays zero, which decodeFile relies on when it computes a covering size.
    if (info.problem == ImageProblem::None) {
        const Size stored { double(info.width), double(info.height) };
        out.size = detail::swapsAxes(info.orientation) ? Size { stored.height, stored.width } : stored;
    }
    return out;
}

std::shared_ptr<Image> Image::decode(std::span<const std::uint8_t> bytes, ImageKind kind, Size fitPixels,
                                     double scale, ImageProblem* problem, Size* natural)
{
    // Both sides must be at least 1 for the fit to apply; a box of 0.5 x 100 counts as no box and
    // passes 0 x 0. Fractions round up, so 99.2 asks for 100.
    const bool fit = fitPixels.width >= 1 && fitPixels.height >= 1;
    detail::Decoded decoded = detail::decodeImage(bytes, maxPixels(kind, bytes),
                                                  fit ? int(std::ceil(fitPixels.width)) : 0,
                                                  fit ? int(std::ceil(fitPixels.height)) : 0,
                                                  decodeSeconds(kind));
    if (natural)
        *natural = decoded.natural;
    return imageOf(decoded, scale, problem);
}

std::shared_ptr<Image> Image::decodeFile(const std::string& path, ImageKind kind, Size fitPixels, bool cover,
                                         ImageProblem* problem)
{
    std::vector<std::uint8_t> bytes;
    if (!detail::readFile(path, kMaxFileBytes, bytes)) {
        if (problem)
            *problem = ImageProblem::NotReadable;
        return empty();
    }
    // The covering size has the picture's own proportions, so fitting within it fills the original
    // box. If the header does not read, the size is empty, no fit is asked for, and decode reports
    // the problem.
    if (cover)
        fitPixels = coveringSize(header(bytes, kind).size, fitPixels);
    return decode(bytes, kind, fitPixels, 1.0, problem);
}

Size Image::coveringSize(Size natural, Size box)
{
    if (natural.isEmpty() || box.isEmpty())
        return natural;
    // The larger ratio makes both sides reach the box, and the cap of 1 prevents enlarging. A 400
    // x 200 picture for a 100 x 100 box has ratios 0.25 and 0.5, giving 200 x 100.
    const double factor = std::min(1.0, std::max(box.width / natural.width, box.height / natural.height));
    return { std::ceil(natural.width * factor), std::ceil(natural.height * factor) };
}

Image::~Image()
{
    // Releases only this image's share; the pixels and their entry in the byte count go with the
    // last reference.
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

std::shared_ptr<Image> Image::empty()
{
    // A plain new is needed because the constructor is private and out of reach for
    // std::make_shared. Each call makes a separate object.
    return std::shared_ptr<Image>(new Image());
}

std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale, ImageOrientation orientation)
{
    auto image = empty();
    // Only sound image surfaces are kept, because other methods read width, stride and pixels
    // directly, which cairo offers for that surface type alone.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
        || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
        return image;
    }
    image->m_surface = cairo_surface_reference(surface);
    count(image->m_surface);
    // A scale of zero or below becomes 1, since size() divides by it.
    image->m_scale = scale > 0 ? scale : 1.0;
    image->m_orientation = orientation;
    return image;
}

std::shared_ptr<Image> Image::fromData(std::span<const std::uint8_t> bytes, ImageProblem* problem)
{
    return imageOf(detail::decodeImage(bytes, kMaxPixels), 1.0, problem);
}

std::shared_ptr<Image> Image::fromFile(const std::string& path, ImageProblem* problem)
{
    std::vector<std::uint8_t> bytes;
    if (!detail::readFile(path, kMaxFileBytes, bytes)) {
        if (problem)
            *problem = ImageProblem::NotReadable;
        return empty();
    }
    return fromData(bytes, problem);
}

ImageProblem Image::checkHeader(std::span<const std::uint8_t> bytes)
{
    return detail::readHeader(bytes, kMaxPixels).problem;
}

std::shared_ptr<Image> Image::named(std::string_view name)
{
    if (!isBundleRelative(name))
        return empty();
    std::string path = platform::DeviceRoot::bundleDirectory() + "/" + std::string(name);
    std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > path.rfind('/')) {
        auto doubled = fromFile(path.substr(0, dot) + "@2x" + path.substr(dot));
        if (!doubled->isEmpty())
            return doubled->withScale(2.0);
    }
    return fromFile(path);
}

std::shared_ptr<Image> Image::filled(const Color& color, Size size, double scale)
{
    auto context = DrawingContext::createBitmap(size, scale);
    context->fillRect({ 0, 0, size.width, size.height }, color);
    return context->makeImage();
}

Size Image::size() const
{
    if (!m_surface)
        return {};
    // Stored pixels become points before the axes are swapped: 200 x 100 pixels at scale 2 turned
    // Right measure 50 x 100 points.
    double w = pixelWidth() / m_scale;
    double h = pixelHeight() / m_scale;
    return detail::swapsAxes(m_orientation) ? Size { h, w } : Size { w, h };
}

int Image::pixelWidth() const
{
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}
int Image::pixelHeight() const
{
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}

std::shared_ptr<Image> Image::copyWith(double scale, ImageOrientation orientation, const EdgeInsets& caps) const
{
    // Only a new reference to the surface is taken, so the pixels are shared with this image. An
    // empty source gives an empty image whose caps stay zero.
    auto image = fromSurface(m_surface, scale, orientation);
    if (!image->isEmpty())
        image->m_caps = caps;
    return image;
}

std::shared_ptr<Image> Image::stretchable(int leftCapWidth, int topCapHeight) const
{
    Size s = size();
    EdgeInsets caps;
    // A cap of zero or less leaves that axis without caps, so its whole length stretches. A width
    // of 30 with a left cap of 14 gets a right cap of 15; a cap wider than the image gets a right
    // cap of 0 rather than a negative one.
    if (leftCapWidth > 0) {
        caps.left = leftCapWidth;
        caps.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        caps.top = topCapHeight;
        caps.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    return copyWith(m_scale, m_orientation, caps);
}

std::shared_ptr<Image> Image::resizable(const EdgeInsets& caps) const
{
    return copyWith(m_scale, m_orientation, caps);
}

std::shared_ptr<Image> Image::withScale(double scale) const
{
    // Caps are not carried over, here or in withOrientation; set them again on the result if it is
    // to stretch.
    return copyWith(scale, m_orientation, {});
}

std::shared_ptr<Image> Image::withOrientation(ImageOrientation orientation) const
{
    return copyWith(m_scale, orientation, {});
}

std::shared_ptr<Image> Image::scaledTo(Size size, double scale) const
{
    if (isEmpty() || size.isEmpty())
        return empty();
    auto context = DrawingContext::createBitmap(size, scale);
    // Goes through draw, so stretch caps are honoured: a capped image keeps its corners while the
    // middle takes up the new size.
    draw(*context, { 0, 0, size.width, size.height });
    return context->makeImage();
}

std::shared_ptr<Image> Image::roundedClip(double radius) const
{
    if (isEmpty())
        return empty();
    Size s = size();
    auto context = DrawingContext::createBitmap(s, m_scale);
    // The clip must be set before drawing, as it affects only what is painted after it.
    context->clipToRoundedRect({ 0, 0, s.width, s.height }, radius);
    drawOriented(*context, { 0, 0, s.width, s.height });
    return context->makeImage();
}

std::shared_ptr<Image> Image::upright() const
{
    if (isEmpty())
        return empty();
    if (m_orientation == ImageOrientation::Up)
        return copyWith(m_scale, m_orientation, {});
    Size s = size();
    auto context = DrawingContext::createBitmap(s, m_scale);
    drawOriented(*context, { 0, 0, s.width, s.height });
    return context->makeImage();
}

std::shared_ptr<Image> Image::grayscale() const
{
    if (isEmpty())
        return empty();
    auto copy = upright();
    cairo_surface_t* surface = copy->m_surface;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            // Premultiplied components stay premultiplied under a weighted sum.
            double grey = 0.3 * ((p >> 16) & 0xff) + 0.59 * ((p >> 8) & 0xff) + 0.11 * (p & 0xff);
            // Opaque green 0xff00ff00 gives 0.59 * 255 = 150.45, rounded to 150, and becomes
            // 0xff969696.
            auto g = static_cast<std::uint32_t>(std::min(255L, std::lround(grey)));
            row[x] = (p & 0xff000000u) | (g << 16) | (g << 8) | g;
        }
    }
    cairo_surface_mark_dirty(surface);
    return copy;
}

Color Image::pixelAt(int x, int y) const
{
    if (isEmpty() || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight())
        return Color::clear();
    // Pending cairo drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(m_surface);
    const unsigned char* row
        = cairo_image_surface_get_data(m_surface) + std::size_t(y) * cairo_image_surface_get_stride(m_surface);
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    double a = (p >> 24) / 255.0;
    // With no alpha there is no colour to recover, and the division below would be by zero.
    if (a <= 0)
        return Color::clear();
    // Dividing by alpha undoes the premultiplication: 0x80400000 has alpha 128 and red 64, so red
    // reads as 0.5.
    auto channel = [&](int shift) { return ((p >> shift) & 0xff) / 255.0 / a; };
    return { channel(16), channel(8), channel(0), a };
}

std::vector<std::uint8_t> Image::pngData() const
{
    if (isEmpty())
        return {};
    // The encoder sees only a surface, so the orientation is applied to the pixels first. The
    // temporary image lives until the call returns, which keeps its surface valid meanwhile.
    return detail::encodePNG(upright()->m_surface);
}

std::vector<std::uint8_t> Image::jpegData(double quality) const
{
    if (isEmpty())
        return {};
    return detail::encodeJPEG(upright()->m_surface, quality);
}

bool Image::writePNG(const std::string& path) const
{
    if (isEmpty())
        return false;
    const std::vector<std::uint8_t> png = pngData();
    // 0644, as a plain write under the usual umask leaves it: a picture is no
    // secret. Whole or not at all, but without waiting for the disk: a drawn
    // picture can be drawn again, and two flushes cost more than the encoding.
    return platform::Files::writeAtomically(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644,
        platform::Files::Parent::MustExist, platform::Files::Durability::RenameOnly);
}

// Draws the whole picture and ignores caps. Callers must rule out an empty image first, because
// its zero pixel size would be a divisor here.
void Image::drawOriented(DrawingContext& context, const Rect& rect, double alpha) const
{
    cairo_t* cr = context.cairo();
    double w = pixelWidth();
    double h = pixelHeight();
    const bool turned = detail::swapsAxes(m_orientation);
    // The scale is measured against the picture as shown, so a quarter turn swaps the stored sides
    // before dividing.
    double shownW = turned ? h : w;
    double shownH = turned ? w : h;
    cairo_save(cr);
    cairo_rectangle(cr, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_clip(cr);
    // cairo applies the most recent transform to coordinates first, so a stored pixel is turned
    // upright, then scaled to the rectangle, then moved into place. Reordering these calls would
    // misplace the picture.
    cairo_translate(cr, rect.x(), rect.y());
    cairo_scale(cr, rect.width() / shownW, rect.height() / shownH);
    cairo_matrix_t m = orientationMatrix(m_orientation, w, h);
    cairo_transform(cr, &m);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void Image::draw(DrawingContext& context, const Rect& rect, double alpha) const
{
    // An empty rectangle would lead to a zero scale, which puts the cairo context into an error
    // state that blocks later drawing too.
    if (isEmpty() || rect.isEmpty() || alpha <= 0)
        return;
    bool hasCaps = m_caps != EdgeInsets {};
    // Caps are laid out along the stored axes, so they are used only for Up; with another
    // orientation the whole picture is stretched.
    if (!hasCaps || m_orientation != ImageOrientation::Up) {
        drawOriented(context, rect, alpha);
        return;
    }
    // Nine parts: corners kept, edges stretched one way, the middle both ways.
    double srcX[4], srcY[4], dstX[4], dstY[4];
    // Source cuts are in pixels and destination cuts in points. At scale 2 a left cap of 10 takes
    // 20 pixels and fills 10 points, keeping its natural size. If the rectangle is narrower than
    // both caps, only the destination caps shrink, so the corners are squeezed rather than
    // cropped.
    splitAxis(pixelWidth(), m_caps.left * m_scale, m_caps.right * m_scale, srcX);
    splitAxis(pixelHeight(), m_caps.top * m_scale, m_caps.bottom * m_scale, srcY);
    splitAxis(rect.width(), m_caps.left, m_caps.right, dstX);
    splitAxis(rect.height(), m_caps.top, m_caps.bottom, dstY);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src { srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row] };
            Rect dst { rect.x() + dstX[col], rect.y() + dstY[row], dstX[col + 1] - dstX[col],
                dstY[row + 1] - dstY[row] };
            paintPart(context.cairo(), m_surface, src, dst, alpha);
        }
    }
}

void Image::drawAtPoint(DrawingContext& context, Point point, double alpha) const
{
    // Uses the image's own size in points, so nothing is stretched.
    draw(context, { point, size() }, alpha);
}

} // namespace gfx
