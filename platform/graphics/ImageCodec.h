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
};

Decoded decodeImage(std::span<const std::uint8_t> bytes, std::int64_t maxPixels);
std::vector<std::uint8_t> encodePNG(cairo_surface_t* surface);
std::vector<std::uint8_t> encodeJPEG(cairo_surface_t* surface, double quality);
// Reads at most `limit` bytes; false when the file is missing or larger.
bool readFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out);

} // namespace gfx::detail
