#pragma once
// Internal to platform/graphics: decoding PNG, JPEG and GIF bytes (told apart
// by their first bytes; anything else is refused) into Cairo image surfaces
// (JPEG through libjpeg, PNG and GIF through gdk-pixbuf) and encoding
// surfaces back. Any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace gfx::detail {

struct Decoded {
    cairo_surface_t* surface { nullptr }; // owned by the caller; null on failure
    ImageOrientation orientation { ImageOrientation::Up };
    ImageProblem problem { ImageProblem::None }; // why there is no surface
    // The picture's own size in pixels as shown (the orientation applied),
    // from its header; empty when the header does not read.
    Size natural;
};

// What the header alone tells of a picture: its stored size in pixels and
// its orientation, or why it will not be decoded. Reads the PNG IHDR, the
// JPEG markers (frame header, Exif orientation, the number of scans) and the
// GIF screen and frames; no pixel is inflated.
struct HeaderInfo {
    ImageProblem problem { ImageProblem::None };
    std::int64_t width { 0 };
    std::int64_t height { 0 };
    ImageOrientation orientation { ImageOrientation::Up };
};
HeaderInfo readHeader(std::span<const std::uint8_t> bytes, std::int64_t maxPixels);

// Refuses a picture over `maxPixels` from its header, before the decoder
// sees a byte. With a `fitWidth` and `fitHeight` (pixels, as shown: after
// the orientation turns it), a larger picture comes out scaled down to fit
// them, its proportions kept: a JPEG scaled by the decoder while it loads, a
// PNG or GIF decoded whole and scaled after. A decode that takes more than
// `cpuSeconds` of its thread's CPU time, or a JPEG of more scans than the
// cap by the decoder's own count, is not readable. Every decode first
// reserves the memory it will take from kDecodeBudgetBytes, waiting while
// that is spent; one that needs more than all of it is too large.
Decoded decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int fitWidth = 0,
                    int fitHeight = 0, double cpuSeconds = 2.0);
// What all decodes under way may allocate together.
constexpr std::int64_t kDecodeBudgetBytes = 160'000'000;
bool isJPEG(std::span<const std::uint8_t> bytes);
// Whether `o` turns the stored pixels a quarter: width and height swap.
bool swapsAxes(ImageOrientation o);
std::vector<std::uint8_t> encodePNG(cairo_surface_t* surface);
std::vector<std::uint8_t> encodeJPEG(cairo_surface_t* surface, double quality);
// Called with the bytes of every decode, on the decoding thread; null for
// none. Tests only.
void setDecodeObserver(void (*observer)(std::span<const std::uint8_t>));
// Tests only: with false, the header walk counts no JPEG scans and lets a
// walk that reaches no scan pass, so that the decoder's own bounds show.
void setJpegHeaderWalk(bool on);
// How many decodes have gone through libjpeg. Tests.
std::int64_t jpegLibraryDecodes();
// The most the decodes under way held reserved at once since the last
// reset. Tests.
std::int64_t decodeReservationHighWater();
void resetDecodeReservationHighWater();
// Reads at most `limit` bytes; false when the file is missing or larger.
bool readFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out);

} // namespace gfx::detail
