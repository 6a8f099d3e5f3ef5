// The person card's add-to-address-book button, plain and pressed: a green
// plate with a person glyph and its words.

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

#include <cstdint>

namespace art {
namespace contactcard {

void addButton(Canvas& c, bool pressed)
{
    // The plate keeps to the top 42 points: the card's header under it is 45 high.
    const gfx::Size size { c.size().width, 42 };
    const gfx::Color top = pressed ? rgb(0x3f8f3a) : rgb(0x67c05f);
    const gfx::Color bottom = pressed ? rgb(0x2a6b27) : rgb(0x3c9636);
    c.roundedRect(0, 0, size.width, size.height, 8, rgb(0x2b6a28));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 7, Paint::vertical(1, size.height - 1, top, bottom));
    const gfx::Color ink = rgb(0xffffff);
    const double cy = size.height / 2;
    c.circle(82, cy - 5, 5.5, ink);
    c.ellipse(82, cy + 8, 9, 6, ink);
    c.rect(96, cy - 1, 10, 2.4, ink);
    c.rect(99.8, cy - 4.8, 2.4, 10, ink);
    c.text("添加到手机通讯录", gfx::Font::boldSystem(17), ink, 114, cy + 6);
}

// The call card's report (orange) and block (red) buttons, 146 x 39.
void callCardButton(Canvas& c, const char* words, int characters, std::uint32_t light, std::uint32_t dark, bool pressed)
{
    const gfx::Size size = c.size();
    const gfx::Color top = pressed ? rgb(dark) : rgb(light);
    const gfx::Color bottom = rgb(dark);
    c.roundedRect(0, 0, size.width, size.height, 7, rgb(dark));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 6, Paint::vertical(1, size.height - 1, top, bottom));
    const gfx::Font font = gfx::Font::boldSystem(16);
    c.text(words, font, rgb(0xffffff), (size.width - 16.0 * characters) / 2, size.height / 2 + 6);
}

} // namespace contactcard

void addContactCardPictures(std::vector<Picture>& out)
{
    using namespace contactcard;
    out.push_back(doubledSkinPicture("adress_add_button.png", { 302, 51 }, [](Canvas& c) { addButton(c, false); }));
    out.push_back(doubledSkinPicture("adress_add_button_down.png", { 302, 51 }, [](Canvas& c) { addButton(c, true); }));
    for (const bool pressed : { false, true }) {
        out.push_back(doubledSkinPicture(pressed ? "report_button_down.png" : "report_button.png", { 146, 39 },
            [pressed](Canvas& c) { callCardButton(c, "举报号码", 4, 0xf0a040, 0xc0701a, pressed); }));
        out.push_back(doubledSkinPicture(pressed ? "blacklist_button_down.png" : "blacklist_button.png", { 146, 39 },
            [pressed](Canvas& c) { callCardButton(c, "加入黑名单", 5, 0xe05a50, 0xa8322a, pressed); }));
    }
}

} // namespace art
