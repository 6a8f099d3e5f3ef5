// The public-number screens' pictures: the list's row band and unfolded
// arrow, the number card's top, middle and tail, the number buttons and the
// filter bar's buttons.

#include "tools/art/Catalogue.h"

namespace art {
namespace publicnumber {

// Draws the pictures of the public-number screens and appends them, with names and sizes, to the
// caller's list. The drawing functions hold no state, and apart from the arrow they measure from
// the canvas. The card comes in three pieces that are meant to be stacked: top and tail are
// rounded only on their outer side, and the middle has just side edges, so the outline runs on
// from one piece to the next.
const gfx::Color kEdge = rgb(0xc7ccd3);

void rowBand(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xfbfcfd), rgb(0xeef1f4)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xd5dae0));
    // A highlight half a point high, which is a single pixel at two pixels per point.
    c.rect(0, 0, size.width, 0.5, rgb(0xffffff));
}

void downArrow(Canvas& c)
{
    c.stroke({ { 2.5, 5 }, { 7.5, 10.5 }, { 12.5, 5 } }, 2.5, rgb(0x2f74c8));
}

// The card's top: a rounded head with a blue rule under the title.
void boxTop(Canvas& c)
{
    const gfx::Size size = c.size();
    // Drawn 8 points taller than the canvas, so the lower rounded corners fall outside it and the
    // piece ends square. At a height of 32 the shape reaches 40, and its lower curves start right
    // at 32.
    c.roundedRect(0, 0, size.width, size.height + 8, 8, kEdge);
    c.roundedRect(1, 1, size.width - 2, size.height + 8, 7, Paint::vertical(1, size.height, rgb(0xffffff), rgb(0xf1f4f8)));
    // Starts and ends one point in, so the grey side edges stay unbroken.
    c.rect(1, size.height - 2, size.width - 2, 2, rgb(0x2f74c8));
}

void boxMiddle(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(kEdge);
    // Inset at the sides only. With no line above or below and one flat colour, the piece can be
    // repeated or stretched in height without a seam.
    c.rect(1, 0, size.width - 2, size.height, rgb(0xfdfdfe));
}

void boxTail(Canvas& c)
{
    const gfx::Size size = c.size();
    // The reverse of the top: starting at -8 puts the upper corners outside the canvas, while the
    // lower ones stay in view.
    c.roundedRect(0, -8, size.width, size.height + 8, 8, kEdge);
    // Ends at -8 + height + 7, one point above the bottom, which leaves the grey edge there.
    c.roundedRect(1, -8, size.width - 2, size.height + 7, 7, Paint::vertical(0, size.height, rgb(0xf6f8fa), rgb(0xe9edf2)));
    c.rect(1, 0, size.width - 2, 1, rgb(0xdde2e8));
}

// A number's button: a rounded field, blue while pressed.
void numberButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    // The edge turns blue along with the face, unlike the filter button, whose edge stays grey.
    c.roundedRect(0, 0, size.width, size.height, 6, pressed ? rgb(0x2f74c8) : kEdge);
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 5,
        pressed ? Paint::vertical(1, size.height, rgb(0xcfe1f7), rgb(0xa9c8ee))
                : Paint::vertical(1, size.height, rgb(0xffffff), rgb(0xeef2f6)));
}

void filterButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 5, kEdge);
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 4,
        pressed ? Paint::vertical(1, size.height, rgb(0xdfe8f3), rgb(0xc5d5ea))
                : Paint::vertical(1, size.height, rgb(0xffffff), rgb(0xeceff3)));
    // The triangle is placed from the right side and the middle of the height: on 92 by 32 its top
    // runs from x 78 to 86 at y 14 and its tip is at (82, 19).
    c.polygon({ { size.width - 14, size.height / 2 - 2 }, { size.width - 6, size.height / 2 - 2 },
                  { size.width - 10, size.height / 2 + 3 } },
        rgb(0x6b7784));
}

} // namespace publicnumber

void addPublicNumberPictures(std::vector<Picture>& out)
{
    using namespace publicnumber;
    out.push_back(doubledSkinPicture("publicPhone_cell_bg.png", { 320, 58 }, rowBand));
    out.push_back(doubledSkinPicture("jt_icon_2.png", { 15, 15 }, downArrow));
    // The three card pieces share the width of 300, without which their side edges would not line
    // up.
    out.push_back(doubledSkinPicture("publicNumber_box_title.png", { 300, 32 }, boxTop));
    out.push_back(doubledSkinPicture("public_box_middle.png", { 300, 10 }, boxMiddle));
    out.push_back(doubledSkinPicture("publicNumber_box_tail.png", { 300, 40 }, boxTail));
    out.push_back(doubledSkinPicture("public_phone_button1.png", { 40, 31 }, [](Canvas& c) { numberButton(c, false); }));
    out.push_back(doubledSkinPicture("public_phone_button_d1.png", { 40, 31 }, [](Canvas& c) { numberButton(c, true); }));
    out.push_back(doubledSkinPicture("public_button.png", { 92, 32 }, [](Canvas& c) { filterButton(c, false); }));
    out.push_back(doubledSkinPicture("public_button_down.png", { 92, 32 }, [](Canvas& c) { filterButton(c, true); }));
}

} // namespace art
