#include "platform/graphics/ImageCodec.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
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
// size of its own. True when the frames number at most kMaxGifFrames and
// each is within `maxPixels` (the loader keeps a frame's coded data and
// composites only the first, so frames cost what they hold, not their sum);
// the blocks are walked as the loader walks them.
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
            if (width * height > maxPixels || ++frames > kMaxGifFrames)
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

// Walks the JPEG markers the way the decoder walks them: the frame header
// (SOF0..SOF15 but for DHT, JPG and DAC) names the height and width, an
// Exif segment before the first scan the orientation, and every scan costs
// the decoder a pass over the whole picture, so a picture of more than
// kMaxJpegScans scans is refused here early. The decoder counts its scans
// itself as well (see the progress monitor), so this walk is never the only
// guard. A walk that reaches no scan refuses the file: whatever it could not
// walk past, the decoder could read on from.
constexpr int kMaxJpegScans = 32;

std::atomic<bool> g_jpegWalk { true };

// Segments whose length the decoder takes as it comes: one below 2 skips
// just the length field, and the decoder reads on after it.
bool skippedWhenShort(std::uint8_t marker)
{
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

HeaderInfo jpegHeader(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    const bool walk = g_jpegWalk.load();
    std::optional<HeaderInfo> frame;
    ImageOrientation orientation = ImageOrientation::Up;
    bool orientationRead = false;
    int scans = 0;
    std::size_t at = 2;
    while (at < bytes.size()) {
        // Bytes between segments are skipped to the next marker, as the
        // decoder skips them; then any fill bytes.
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
        std::size_t length = std::size_t(bigEndian(bytes, at, 2));
        if (length < 2) {
            if (!skippedWhenShort(marker))
                return kNotReadable;
            length = 2;
        }
        if (marker == 0xDA) {
            if (!frame)
                return kNotReadable;
            if (walk && ++scans > kMaxJpegScans)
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
            // The first Exif segment is the one the decoder reads.
            const std::size_t end = std::min(bytes.size(), at + length);
            const auto segment = bytes.subspan(std::min(at + 2, end), end - std::min(at + 2, end));
            if (startsWith(segment, "Exif")) {
                orientation = exifOrientation(segment);
                orientationRead = true;
            }
        }
        at += length;
    }
    if (!frame || (walk && scans == 0))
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

// Fed to the loader in slices, so that a size the loader finds too large,
// or a decode past its CPU budget, stops the feeding at once.
constexpr std::size_t kSliceBytes = 64 * 1024;

std::atomic<void (*)(std::span<const std::uint8_t>)> g_decodeObserver { nullptr };
std::atomic<std::int64_t> g_jpegLibraryDecodes { 0 };

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The memory all decodes under way may allocate together. A decode reserves
// what it will allocate before it does, waits while the budget is spent, and
// is refused at once when it needs more than the whole budget.
constexpr int kMappedBufferBytes = 16 << 20;

class DecodeBudget {
public:
    bool reserve(std::int64_t bytes)
    {
        if (bytes > kDecodeBudgetBytes)
            return false;
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return m_used + bytes <= kDecodeBudgetBytes; });
        m_used += bytes;
        m_highWater = std::max(m_highWater, m_used);
        return true;
    }
    void release(std::int64_t bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_used -= bytes;
        }
        m_freed.notify_all();
    }
    std::int64_t highWater()
    {
        std::lock_guard lock(m_mutex);
        return m_highWater;
    }
    void resetHighWater()
    {
        std::lock_guard lock(m_mutex);
        m_highWater = m_used;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::int64_t m_used { 0 };
    std::int64_t m_highWater { 0 };
};

DecodeBudget& decodeBudget()
{
    static DecodeBudget budget;
    // A decode's large buffers are mapped, so that what it frees is given
    // back at once: the allocator would otherwise keep them in the arena of
    // the worker that freed them, out of the other workers' reach, and the
    // budget would not bound what is resident. A fixed threshold also stops
    // the allocator raising its trim threshold beside it, so that is set as
    // the allocator would set it: at 128 KiB every frame's drawing memory
    // would be given back and faulted in again, four times the drawing.
    static const bool mapped [[maybe_unused]] =
        mallopt(M_MMAP_THRESHOLD, kMappedBufferBytes) != 0 && mallopt(M_TRIM_THRESHOLD, 2 * kMappedBufferBytes) != 0;
    return budget;
}

class Reservation {
public:
    explicit Reservation(std::int64_t bytes) : m_bytes(bytes), m_held(decodeBudget().reserve(bytes)) { }
    ~Reservation()
    {
        if (m_held)
            decodeBudget().release(m_bytes);
    }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    bool held() const { return m_held; }

private:
    std::int64_t m_bytes;
    bool m_held;
};

constexpr std::int64_t kPixelBytes = 4;

// The stored size that fits the box (none: its own size), the box turned as
// the stored pixels are; never enlarged, proportions kept.
std::pair<int, int> fittedSize(std::int64_t width, std::int64_t height, int fitWidth, int fitHeight,
                               ImageOrientation orientation)
{
    if (fitWidth <= 0 || fitHeight <= 0)
        return { int(width), int(height) };
    if (swapsAxes(orientation))
        std::swap(fitWidth, fitHeight);
    const double factor
        = std::min({ 1.0, double(fitWidth) / double(width), double(fitHeight) / double(height) });
    return { std::max(1, int(std::lround(double(width) * factor))),
             std::max(1, int(std::lround(double(height) * factor))) };
}

// `surface` redrawn at `width` x `height`; takes the surface over.
cairo_surface_t* scaledSurface(cairo_surface_t* surface, int width, int height)
{
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    if (w == width && h == height)
        return surface;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(out) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(out);
        cairo_scale(cr, double(width) / w, double(height) / h);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    } else {
        cairo_surface_destroy(out);
        out = nullptr;
    }
    cairo_surface_destroy(surface);
    return out;
}

// JPEG through libjpeg. Its errors end by longjmp back to the setjmp in
// the functions marked below, so those functions, and every function the
// library calls back, hold no object with a destructor.

struct JpegErrors {
    jpeg_error_mgr pub; // first: the library hands back a pointer to it
    std::jmp_buf jump;
};

struct JpegProgress {
    jpeg_progress_mgr pub; // first, as above
    double cpuDeadline { 0 };
};

struct JpegJob {
    jpeg_decompress_struct info;
    JpegErrors errors;
    JpegProgress progress;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegNoMessage(j_common_ptr) { }

// The decoder's own count of scans and the thread's CPU time bound the
// decode, whatever the file's markers made of the header walk.
void jpegProgress(j_common_ptr common)
{
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const auto* progress = reinterpret_cast<const JpegProgress*>(info->progress);
    if (info->input_scan_number > kMaxJpegScans || threadCpuSeconds() > progress->cpuDeadline)
        jpegErrorExit(common);
}

// setjmp: no destructors here.
bool jpegReadHeader(JpegJob* job, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(job->errors.jump))
        return false;
    jpeg_create_decompress(&job->info);
    jpeg_mem_src(&job->info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&job->info, JPEG_APP0 + 1, 0xFFFF);
    return jpeg_read_header(&job->info, TRUE) == JPEG_HEADER_OK;
}

// setjmp: no destructors here.
bool jpegStart(JpegJob* job)
{
    if (setjmp(job->errors.jump))
        return false;
    return jpeg_start_decompress(&job->info);
}

// CMYK as the decoder hands it, into opaque ARGB32. A file with an Adobe
// marker holds its inks inverted, as that writer stores them.
void cmykRowToArgb(const std::uint8_t* cmyk, std::uint32_t* out, unsigned width, bool inverted)
{
    for (unsigned x = 0; x < width; ++x, cmyk += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        const unsigned r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
        out[x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
}

// setjmp: no destructors here. Rows go straight into `pixels`, or through
// `cmykRow` when the decoder hands out CMYK.
bool jpegReadPixels(JpegJob* job, std::uint8_t* pixels, int stride, std::uint8_t* cmykRow)
{
    if (setjmp(job->errors.jump))
        return false;
    jpeg_decompress_struct* info = &job->info;
    while (info->output_scanline < info->output_height) {
        std::uint8_t* row = pixels + std::size_t(info->output_scanline) * std::size_t(stride);
        JSAMPROW target = cmykRow ? cmykRow : row;
        if (jpeg_read_scanlines(info, &target, 1) != 1)
            return false;
        if (cmykRow)
            cmykRowToArgb(cmykRow, reinterpret_cast<std::uint32_t*>(row), info->output_width,
                          info->saw_Adobe_marker);
    }
    return true;
}

class JpegDecoder {
public:
    JpegDecoder()
    {
        m_job.info.err = jpeg_std_error(&m_job.errors.pub);
        m_job.errors.pub.error_exit = jpegErrorExit;
        m_job.errors.pub.output_message = jpegNoMessage;
    }
    // The library's memory goes before the reservation that covers it.
    ~JpegDecoder() { jpeg_destroy_decompress(&m_job.info); }
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    Decoded decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int fitWidth, int fitHeight,
                   double cpuDeadline);

private:
    ImageOrientation savedOrientation() const;
    std::int64_t libraryBytes(std::int64_t outWidth) const;

    std::optional<Reservation> m_reservation;
    JpegJob m_job {};
};

// The first Exif segment the decoder saved.
ImageOrientation JpegDecoder::savedOrientation() const
{
    for (jpeg_saved_marker_ptr marker = m_job.info.marker_list; marker; marker = marker->next) {
        const std::span<const std::uint8_t> segment(marker->data, marker->data_length);
        if (marker->marker == JPEG_APP0 + 1 && startsWith(segment, "Exif"))
            return exifOrientation(segment);
    }
    return ImageOrientation::Up;
}

// What the library allocates: for a file of several scans the coefficients
// of the whole picture at full resolution, however small the output; and
// its row buffers, tables and saved markers.
std::int64_t JpegDecoder::libraryBytes(std::int64_t outWidth) const
{
    const jpeg_decompress_struct& info = m_job.info;
    std::int64_t bytes = 4 << 20;
    const bool severalScans = info.progressive_mode || info.comps_in_scan < info.num_components;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        if (severalScans) {
            const std::int64_t across = (std::int64_t(component.width_in_blocks) + component.h_samp_factor - 1)
                / component.h_samp_factor * component.h_samp_factor;
            const std::int64_t down = (std::int64_t(component.height_in_blocks) + component.v_samp_factor - 1)
                / component.v_samp_factor * component.v_samp_factor;
            bytes += across * down * std::int64_t(sizeof(JBLOCK));
        }
        // Context rows of a few iMCU rows, at full width and at the output's.
        bytes += (std::int64_t(info.image_width) + outWidth) * 4 * DCTSIZE * std::max(1, component.v_samp_factor);
    }
    return bytes;
}

Decoded JpegDecoder::decode(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int fitWidth,
                            int fitHeight, double cpuDeadline)
{
    Decoded out;
    out.problem = ImageProblem::NotReadable;
    jpeg_decompress_struct& info = m_job.info;
    if (!jpegReadHeader(&m_job, bytes.data(), bytes.size()))
        return out;
    const HeaderInfo size = sized(info.image_width, info.image_height, maxPixels);
    if (size.problem != ImageProblem::None) {
        out.problem = size.problem;
        return out;
    }
    out.orientation = savedOrientation();
    const auto [width, height] = fittedSize(info.image_width, info.image_height, fitWidth, fitHeight, out.orientation);
    // The decoder's own scaling, to the nearest eighth at or above the size drawn.
    int eighths = 8;
    for (int m = 1; m < 8; ++m) {
        if ((std::int64_t(info.image_width) * m + 7) / 8 >= width
            && (std::int64_t(info.image_height) * m + 7) / 8 >= height) {
            eighths = m;
            break;
        }
    }
    info.scale_num = unsigned(eighths);
    info.scale_denom = 8;
    const std::int64_t outWidth = (std::int64_t(info.image_width) * eighths + 7) / 8;
    const std::int64_t outHeight = (std::int64_t(info.image_height) * eighths + 7) / 8;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#else
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA; // ARGB32 in a little-endian word
#endif

    const std::int64_t library = libraryBytes(outWidth) + std::int64_t(bytes.size());
    const std::int64_t scaledBytes
        = (outWidth != width || outHeight != height) ? std::int64_t(width) * height * kPixelBytes : 0;
    const Reservation& reservation
        = m_reservation.emplace(library + outWidth * outHeight * kPixelBytes + scaledBytes);
    if (!reservation.held()) {
        out.problem = ImageProblem::TooLarge;
        return out;
    }
    // Past what it reserved the library fails on its own.
    info.mem->max_memory_to_use = long(library);
    m_job.progress.pub.progress_monitor = jpegProgress;
    m_job.progress.cpuDeadline = cpuDeadline;
    info.progress = &m_job.progress.pub;
    g_jpegLibraryDecodes.fetch_add(1);
    if (!jpegStart(&m_job) || info.output_width != outWidth || info.output_height != outHeight)
        return out;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(outWidth), int(outHeight));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return out;
    }
    cairo_surface_flush(surface);
    std::vector<std::uint8_t> cmykRow(cmyk ? std::size_t(outWidth) * 4 : 0);
    const bool read = jpegReadPixels(&m_job, cairo_image_surface_get_data(surface),
                                     cairo_image_surface_get_stride(surface), cmyk ? cmykRow.data() : nullptr);
    if (!read) {
        cairo_surface_destroy(surface);
        return out;
    }
    cairo_surface_mark_dirty(surface);
    out.surface = scaledSurface(surface, width, height);
    if (out.surface)
        out.problem = ImageProblem::None;
    return out;
}

// PNG and GIF through the gdk-pixbuf loader.
Decoded loaderDecode(std::span<const std::uint8_t> bytes, const HeaderInfo& header, std::int64_t maxPixels,
                     int fitWidth, int fitHeight, double cpuDeadline)
{
    Decoded out;
    out.problem = ImageProblem::NotReadable;
    const auto [width, height] = fittedSize(header.width, header.height, fitWidth, fitHeight, header.orientation);
    const bool scaled = width != header.width || height != header.height;
    // The loader's bitmap and its copy, and the scaled bitmap and its copy.
    const std::int64_t whole = header.width * header.height * kPixelBytes;
    const std::int64_t fitted = scaled ? std::int64_t(width) * height * kPixelBytes : 0;
    Reservation reservation(2 * whole + 2 * fitted + std::int64_t(bytes.size()));
    if (!reservation.held()) {
        out.problem = ImageProblem::TooLarge;
        return out;
    }
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loaderTypeOf(bytes), nullptr);
    if (!loader)
        return out;
    SizeCheck check { maxPixels, false, 0, 0 };
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &check);
    bool ok = true;
    for (std::size_t at = 0; ok && !check.tooLarge && at < bytes.size(); at += kSliceBytes) {
        ok = threadCpuSeconds() <= cpuDeadline;
        const std::size_t slice = std::min(kSliceBytes, bytes.size() - at);
        ok = ok && gdk_pixbuf_loader_write(loader, bytes.data() + at, slice, nullptr);
    }
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok && threadCpuSeconds() <= cpuDeadline;
    GdkPixbuf* pixbuf = ok && !check.tooLarge ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        GdkPixbuf* fittedPixbuf = nullptr;
        if (scaled && (gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height))
            fittedPixbuf = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
        out.surface = surfaceFromPixbuf(fittedPixbuf ? fittedPixbuf : pixbuf);
        out.orientation = header.orientation;
        if (fittedPixbuf)
            g_object_unref(fittedPixbuf);
    }
    if (out.surface)
        out.problem = ImageProblem::None;
    else if (check.tooLarge)
        out.problem = ImageProblem::TooLarge;
    g_object_unref(loader);
    return out;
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

Decoded decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int fitWidth, int fitHeight,
                    double cpuSeconds)
{
    if (auto observer = g_decodeObserver.load())
        observer(bytes);
    const double cpuDeadline = threadCpuSeconds() + cpuSeconds;
    Decoded out;
    const HeaderInfo header = readHeader(bytes, maxPixels);
    if (header.problem != ImageProblem::None) {
        out.problem = header.problem;
        return out;
    }
    const bool turned = swapsAxes(header.orientation);
    const Size natural = turned ? Size { double(header.height), double(header.width) }
                                : Size { double(header.width), double(header.height) };
    if (isJPEG(bytes))
        out = JpegDecoder().decode(bytes, maxPixels, fitWidth, fitHeight, cpuDeadline);
    else
        out = loaderDecode(bytes, header, maxPixels, fitWidth, fitHeight, cpuDeadline);
    out.natural = natural;
    return out;
}

void setJpegHeaderWalk(bool on)
{
    g_jpegWalk.store(on);
}

std::int64_t jpegLibraryDecodes()
{
    return g_jpegLibraryDecodes.load();
}

std::int64_t decodeReservationHighWater()
{
    return decodeBudget().highWater();
}

void resetDecodeReservationHighWater()
{
    decodeBudget().resetHighWater();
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
