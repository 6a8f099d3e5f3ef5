// The call-screening extension's icon: a handset in a shield on a blue tile,
// 57 by 57 pixels. The extension carries it inside its library as Base64
// text made from the committed file at build time.

#include "tools/art/Catalogue.h"

namespace art {

namespace {

void ringwardIcon(Canvas& c)
{
    c.roundedRect(0, 0, 57, 57, 10, Paint::vertical(0, 57, rgb(0x3f8ee0), rgb(0x1c4f9a)));
    // The shield.
    c.polygon({ { 28.5, 8 }, { 46, 14 }, { 44, 34 }, { 28.5, 49 }, { 13, 34 }, { 11, 14 } }, rgb(0xffffff));
    c.polygon({ { 28.5, 12 }, { 42.5, 17 }, { 41, 32.5 }, { 28.5, 45 }, { 16, 32.5 }, { 14.5, 17 } },
        Paint::vertical(12, 45, rgb(0x2e7bd0), rgb(0x1c4f9a)));
    // The handset: two ear pieces joined by a bar.
    c.capsule({ 21, 22 }, { 36, 22 }, 4, rgb(0xffffff));
    c.roundedRect(18.5, 22, 6, 11, 2.5, rgb(0xffffff));
    c.roundedRect(32.5, 22, 6, 11, 2.5, rgb(0xffffff));
}

} // namespace

void addRingwardPictures(std::vector<Picture>& out)
{
    Picture icon;
    icon.name = "ringward/icon.png";
    icon.size = { 57, 57 };
    icon.scale = 1;
    icon.draw = ringwardIcon;
    out.push_back(std::move(icon));
}

} // namespace art
