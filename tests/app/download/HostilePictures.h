#pragma once
// Bodies a server may send where a picture is expected: a good PNG, a page
// of text, and a PNG whose header names 60000 x 60000 pixels while its body
// stays far below the download cap.

#include "platform/graphics/Image.h"
#include "tests/server/ImageRoutes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hostile {

inline std::string goodPng(const gfx::Color& color = gfx::Color::red())
{
    const std::vector<std::uint8_t> bytes = gfx::Image::filled(color, { 3, 2 })->pngData();
    return std::string(bytes.begin(), bytes.end());
}

// A good PNG told apart from others by `tag` (its colour and size follow it).
inline std::string taggedPng(const std::string& tag)
{
    const std::size_t h = std::hash<std::string> {}(tag);
    const std::vector<std::uint8_t> bytes
        = gfx::Image::filled(gfx::Color::fromHex(static_cast<std::uint32_t>(h & 0xffffff)),
                             { static_cast<double>(1 + (h >> 24) % 7), static_cast<double>(1 + (h >> 28) % 7) })
              ->pngData();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string notAPicture() { return "<html>no picture</html>"; }

// Well formed, but 60000 x 60000 pixels: refused from its header.
inline std::string hugePng() { return testserver::ImageRoutes::hugePngBytes(60000, 60000); }

// The two bodies that must never be stored.
struct Case {
    const char* name;
    std::string body;
};
inline std::vector<Case> badBodies() { return { { "text", notAPicture() }, { "huge", hugePng() } }; }

} // namespace hostile
