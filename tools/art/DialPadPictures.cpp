// The keypad of the contacts area (its special keys and the pressed key) and
// the call records tab's dial button, in the default skin (one pixel to the
// point).

#include <string>
#include <utility>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {

namespace dialpad {

const gfx::Color kPanel = rgb(0x181f29);
const gfx::Color kPressed = rgb(0x2d3d52);
const gfx::Color kInk = rgb(0xffffff);
const gfx::Color kCallGreen = rgb(0x3cb55a);

Picture picture(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture out;
    out.name = "skin2/" + name;
    out.size = size;
    out.draw = std::move(draw);
    return out;
}

// A key lies over the pad's grid lines (at its top and left edge, and two
// points in from its right edge, the keys overlapping): its face leaves them
// showing.
gfx::Rect face(const Canvas& c)
{
    return { 1, 1, c.size().width - 3, 49 };
}

void keyFace(Canvas& c, bool pressed)
{
    const gfx::Rect f = face(c);
    c.rect(f.x(), f.y(), f.width(), f.height(), pressed ? kPressed : kPanel);
}

void star(Canvas& c, bool pressed)
{
    keyFace(c, pressed);
    const gfx::Size s = c.size();
    c.text("*", gfx::Font::boldSystem(40), kInk, s.width / 2, s.height / 2 + 22, TextAnchor::Center);
}

// A head and shoulders with a plus beside it.
void addContact(Canvas& c, bool pressed)
{
    keyFace(c, pressed);
    const double cx = c.size().width / 2 - 6, cy = c.size().height / 2;
    c.circle(cx, cy - 7, 7, kInk);
    c.chord(cx, cy + 13, 13, 10, 3.14159, 6.28318, kInk);
    c.rect(cx + 17, cy - 2, 12, 3, kInk);
    c.rect(cx + 21.5, cy - 6.5, 3, 12, kInk);
}

// A green plate with a handset.
void callKey(Canvas& c, bool pressed)
{
    const gfx::Size s = c.size();
    const gfx::Rect f = face(c);
    c.rect(f.x(), f.y(), f.width(), f.height(), pressed ? shade(kCallGreen, 0.75) : kCallGreen);
    const double cx = s.width / 2, cy = s.height / 2;
    c.capsule({ cx - 11, cy + 6 }, { cx + 11, cy - 6 }, 7, kInk);
    c.circle(cx - 12, cy + 8, 6, kInk);
    c.circle(cx + 12, cy - 8, 6, kInk);
}

// A key with a cross: removes the last character.
void deleteKey(Canvas& c, bool pressed)
{
    keyFace(c, pressed);
    const double cx = c.size().width / 2, cy = c.size().height / 2;
    c.polygon({ { cx - 20, cy }, { cx - 9, cy - 11 }, { cx + 18, cy - 11 }, { cx + 18, cy + 11 }, { cx - 9, cy + 11 } },
        kInk);
    const gfx::Color ink = pressed ? kPressed : kPanel;
    c.stroke({ { cx - 3, cy - 5 }, { cx + 7, cy + 5 } }, 2.5, ink);
    c.stroke({ { cx - 3, cy + 5 }, { cx + 7, cy - 5 } }, 2.5, ink);
}

// The bar along the bottom of the call records: a keypad glyph and "拨号".
void dialButton(Canvas& c, bool pressed)
{
    const gfx::Size s = c.size();
    const double k = pressed ? 0.75 : 1.0;
    c.rect(0, 0, s.width, s.height, Paint::vertical(0, s.height, shade(rgb(0x3e8a4f), k), shade(rgb(0x26663a), k)));
    c.rect(0, 0, s.width, 1, rgb(0x5fb070));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            c.circle(122 + col * 7, 15 + row * 7, 2.4, kInk);
    c.text("拨号", gfx::Font::boldSystem(18), kInk, 150, 29);
}

} // namespace dialpad

void addDialPadPictures(std::vector<Picture>& out)
{
    using namespace dialpad;
    const gfx::Size key { 108, 50 };
    for (bool pressed : { false, true }) {
        const std::string down = pressed ? "_down" : "";
        out.push_back(picture("call_*_button" + down + "@2.png", key, [pressed](Canvas& c) { star(c, pressed); }));
        out.push_back(picture("call_add_button" + down + ".png", key, [pressed](Canvas& c) { addContact(c, pressed); }));
        out.push_back(picture("call_callbutton" + down + ".png", key, [pressed](Canvas& c) { callKey(c, pressed); }));
        out.push_back(
            picture("call_delete_button" + down + ".png", key, [pressed](Canvas& c) { deleteKey(c, pressed); }));
        out.push_back(picture("bohao_button" + down + ".png", { 320, 45 }, [pressed](Canvas& c) { dialButton(c, pressed); }));
    }
    out.push_back(picture("call_no_button_down.png", { 108, 51 }, [](Canvas& c) { keyFace(c, true); }));
}

} // namespace art
