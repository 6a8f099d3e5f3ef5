// The directory search bar's pictures: the band behind the field and the
// cancel button (plain and pressed).

#include "tools/art/Catalogue.h"

namespace art {
namespace searchbar {

// Paints the band and the cancel button to whatever size their canvas has, and registers them as
// doubled skin pictures with the pressed state fixed in a closure.
void band(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xdfe6ee), rgb(0xbfcad6)));
    c.rect(0, 0, size.width, 0.5, rgb(0xf4f7fa));
    c.rect(0, size.height - 1, size.width, 1, rgb(0x9aa8b8));
}

// The outer plate remains visible as a one-point rim around the inner one, whose radius drops from
// 5 to 4 to follow the curve. Pressing darkens both, and the outline keeps its shape.
void cancelButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 5, pressed ? rgb(0x1b4f8c) : rgb(0x28609f));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 4,
        pressed ? Paint::vertical(1, size.height - 1, rgb(0x2a68ad), rgb(0x21589a))
                : Paint::vertical(1, size.height - 1, rgb(0x5a97d8), rgb(0x2f74c0)));
}

} // namespace searchbar

void addSearchBarPictures(std::vector<Picture>& out)
{
    using namespace searchbar;
    out.push_back(doubledSkinPicture("searchcontact_bar.png", { 320, 42 }, band));
    out.push_back(doubledSkinPicture("button2.png", { 50, 30 }, [](Canvas& c) { cancelButton(c, false); }));
    out.push_back(doubledSkinPicture("button2_press.png", { 50, 30 }, [](Canvas& c) { cancelButton(c, true); }));
}

} // namespace art
