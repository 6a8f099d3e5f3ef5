// The contact picker's pictures: the two halves of its bottom bar (contacts
// and project teams, plain and chosen). The band behind its source items and
// the withheld-tree notice are the address-book tab's.

#include "tools/art/Catalogue.h"
#include "tools/art/Glyphs.h"

namespace art {
namespace picker {

void menuHalf(Canvas& c, Glyph glyph, const char* label, bool chosen)
{
    const gfx::Size size = c.size();
    if (chosen) {
        c.fillAll(Paint::vertical(0, size.height, rgb(0x3d7fc4), rgb(0x23609f)));
        c.rect(0, 0, size.width, 2, rgb(0x8fc1ef));
    } else {
        c.fillAll(Paint::vertical(0, size.height, rgb(0xf3f5f8), rgb(0xd9dfe6)));
        c.rect(0, 0, size.width, 1, rgb(0xb8c2ce));
    }
    const gfx::Color ink = chosen ? rgb(0xffffff) : rgb(0x5b6776);
    const gfx::Color back = chosen ? rgb(0x2f6fb2) : rgb(0xe6eaef);
    glyph(c, size.width / 2, 17, 0.42, ink, back);
    c.text(label, gfx::Font::boldSystem(11), ink, size.width / 2, 42, TextAnchor::Center);
}

} // namespace picker

void addContactPickerPictures(std::vector<Picture>& out)
{
    using namespace picker;
    for (bool chosen : { false, true }) {
        const std::string suffix = chosen ? "_down.png" : ".png";
        out.push_back(doubledSkinPicture("remind_addr_button" + suffix, { 160, 48 },
            [chosen](Canvas& c) { menuHalf(c, glyphPerson, "通讯录", chosen); }));
        out.push_back(doubledSkinPicture("remind_group_button" + suffix, { 160, 48 },
            [chosen](Canvas& c) { menuHalf(c, glyphGroup, "项目组", chosen); }));
    }
}

} // namespace art
