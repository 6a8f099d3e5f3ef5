// Image decoding (PNG, JPEG, GIF told apart by their first bytes) with the
// pixel cap, and the header reader that applies it before any pixel. The cap here is smaller than the application's so that one
// input stays well under a second; the cap check itself is the same code.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/graphics/ImageCodec.h"

#include <cairo.h>

#include <cstdlib>
#include <span>

namespace {

constexpr std::int64_t kFuzzMaxPixels = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::span bytes(data, size);
    const gfx::detail::HeaderInfo header = gfx::detail::readHeader(bytes, kFuzzMaxPixels);
    const gfx::detail::Decoded decoded = gfx::detail::decodeImage(bytes, kFuzzMaxPixels);
    // The header reader's refusal is the decoder's.
    if (header.problem != gfx::ImageProblem::None && (decoded.surface || decoded.problem != header.problem))
        std::abort();
    if (decoded.surface) {
        const std::int64_t width = cairo_image_surface_get_width(decoded.surface);
        const std::int64_t height = cairo_image_surface_get_height(decoded.surface);
        // A picture over the cap must have been refused, and a PNG's or
        // JPEG's header must have named the size the loader found (a GIF's
        // canvas may grow to its frames).
        const bool gif = size >= 3 && data[0] == 'G';
        if (width * height > kFuzzMaxPixels || (!gif && (width != header.width || height != header.height)))
            std::abort();
        cairo_surface_destroy(decoded.surface);
    } else if (decoded.problem == gfx::ImageProblem::None) {
        std::abort(); // a refusal always says why
    }
    return 0;
}
