// The development server's pictures: what its demo enterprise hands out by
// address (portraits, and later gift frames, emoticons, team photos). They go
// to tests/server/devserver/pictures/, which the server serves at
// "/pictures/<name>".
//
// To add one: push an entry made by served() below, with its name under that
// folder ("portraits/lisi.jpg", plain letters, digits, "_", "-", "." and "/"),
// its size in points and its drawing function; run `make art`, and commit the
// new file with the change whose answers give its address.

#include <cstdint>
#include <string>
#include <utility>

#include "tools/art/Catalogue.h"

namespace art {
namespace devserver {

// Head and shoulders, lighter, on a soft gradient of `colour`.
void portrait(Canvas& c, const gfx::Color& colour)
{
    const double w = c.size().width, h = c.size().height;
    c.fillAll(Paint::vertical(0, h, shade(colour, 1.25), colour));
    const gfx::Color figure = shade(colour, 1.7);
    c.ellipse(w / 2, h * 1.02, w * 0.37, h * 0.32, figure);
    c.circle(w / 2, h * 0.43, w * 0.19, figure);
}

// A square code of dark modules with a finder mark in three corners, as a
// download page's code looks; the modules follow a fixed sequence, so every
// drawing is the same.
void downloadCode(Canvas& c)
{
    constexpr int kModules = 25;
    constexpr int kQuiet = 2; // blank modules around the code
    const double unit = c.size().width / (kModules + 2 * kQuiet);
    const gfx::Color dark = rgb(0x1d2a3a);
    c.fillAll(rgb(0xffffff));
    const auto module = [&](int x, int y) { c.rect((x + kQuiet) * unit, (y + kQuiet) * unit, unit, unit, dark); };
    const auto inFinder = [](int x, int y) {
        const bool left = x < 8, top = y < 8, right = x >= kModules - 8, bottom = y >= kModules - 8;
        return (left && top) || (right && top) || (left && bottom);
    };
    std::uint32_t state = 0x2f6e2b1u;
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            state = state * 1664525u + 1013904223u;
            if (!inFinder(x, y) && (state >> 28) % 2 == 0)
                module(x, y);
        }
    }
    for (const auto& [fx, fy] : { std::pair { 0, 0 }, std::pair { kModules - 7, 0 }, std::pair { 0, kModules - 7 } }) {
        const double x = (fx + kQuiet) * unit, y = (fy + kQuiet) * unit;
        c.rect(x, y, 7 * unit, 7 * unit, dark);
        c.rect(x + unit, y + unit, 5 * unit, 5 * unit, rgb(0xffffff));
        c.rect(x + 2 * unit, y + 2 * unit, 3 * unit, 3 * unit, dark);
    }
}

Picture served(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture picture;
    picture.destination = Destination::DevServer;
    picture.name = name;
    picture.size = size;
    picture.draw = std::move(draw);
    if (name.ends_with(".jpg")) {
        picture.format = Format::JPEG;
        picture.quality = 0.85;
    }
    return picture;
}

} // namespace devserver

void addDevServerPictures(std::vector<Picture>& out)
{
    using namespace devserver;
    // The demo user's portrait.
    out.push_back(served("portraits/zhangsan.jpg", { 120, 120 }, [](Canvas& c) { portrait(c, rgb(0x5b8fd6)); }));
    // The download code the About screen shows.
    out.push_back(served("download/code.png", { 145, 145 }, downloadCode));
}

} // namespace art
