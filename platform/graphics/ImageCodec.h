#pragma once
// Internal to platform/graphics: decoding PNG, JPEG and GIF bytes (told apart
// by their first bytes; anything else is refused) into Cairo image surfaces
// and encoding surfaces back, through gdk-pixbuf. Any thread.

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

// Refuses a picture over `maxPixels` from its header, before the loader
// sees a byte. With a `fitWidth` and `fitHeight` (pixels, as shown: after
// the orientation turns it), a larger picture comes out scaled down to fit
// them, its proportions kept: a JPEG scaled while it loads, a PNG or GIF
// decoded whole and scaled after, one such large decode at a time.
Decoded decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int fitWidth = 0,
                    int fitHeight = 0);
bool isJPEG(std::span<const std::uint8_t> bytes);
// Whether `o` turns the stored pixels a quarter: width and height swap.
bool swapsAxes(ImageOrientation o);
std::vector<std::uint8_t> encodePNG(cairo_surface_t* surface);
std::vector<std::uint8_t> encodeJPEG(cairo_surface_t* surface, double quality);
// Called with the bytes of every decode, on the decoding thread; null for
// none. Tests only.
void setDecodeObserver(void (*observer)(std::span<const std::uint8_t>));
// Reads at most `limit` bytes; false when the file is missing or larger.
bool readFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out);

} // namespace gfx::detail
