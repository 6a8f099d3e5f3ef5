#include "platform/graphics/ImageCodec.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

namespace gfx::detail {
namespace {

struct SizeCheck {
    std::int64_t maxPixels = 0;
    bool tooLarge = false;
    // Set for a JPEG to be scaled while it loads.
    int width = 0;
    int height = 0;
};

void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data)
{
    auto* check = static_cast<SizeCheck*>(data);
    if (std::int64_t(width) * std::int64_t(height) > check->maxPixels) {
        check->tooLarge = true;
        // Zero tells the loader to allocate nothing further; it will fail.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    } else if (check->width > 0 && check->height > 0 && (check->width < width || check->height < height)) {
        gdk_pixbuf_loader_set_size(loader, check->width, check->height);
    }
}

// The Exif orientation numbered `number`; Up for any other number.
ImageOrientation orientationFromNumber(std::int64_t number)
{
    switch (number) {
    case 2:
        return ImageOrientation::UpMirrored;
    case 3:
        return ImageOrientation::Down;
    case 4:
        return ImageOrientation::DownMirrored;
    case 5:
        return ImageOrientation::LeftMirrored;
    case 6:
        return ImageOrientation::Right;
    case 7:
        return ImageOrientation::RightMirrored;
    case 8:
        return ImageOrientation::Left;
    default:
        return ImageOrientation::Up;
    }
}

// The loader's "orientation" option: the number as text.
ImageOrientation orientationFromTag(const char* tag)
{
    return tag ? orientationFromNumber(std::atoi(tag)) : ImageOrientation::Up;
}

cairo_surface_t* surfaceFromPixbuf(GdkPixbuf* pixbuf)
{
    int w = gdk_pixbuf_get_width(pixbuf);
    int h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3)
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    int dstStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const guchar* s = src + std::size_t(y) * srcStride;
        auto* d = reinterpret_cast<std::uint32_t*>(dst + std::size_t(y) * dstStride);
        for (int x = 0; x < w; ++x, s += channels) {
            std::uint32_t a = alpha ? s[3] : 255;
            std::uint32_t r = (s[0] * a + 127) / 255;
            std::uint32_t g = (s[1] * a + 127) / 255;
            std::uint32_t b = (s[2] * a + 127) / 255;
            d[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Straight (not premultiplied) RGB(A) copy of the surface.
GdkPixbuf* pixbufFromSurface(cairo_surface_t* surface, bool keepAlpha)
{
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, keepAlpha, 8, w, h);
    if (!pixbuf)
        return nullptr;
    int channels = keepAlpha ? 4 : 3;
    guchar* dst = gdk_pixbuf_get_pixels(pixbuf);
    int dstStride = gdk_pixbuf_get_rowstride(pixbuf);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    int srcStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        auto* s = reinterpret_cast<const std::uint32_t*>(src + std::size_t(y) * srcStride);
        guchar* d = dst + std::size_t(y) * dstStride;
        for (int x = 0; x < w; ++x, d += channels) {
            std::uint32_t p = s[x];
            std::uint32_t a = p >> 24;
            std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (keepAlpha && a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a;
                g = (g * 255 + a / 2) / a;
                b = (b * 255 + a / 2) / a;
            }
            d[0] = static_cast<guchar>(r);
            d[1] = static_cast<guchar>(g);
            d[2] = static_cast<guchar>(b);
            if (keepAlpha)
                d[3] = static_cast<guchar>(a);
        }
    }
    return pixbuf;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin(),
                                                       [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
}

// The gdk-pixbuf loader for the format the first bytes name, or null. Only
// these three are decoded: every other loader (SVG, ICO, BMP, TIFF, ...) is
// attack surface that images from a server never need.
const char* loaderTypeOf(std::span<const std::uint8_t> bytes)
{
    if (startsWith(bytes, std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return "png";
    if (startsWith(bytes, "\xff\xd8\xff"))
        return "jpeg";
    if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a"))
        return "gif";
    return nullptr;
}

// The size check above sees a GIF's screen size only; each frame names a
// size of its own, and the loader decodes every frame, of any size (a few
// bytes naming a 20000 x 10000 frame cost seconds, and thousands of small
// frames cost as much). True when the frames number at most kMaxGifFrames
// and their pixels together are within `maxPixels`; the blocks are walked as
// the loader walks them.
constexpr int kMaxGifFrames = 500;

bool gifFramesWithin(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    constexpr std::size_t kScreenEnd = 13; // signature and screen descriptor
    if (bytes.size() < kScreenEnd)
        return true;
    auto colorTableBytes = [](std::uint8_t flags) -> std::size_t {
        return (flags & 0x80) ? 3u << ((flags & 0x07) + 1) : 0;
    };
    auto skipSubBlocks = [&](std::size_t at) {
        while (at < bytes.size() && bytes[at] != 0)
            at += 1 + std::size_t(bytes[at]);
        return at + 1;
    };
    std::int64_t pixels = 0;
    int frames = 0;
    std::size_t at = kScreenEnd + colorTableBytes(bytes[10]);
    while (at < bytes.size()) {
        switch (bytes[at]) {
        case 0x21: // extension: label, then sub-blocks
            at = skipSubBlocks(at + 2);
            break;
        case 0x2C: { // image descriptor
            if (at + 10 > bytes.size())
                return true;
            const std::int64_t width = bytes[at + 5] | (bytes[at + 6] << 8);
            const std::int64_t height = bytes[at + 7] | (bytes[at + 8] << 8);
            pixels += width * height;
            if (pixels > maxPixels || ++frames > kMaxGifFrames)
                return false;
            // Local color table, the code size byte, then the data.
            at = skipSubBlocks(at + 10 + colorTableBytes(bytes[at + 9]) + 1);
            break;
        }
        case 0x3B: // trailer
            return true;
        default: // the loader skips a byte that starts no block
            ++at;
            break;
        }
    }
    return true;
}

std::int64_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::int64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[at + std::size_t(i)];
    return value;
}

HeaderInfo sized(std::int64_t width, std::int64_t height, std::int64_t maxPixels)
{
    HeaderInfo info { ImageProblem::None, width, height };
    if (width <= 0 || height <= 0)
        info.problem = ImageProblem::NotReadable;
    // Divided, not multiplied: two 32-bit sizes overflow a 64-bit product.
    else if (width > maxPixels / height)
        info.problem = ImageProblem::TooLarge;
    return info;
}

constexpr HeaderInfo kNotReadable { ImageProblem::NotReadable, 0, 0 };

// The first chunk of a PNG must be IHDR: length 13, width and height as
// 32-bit big-endian numbers.
HeaderInfo pngHeader(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    constexpr std::size_t kHeaderEnd = 8 + 8 + 13;
    if (bytes.size() < kHeaderEnd || bigEndian(bytes, 8, 4) != 13 || !startsWith(bytes.subspan(12), "IHDR"))
        return kNotReadable;
    return sized(bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4), maxPixels);
}

// The orientation tag (0x0112) of an Exif segment's first directory, as
// the loader reads it; Up when there is none.
ImageOrientation exifOrientation(std::span<const std::uint8_t> segment)
{
    if (segment.size() < 6 + 8 || !startsWith(segment, std::string_view("Exif\0\0", 6)))
        return ImageOrientation::Up;
    const auto tiff = segment.subspan(6);
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return ImageOrientation::Up;
    auto number = [&](std::size_t at, int count) -> std::int64_t {
        if (at + std::size_t(count) > tiff.size())
            return -1;
        std::int64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::size_t index = little ? at + std::size_t(count - 1 - i) : at + std::size_t(i);
            value = (value << 8) | tiff[index];
        }
        return value;
    };
    const std::int64_t directory = number(4, 4);
    const std::int64_t entries = directory < 0 ? -1 : number(std::size_t(directory), 2);
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t(directory) + 2 + std::size_t(i) * 12;
        if (number(entry, 2) != 0x0112)
            continue;
        return orientationFromNumber(number(entry + 8, 2));
    }
    return ImageOrientation::Up;
}

// Skips a scan's entropy-coded data: up to the next marker that is neither
// a stuffed 0xFF nor a restart marker. Returns the index of that marker's
// 0xFF, or the end.
std::size_t skipScanData(std::span<const std::uint8_t> bytes, std::size_t at)
{
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        std::size_t next = at + 1;
        while (next < bytes.size() && bytes[next] == 0xFF)
            ++next;
        if (next >= bytes.size())
            return bytes.size();
        if (bytes[next] == 0x00 || (bytes[next] >= 0xD0 && bytes[next] <= 0xD7)) {
            at = next + 1;
            continue;
        }
        return at;
    }
    return at;
}

// Walks the JPEG markers the way the loader walks them: the frame header
// (SOF0..SOF15 but for DHT, JPG and DAC) names the height and width, an
// Exif segment before the first scan the orientation, and every scan costs
// the decoder a pass over the whole picture (a progressive file of a
// thousand empty scans is small and takes a minute), so a picture of more
// than kMaxJpegScans scans is not read. A scan or the end before any frame
// header, or a height of 0 (to be given later by a DNL marker, which the
// loader does not read), is not a picture it can read either.
constexpr int kMaxJpegScans = 32;

HeaderInfo jpegHeader(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    std::optional<HeaderInfo> frame;
    ImageOrientation orientation = ImageOrientation::Up;
    bool orientationRead = false;
    int scans = 0;
    std::size_t at = 2;
    while (at < bytes.size()) {
        // Bytes between segments are skipped to the next marker, as the
        // loader skips them; then any fill bytes.
        while (at < bytes.size() && bytes[at] != 0xFF)
            ++at;
        while (at < bytes.size() && bytes[at] == 0xFF)
            ++at;
        if (at >= bytes.size())
            break;
        const std::uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // markers without a segment
        if (marker == 0xD9)
            break;
        if (at + 2 > bytes.size())
            break;
        const std::size_t length = std::size_t(bigEndian(bytes, at, 2));
        if (length < 2) {
            if (!frame)
                return kNotReadable;
            break;
        }
        if (marker == 0xDA) {
            if (!frame)
                return kNotReadable;
            if (++scans > kMaxJpegScans)
                return kNotReadable;
            orientationRead = true;
            at = skipScanData(bytes, at + length);
            continue;
        }
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && !frame) {
            if (length < 7 || at + 7 > bytes.size())
                return kNotReadable;
            frame = sized(bigEndian(bytes, at + 5, 2), bigEndian(bytes, at + 3, 2), maxPixels);
            if (frame->problem != ImageProblem::None)
                return *frame;
        } else if (marker == 0xE1 && !orientationRead) {
            // The first Exif segment is the one the loader reads.
            const std::size_t end = std::min(bytes.size(), at + length);
            const auto segment = bytes.subspan(std::min(at + 2, end), end - std::min(at + 2, end));
            if (startsWith(segment, "Exif")) {
                orientation = exifOrientation(segment);
                orientationRead = true;
            }
        }
        at += length;
    }
    if (!frame)
        return kNotReadable;
    frame->orientation = orientation;
    return *frame;
}

// The GIF screen (little-endian width and height after the signature) is the
// canvas the loader allocates; every frame must fit the cap as well.
HeaderInfo gifHeader(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    if (bytes.size() < 13)
        return kNotReadable;
    const std::int64_t width = bytes[6] | (bytes[7] << 8);
    const std::int64_t height = bytes[8] | (bytes[9] << 8);
    HeaderInfo info { ImageProblem::None, width, height };
    if (width * height > maxPixels || !gifFramesWithin(bytes, maxPixels))
        info.problem = ImageProblem::TooLarge;
    return info;
}

// Fed to the loader in slices, so that a size the loader finds too large
// stops the feeding at once should the header check ever miss it.
constexpr std::size_t kSliceBytes = 64 * 1024;

std::atomic<void (*)(std::span<const std::uint8_t>)> g_decodeObserver { nullptr };

// A PNG or GIF over this many pixels is a large decode (16 MB and more).
constexpr std::int64_t kLargeDecodePixels = 4'000'000;

std::mutex& largeDecodeMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool swapsAxes(ImageOrientation o)
{
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored
        || o == ImageOrientation::RightMirrored;
}

HeaderInfo readHeader(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    const char* type = loaderTypeOf(bytes);
    if (!type)
        return kNotReadable;
    const std::string_view name(type);
    if (name == "png")
        return pngHeader(bytes, maxPixels);
    if (name == "jpeg")
        return jpegHeader(bytes, maxPixels);
    return gifHeader(bytes, maxPixels);
}

void setDecodeObserver(void (*observer)(std::span<const std::uint8_t>))
{
    g_decodeObserver.store(observer);
}

bool isJPEG(std::span<const std::uint8_t> bytes)
{
    const char* type = loaderTypeOf(bytes);
    return type && std::string_view(type) == "jpeg";
}

Decoded decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int fitWidth, int fitHeight)
{
    if (auto observer = g_decodeObserver.load())
        observer(bytes);
    Decoded out;
    const HeaderInfo header = readHeader(bytes, maxPixels);
    if (header.problem != ImageProblem::None) {
        out.problem = header.problem;
        return out;
    }
    out.problem = ImageProblem::NotReadable;
    const bool turned = swapsAxes(header.orientation);
    out.natural = turned ? Size { double(header.height), double(header.width) }
                         : Size { double(header.width), double(header.height) };
    // The stored size that fits the box, the box turned as the stored pixels are.
    int width = int(header.width), height = int(header.height);
    if (fitWidth > 0 && fitHeight > 0) {
        if (turned)
            std::swap(fitWidth, fitHeight);
        const double factor = std::min({ 1.0, double(fitWidth) / double(header.width),
                                         double(fitHeight) / double(header.height) });
        width = std::max(1, int(std::lround(double(header.width) * factor)));
        height = std::max(1, int(std::lround(double(header.height) * factor)));
    }
    const bool scaled = width != header.width || height != header.height;
    const bool jpeg = isJPEG(bytes);
    // A PNG or GIF to fit a box is decoded whole and then scaled: one large
    // one at a time, so that its cost on the workers is one picture's at the
    // cap. A decode at its own size holds only what it keeps.
    std::unique_lock<std::mutex> largeDecode;
    if (!jpeg && scaled && header.width * header.height > kLargeDecodePixels)
        largeDecode = std::unique_lock(largeDecodeMutex());
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loaderTypeOf(bytes), nullptr);
    if (!loader)
        return out;
    SizeCheck check { maxPixels, false, 0, 0 };
    if (jpeg && scaled) {
        check.width = width;
        check.height = height;
    }
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &check);
    bool ok = true;
    for (std::size_t at = 0; ok && !check.tooLarge && at < bytes.size(); at += kSliceBytes) {
        const std::size_t slice = std::min(kSliceBytes, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, slice, nullptr);
    }
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    GdkPixbuf* pixbuf = ok && !check.tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        GdkPixbuf* fitted = nullptr;
        if (scaled && (gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height))
            fitted = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
        out.surface = surfaceFromPixbuf(fitted ? fitted : pixbuf);
        // A copy the loader scaled may not carry the tag; the header has it.
        const char* tag = gdk_pixbuf_get_option(pixbuf, "orientation");
        out.orientation = tag ? orientationFromTag(tag) : header.orientation;
        if (fitted)
            g_object_unref(fitted);
    }
    if (out.surface)
        out.problem = ImageProblem::None;
    else if (check.tooLarge)
        out.problem = ImageProblem::TooLarge;
    g_object_unref(loader);
    return out;
}

std::vector<std::uint8_t> encodePNG(cairo_surface_t* surface)
{
    std::vector<std::uint8_t> out;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(closure);
            v->insert(v->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    return out;
}

std::vector<std::uint8_t> encodeJPEG(cairo_surface_t* surface, double quality)
{
    std::vector<std::uint8_t> out;
    GdkPixbuf* pixbuf = pixbufFromSurface(surface, false);
    if (!pixbuf)
        return out;
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    std::string qualityText = std::to_string(std::max(q, 1));
    gchar* buffer = nullptr;
    gsize size = 0;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", qualityText.c_str(), nullptr)) {
        out.assign(buffer, buffer + size);
    }
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

bool readFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    if (length < 0 || static_cast<std::size_t>(length) > limit)
        return false;
    in.seekg(0);
    out.resize(static_cast<std::size_t>(length));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), length)) || length == 0;
}

} // namespace gfx::detail
