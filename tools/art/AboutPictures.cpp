// The About screen's pictures (logo, white card, the two card titles) and
// the recommended-software list's (the two star strips, the download
// button), and the development server's icons of the recommended software
// ("software/<sort id>.png").

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace about {

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kTeal = rgb(0x3b9bb0);

// The plate, the ring's patch and the letterforms are placed in absolute points for the 91 x 91
// size the logo is registered with, so a different size needs new numbers here.
void logo(Canvas& c)
{
    c.roundedRect(2, 2, 87, 87, 20, Paint::vertical(2, 89, rgb(0x4fb3c8), rgb(0x1f6f8f)));
    c.ring(45.5, 42, 22, 6, kWhite);
    // Covers part of the ring's right side. The ramp runs over the plate's 2 to 89, not the
    // patch's own 36 to 48, so at each height the patch has the plate's colour and blends in.
    c.rect(56, 36, 14, 12, Paint::vertical(2, 89, rgb(0x4fb3c8), rgb(0x1f6f8f)));
    c.circle(45.5, 42, 6, kWhite);
    c.text("Corvela", gfx::Font::boldSystem(11), kWhite, 45.5, 81, TextAnchor::Center);
}

// The one-point edge is the grey fill showing round a white one inset by 1; the inner radius is 9
// against 10 so the edge stays even round the corners.
void card(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 10, rgb(0xd8dde2));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 9, kWhite);
}

void cardTitle(Canvas& c, const std::string& title)
{
    const gfx::Size size = c.size();
    // A radius of half the height gives fully round ends. The text baseline of 28 below is fixed
    // and suits the 43-point height in use.
    c.roundedRect(0, 0, size.width, size.height, size.height / 2, Paint::vertical(0, size.height, rgb(0x5cc0d2), kTeal));
    c.text(title, gfx::Font::boldSystem(16), kWhite, size.width / 2, 28, TextAnchor::Center);
}

// Five stars, 13 points apart.
void stars(Canvas& c, const gfx::Color& fill)
{
    for (int i = 0; i < 5; ++i) {
        // Centres fall at 6.5, 19.5, 32.5, 45.5 and 58.5, which fills the 65-point strip. Both
        // strips share this geometry, so they line up star for star and differ only in colour.
        const double cx = 6.5 + 13 * i;
        const double cy = 10.5;
        std::vector<gfx::Point> points;
        for (int k = 0; k < 10; ++k) {
            // Even steps take the outer radius and odd ones the inner. The angle starts at a
            // quarter turn back, straight up as y grows downwards, and moves a tenth of a turn
            // each time.
            const double r = k % 2 ? 2.6 : 6.2;
            const double a = -1.5707963 + k * 0.6283185;
            points.push_back({ cx + r * std::cos(a), cy + r * std::sin(a) });
        }
        c.polygon(points, fill);
    }
}

void downloadButton(Canvas& c)
{
    c.roundedRect(0, 0, 48, 22, 11, Paint::vertical(0, 22, rgb(0x6cc46a), rgb(0x379a3a)));
    c.text("下载", gfx::Font::boldSystem(12), kWhite, 24, 15.5, TextAnchor::Center);
}

// A rounded tile with a character, in the application's colour.
void softwareIcon(Canvas& c, const std::string& glyph, const gfx::Color& colour)
{
    // The factor 1.25 lifts the top a quarter of the way to white.
    c.roundedRect(0, 0, 57, 57, 12, Paint::vertical(0, 57, shade(colour, 1.25), colour));
    c.circle(44, 13, 7, rgb(0xffffff, 0.18));
    c.text(glyph, gfx::Font::boldSystem(28), kWhite, 28.5, 39, TextAnchor::Center);
}

} // namespace about

void addAboutPictures(std::vector<Picture>& out)
{
    using namespace about;
    out.push_back(doubledSkinPicture("corvela_logo_icon.png", { 91, 91 }, logo));
    out.push_back(doubledSkinPicture("aboutUSWhite.png", { 283, 161 }, card));
    out.push_back(doubledSkinPicture("contact_title1.png", { 182, 43 }, [](Canvas& c) { cardTitle(c, "扫码下载"); }));
    out.push_back(doubledSkinPicture("contact_title2.png", { 182, 43 }, [](Canvas& c) { cardTitle(c, "联系我们"); }));
    out.push_back(doubledSkinPicture("StarsBackground.png", { 65, 20 }, [](Canvas& c) { stars(c, rgb(0xd3d6da)); }));
    out.push_back(doubledSkinPicture("StarsForeground.png", { 65, 20 }, [](Canvas& c) { stars(c, rgb(0xf2b01e)); }));
    out.push_back(doubledSkinPicture("More_Download_01.png", { 48, 22 }, downloadButton));

    struct Icon {
        const char* sortId;
        const char* glyph;
        gfx::Color colour;
    };
    const Icon icons[] = {
        { "1", "批", rgb(0x2f74c8) }, { "2", "盘", rgb(0x1f9aa8) }, { "3", "会", rgb(0xe58a22) },
        { "10", "旅", rgb(0x7a55c0) }, { "12", "勤", rgb(0x3aa55a) },
    };
    for (const Icon& icon : icons) {
        Picture picture;
        picture.destination = Destination::DevServer;
        picture.name = std::string("software/") + icon.sortId + ".png";
        picture.size = { 57, 57 };
        // Captured by value because the drawing runs after this loop and its array are gone; the
        // copied pointers stay good, as they refer to string literals.
        picture.draw = [icon](Canvas& c) { softwareIcon(c, icon.glyph, icon.colour); };
        out.push_back(picture);
    }
}

} // namespace art
