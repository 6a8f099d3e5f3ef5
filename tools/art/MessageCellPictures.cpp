// The conversation message cell's pictures: the two bubbles, the portrait
// frame and the user's own portrait, the time header's plate, the not-sent
// mark (two pixels to the point under its plain name, as the cell reads it),
// the speaker icons with their sound frames for either side, the action
// buttons and the placeholder of a picture still on its way.

#include <cmath>
#include <numbers>
#include <string>

#include "tools/art/Catalogue.h"

namespace art {
namespace cell {

const gfx::Color kBubbleBlueTop = rgb(0x6fb3f2);
const gfx::Color kBubbleBlueBottom = rgb(0x3f8fe0);
const gfx::Color kBubbleBlueEdge = rgb(0x2f74bd);
const gfx::Color kPaleFill = rgb(0xffffff, 0.92);
const gfx::Color kPaleEdge = rgb(0xc4cbd4);
const gfx::Color kInkGrey = rgb(0x6b7480);
const gfx::Color kWhite = rgb(0xffffff);

// A rounded bubble with its tail on the sender's side, within the top cap
// (14 points) so that stretching leaves it whole.
void bubble(Canvas& c, bool tailRight, const Paint& edge, const Paint& fill)
{
    const gfx::Size size = c.size();
    const double body = size.width - 8;
    const double x = tailRight ? 0 : 8;
    const double tipX = tailRight ? size.width : 0;
    const double baseX = tailRight ? body - 1 : 9;
    c.roundedRect(x, 0, body, size.height, 9, edge);
    c.polygon({ { baseX, 4 }, { tipX, 8.5 }, { baseX, 13 } }, edge);
    c.roundedRect(x + 1, 1, body - 2, size.height - 2, 8, fill);
    const double innerBase = tailRight ? body - 2 : 10;
    const double innerTip = tailRight ? size.width - 2 : 2;
    c.polygon({ { innerBase, 5.5 }, { innerTip, 8.5 }, { innerBase, 11.5 } }, fill);
}

// A speaker with `waves` arcs (0 to 3) facing right, or left when mirrored.
void speaker(Canvas& c, int waves, bool facingRight, const gfx::Color& ink)
{
    const gfx::Size size = c.size();
    const double cy = size.height / 2;
    const double x0 = facingRight ? 2 : size.width - 2;
    const double dir = facingRight ? 1 : -1;
    c.polygon({ { x0, cy - 3 }, { x0 + dir * 3, cy - 3 }, { x0 + dir * 7, cy - 7 }, { x0 + dir * 7, cy + 7 },
                  { x0 + dir * 3, cy + 3 }, { x0, cy + 3 } },
        ink);
    const double pi = std::numbers::pi;
    for (int i = 1; i <= waves; ++i) {
        const double r = 2.5 * i + 1;
        const double centre = facingRight ? 0.0 : pi;
        c.arcStroke(x0 + dir * 7, cy, r, centre - pi / 4, centre + pi / 4, 1.4, ink);
    }
}

void actionButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 5, rgb(0xa9b1bb));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 4,
        pressed ? Paint::vertical(1, size.height, rgb(0xd5dbe2), rgb(0xbcc4ce))
                : Paint::vertical(1, size.height, rgb(0xffffff), rgb(0xe3e7ec)));
}

void placeholder(Canvas& c)
{
    const gfx::Size size = c.size();
    c.rect(0, 0, size.width, size.height, rgb(0xd9dee4));
    c.rect(2, 2, size.width - 4, size.height - 4, rgb(0xeef1f4));
    c.circle(size.width * 0.72, size.height * 0.3, 9, rgb(0xf2c14e));
    c.polygon({ { 8, size.height - 8 }, { size.width * 0.38, size.height * 0.4 }, { size.width * 0.6, size.height - 8 } },
        rgb(0x9fb3c8));
    c.polygon({ { size.width * 0.45, size.height - 8 }, { size.width * 0.7, size.height * 0.55 },
                  { size.width - 8, size.height - 8 } },
        rgb(0x7f97b0));
}

} // namespace cell

void addMessageCellPictures(std::vector<Picture>& out)
{
    using namespace cell;
    // The bubbles stretch between caps 21 and 14, so they are a little wider.
    out.push_back(doubledSkinPicture("chat_bluebg.png", { 44, 30 }, [](Canvas& c) {
        bubble(c, true, kBubbleBlueEdge, Paint::vertical(0, 30, kBubbleBlueTop, kBubbleBlueBottom));
    }));
    out.push_back(doubledSkinPicture("chat_Transparentbg.png", { 44, 30 }, [](Canvas& c) { bubble(c, false, kPaleEdge, kPaleFill); }));
    out.push_back(doubledSkinPicture("phone_bg_icon.png", { 57, 59 }, [](Canvas& c) {
        c.ring(28.5, 28.5, 27.5, 2, rgb(0xffffff, 0.9));
        c.ring(28.5, 28.5, 28.2, 0.8, rgb(0xb8c2cc));
    }));
    out.push_back(doubledSkinPicture("me_pic.png", { 52, 52 }, [](Canvas& c) {
        c.fillAll(Paint::vertical(0, 52, rgb(0x8cc4f5), rgb(0x4b8fd6)));
        c.circle(26, 19, 9, kWhite);
        c.ellipse(26, 46, 17, 13, kWhite);
    }));
    out.push_back(doubledSkinPicture("time_bg.png", { 11, 17 }, [](Canvas& c) { c.roundedRect(0, 0, 11, 17, 5, rgb(0x000000, 0.28)); }));
    {
        Picture mark;
        mark.name = "skin2/unsuccese.png";
        mark.size = { 22, 22 };
        mark.scale = 2;
        mark.naming = Naming::Plain;
        mark.draw = [](Canvas& c) {
            c.circle(11, 11, 10, rgb(0xe2453c));
            c.capsule({ 11, 5.5 }, { 11, 12.5 }, 2.6, kWhite);
            c.circle(11, 16.2, 1.5, kWhite);
        };
        out.push_back(std::move(mark));
    }
    out.push_back(doubledSkinPicture("Speech_r_sound_icon.png", { 16, 25 }, [](Canvas& c) { speaker(c, 3, false, kWhite); }));
    out.push_back(doubledSkinPicture("Speech_l_sound_icon.png", { 16, 25 }, [](Canvas& c) { speaker(c, 3, true, kInkGrey); }));
    for (int waves = 0; waves <= 3; ++waves) {
        out.push_back(doubledSkinPicture("sound" + std::to_string(waves) + "_right.png", { 16, 25 },
            [waves](Canvas& c) { speaker(c, waves, false, kWhite); }));
        out.push_back(doubledSkinPicture("sound" + std::to_string(waves) + ".png", { 16, 25 },
            [waves](Canvas& c) { speaker(c, waves, true, kInkGrey); }));
    }
    out.push_back(doubledSkinPicture("daiban_list_Refuse_button1.png", { 50, 30 }, [](Canvas& c) { actionButton(c, false); }));
    out.push_back(doubledSkinPicture("daiban_list_Refuse_button1_highlight.png", { 50, 30 }, [](Canvas& c) { actionButton(c, true); }));
    out.push_back(doubledSkinPicture("hotelImage.png", { 120, 90 }, placeholder));
}

} // namespace art
