// The directory list's pictures: the path bar's band, the up button (plain
// and pressed) and the band behind section titles.

#include "tools/art/Catalogue.h"

namespace art {
namespace directorylist {

void pathBand(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xf7f9fb), rgb(0xe3e8ee)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xc3cbd4));
    c.rect(0, 0, size.width, 0.5, rgb(0xffffff));
}

// A round button with an arrow pointing up.
void upButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    const double r = size.width / 2;
    c.circle(r, r, r - 1, pressed ? rgb(0x1d5fa8) : rgb(0x2f74c8));
    c.circle(r, r, r - 3, pressed ? rgb(0x3a7fcf) : rgb(0x5a98de));
    c.polygon({ { r, r * 0.45 }, { r * 1.5, r * 1.05 }, { r * 0.5, r * 1.05 } }, rgb(0xffffff));
    c.rect(r - r * 0.16, r * 1.0, r * 0.32, r * 0.6, rgb(0xffffff));
}

void sectionBand(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xe9eef4), rgb(0xd6dee8)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xb9c4d0));
}

} // namespace directorylist

void addDirectoryListPictures(std::vector<Picture>& out)
{
    using namespace directorylist;
    out.push_back(doubledSkinPicture("list_line.png", { 320, 40 }, pathBand));
    // Placed at half its size: 26 points on the 40-point bar.
    out.push_back(doubledSkinPicture("up_icon.png", { 52, 52 }, [](Canvas& c) { upButton(c, false); }));
    out.push_back(doubledSkinPicture("up_icon_down.png", { 52, 52 }, [](Canvas& c) { upButton(c, true); }));
    out.push_back(doubledSkinPicture("contact_zhishu_manager_bg.png", { 20, 36 }, sectionBand));
}

} // namespace art
