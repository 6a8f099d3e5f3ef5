// Image decoding (PNG, JPEG, GIF told apart by their first bytes) with the
// pixel cap. The cap here is smaller than the application's so that one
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
    const gfx::detail::Decoded decoded = gfx::detail::decodeImage(std::span(data, size), kFuzzMaxPixels);
    if (decoded.surface) {
        const std::int64_t pixels = std::int64_t(cairo_image_surface_get_width(decoded.surface))
                                    * cairo_image_surface_get_height(decoded.surface);
        // A picture over the cap must have been refused.
        if (pixels > kFuzzMaxPixels)
            std::abort();
        cairo_surface_destroy(decoded.surface);
    }
    return 0;
}
