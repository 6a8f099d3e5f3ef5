// The gift panel's skin: its buttons, tiles, information box and quantity
// chooser, and the tail bar's gift button.

#include <string>

#include "tools/art/Catalogue.h"

namespace art {
namespace gifts {

// Builds the gift pictures from overlapping filled shapes and appends each to the caller's list
// with its name, size and drawing function. All but the present icon start from plate, a bordered
// gradient panel, so the plain buttons and boxes differ only in size, colours and corner radius,
// while tile and stepper paint a mark over it. Later shapes cover earlier ones, so the order of
// calls matters.
const gfx::Color kWhite = rgb(0xffffff);

void plate(Canvas& c, const gfx::Color& top, const gfx::Color& bottom, const gfx::Color& border, double radius)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, radius, border);
    // Covers all but a one-point rim of the border shape. Taking one off the radius keeps both
    // corners on the same centre: 8 outside becomes 7 inside.
    c.roundedRect(1, 1, size.width - 2, size.height - 2, radius - 1, Paint::vertical(0, size.height, top, bottom));
}

// A rounded tile with a soft inner glow; darker when pressed.
void tile(Canvas& c, bool pressed)
{
    const double k = pressed ? 0.75 : 1.0;
    plate(c, shade(rgb(0x5a6f8f), k * 1.1), shade(rgb(0x2c3a52), k), rgb(0x1a2233), 8);
    // Fixed for the 68-point tile: 4 + 60 + 4 fills its width, so another tile size needs new
    // numbers here.
    c.roundedRect(4, 4, 60, 6, 3, rgb(0xffffff, pressed ? 0.08 : 0.18));
}

void stepper(Canvas& c, bool plus)
{
    const gfx::Size size = c.size();
    plate(c, rgb(0xfafafa), rgb(0xd6d9de), rgb(0x9aa0a8), 4);
    // The middle of the width serves both axes, so the picture must be square; at 21 points m is
    // 10.5 and the bar runs from 4.5 to 16.5.
    const double m = size.width / 2;
    c.rect(m - 6, m - 1.25, 12, 2.5, rgb(0x6b7078));
    if (plus)
        c.rect(m - 1.25, m - 6, 2.5, 12, rgb(0x6b7078));
}

// A wrapped present with a bow.
void giftIcon(Canvas& c)
{
    c.roundedRect(6, 16, 26, 20, 3, rgb(0xe2435a));
    c.roundedRect(4, 11, 30, 7, 2, rgb(0xf0606f));
    c.rect(17, 11, 4, 25, rgb(0xffd54a));
    c.ellipse(14, 8, 5, 3.5, rgb(0xffd54a));
    c.ellipse(24, 8, 5, 3.5, rgb(0xffd54a));
    // The knot comes last to hide the point where the two loops meet, at x 19.
    c.circle(19, 10, 2.5, rgb(0xf5b82e));
}

} // namespace gifts

void addGiftPictures(std::vector<Picture>& out)
{
    using namespace gifts;
    out.push_back(doubledSkinPicture("gift_icon.png", { 38, 39 }, giftIcon));
    out.push_back(doubledSkinPicture("Corvela_assistant_Shop_button_press.png", { 65, 34 },
        [](Canvas& c) { plate(c, rgb(0x2f5f9e), rgb(0x1d3e6e), rgb(0x12294a), 6); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Shop_button_Yellow.png", { 64, 34 },
        [](Canvas& c) { plate(c, rgb(0xffcc4d), rgb(0xf0a010), rgb(0xb87400), 6); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Shop_button_Yellow_press.png", { 64, 34 },
        [](Canvas& c) { plate(c, rgb(0xd9a63a), rgb(0xc27e0a), rgb(0x8a5700), 6); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Shop_Gift.png", { 68, 68 }, [](Canvas& c) { tile(c, false); }));
    out.push_back(
        doubledSkinPicture("Corvela_assistant_Shop_Gift_press.png", { 68, 68 }, [](Canvas& c) { tile(c, true); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Information_bg.png", { 301, 130 },
        [](Canvas& c) { plate(c, rgb(0xffffff), rgb(0xf1f3f6), rgb(0xc3c8cf), 8); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Shop_Digital_bg.png", { 49, 21 },
        [](Canvas& c) { plate(c, kWhite, rgb(0xf3f4f6), rgb(0x9aa0a8), 3); }));
    out.push_back(doubledSkinPicture("-.png", { 21, 21 }, [](Canvas& c) { stepper(c, false); }));
    out.push_back(doubledSkinPicture("+.png", { 21, 21 }, [](Canvas& c) { stepper(c, true); }));
}

} // namespace art
