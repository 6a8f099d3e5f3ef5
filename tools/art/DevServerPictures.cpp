// The development server's pictures: what its demo enterprise hands out by
// address (portraits, and later gift frames, emoticons, team photos). They go
// to tests/server/devserver/pictures/, which the server serves at
// "/pictures/<name>".
//
// To add one: push an entry made by served() below, with its name under that
// folder ("portraits/lisi.jpg", plain letters, digits, "_", "-", "." and "/"),
// its size in points and its drawing function; run `make art`, and commit the
// new file with the change whose answers give its address.

#include <string>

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
}

} // namespace art
