// The More module's pictures: the menu's row icons, arrow and logout plate,
// the theme chooser's thumbnails, strip and mark with the four theme
// backgrounds ("skin1/", one pixel per point, read by path), and the
// feedback screen's radio marks.

#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace more {

const gfx::Color kWhite = rgb(0xffffff);

// A rounded tile in `colour` with one character on it.
void rowIcon(Canvas& c, const std::string& glyph, const gfx::Color& colour)
{
    c.roundedRect(0, 0, 30, 30, 7, Paint::vertical(0, 30, shade(colour, 1.2), colour));
    c.text(glyph, gfx::Font::boldSystem(16), kWhite, 15, 21, TextAnchor::Center);
}

void arrow(Canvas& c)
{
    c.stroke({ { 5, 3 }, { 10.5, 7.5 }, { 5, 12 } }, 2, rgb(0x9aa2ad));
}

void logoutPlate(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 8, Paint::vertical(0, size.height, rgb(0xe0544f), rgb(0xb8302c)));
}

// A theme's background: a gradient with soft circles.
void background(Canvas& c, const gfx::Color& top, const gfx::Color& bottom)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, top, bottom));
    c.circle(size.width * 0.2, size.height * 0.25, size.width * 0.18, rgb(0xffffff, 0.12));
    c.circle(size.width * 0.8, size.height * 0.6, size.width * 0.25, rgb(0xffffff, 0.08));
    c.circle(size.width * 0.4, size.height * 0.85, size.width * 0.12, rgb(0xffffff, 0.1));
}

// A thumbnail: the background in small inside a white frame, and below it
// the band the chooser's caption label lies on (95 x 20 at y 100, white
// 17-point text), as wide as that label.
void thumbnail(Canvas& c, const gfx::Color& top, const gfx::Color& bottom)
{
    c.roundedRect(0, 0, 95, 120, 6, rgb(0xffffff, 0.9));
    c.roundedRect(4, 4, 87, 92, 4, Paint::vertical(4, 96, top, bottom));
    c.circle(28, 33, 14, rgb(0xffffff, 0.15));
    c.circle(68, 66, 20, rgb(0xffffff, 0.1));
    // Square where it meets the frame, rounded with the tile below.
    c.rect(0, 100, 95, 10, shade(bottom, 0.75));
    c.roundedRect(0, 100, 95, 20, 6, shade(bottom, 0.75));
}

void strip(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xffffff, 0.25), rgb(0xffffff, 0.05)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xffffff, 0.4));
}

void selectedMark(Canvas& c)
{
    c.circle(15, 15, 13, rgb(0x2fa84f));
    c.ring(15, 15, 13, 2, kWhite);
    c.stroke({ { 9, 15.5 }, { 13.5, 20 }, { 21, 10.5 } }, 3, kWhite);
}

void radio(Canvas& c, bool on)
{
    c.circle(12.5, 12.5, 10.5, kWhite);
    c.ring(12.5, 12.5, 10.5, 1.5, on ? rgb(0x2f74c8) : rgb(0xa3aab3));
    if (on)
        c.circle(12.5, 12.5, 5.5, rgb(0x2f74c8));
}

// The personal information form's photo plate: a soft band behind the row.
void photoPlate(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xf7f9fc), rgb(0xe3e9f1)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xc9d2dd));
}

// The portrait shown until a photo is picked: a head and shoulders.
void defaultPortrait(Canvas& c)
{
    c.roundedRect(0, 0, 70, 70, 10, Paint::vertical(0, 70, rgb(0xb9c7d8), rgb(0x8ea2ba)));
    c.circle(35, 27, 13, kWhite);
    c.roundedRect(13, 44, 44, 40, 20, kWhite);
}

// A sex box: a rounded square, ticked in the sex's colour.
void sexBox(Canvas& c, const gfx::Color& colour, bool ticked)
{
    c.roundedRect(1, 1, 16, 16, 3, kWhite);
    c.stroke({ { 1, 1 }, { 17, 1 }, { 17, 17 }, { 1, 17 }, { 1, 1 } }, 1.5, ticked ? colour : rgb(0xa3aab3));
    if (ticked)
        c.stroke({ { 4.5, 9.5 }, { 7.5, 12.5 }, { 13.5, 5.5 } }, 2.2, colour);
}

} // namespace more

void addMorePictures(std::vector<Picture>& out)
{
    using namespace more;
    struct Icon {
        const char* name;
        const char* glyph;
        gfx::Color colour;
    };
    const Icon icons[] = {
        { "more_theme_icon.png", "主", rgb(0xe58a22) },    { "more_number_icon.png", "号", rgb(0x2f74c8) },
        { "more_password_icon.png", "密", rgb(0x6b7784) }, { "more_profile_icon.png", "资", rgb(0x3aa55a) },
        { "more_plugin_icon.png", "助", rgb(0x7a55c0) },   { "more_resource_icon.png", "源", rgb(0x1f9aa8) },
        { "more_backup_row_icon.png", "备", rgb(0xd9485a) }, { "more_software_icon.png", "荐", rgb(0xc9a227) },
        { "more_update_icon.png", "新", rgb(0x2a8f7a) },
    };
    for (const Icon& icon : icons)
        out.push_back(doubledSkinPicture(icon.name, { 30, 30 }, [icon](Canvas& c) { rowIcon(c, icon.glyph, icon.colour); }));
    out.push_back(doubledSkinPicture("more_arrow.png", { 15, 15 }, arrow));
    out.push_back(doubledSkinPicture("more_logout_plate.png", { 300, 44 }, logoutPlate));

    struct Theme {
        gfx::Color top;
        gfx::Color bottom;
    };
    const Theme themes[] = {
        { rgb(0x5fa8e0), rgb(0x1d5c9c) },
        { rgb(0x8fc8f0), rgb(0x3d7fc0) },
        { rgb(0x8ccf7a), rgb(0x3b8a3a) },
        { rgb(0xf3c37a), rgb(0xd0683a) },
    };
    for (int i = 0; i < 4; ++i) {
        const Theme t = themes[i];
        const std::string n = std::to_string(i + 1);
        out.push_back(doubledSkinPicture("more_theme_thumb" + n + ".png", { 100, 120 },
                                         [t](Canvas& c) { thumbnail(c, t.top, t.bottom); }));
        Picture bg;
        bg.name = "skin1/theme_bg" + n + ".png";
        bg.size = { 320, 480 };
        bg.draw = [t](Canvas& c) { background(c, t.top, t.bottom); };
        out.push_back(bg);
    }
    out.push_back(doubledSkinPicture("theme_backgroud.png", { 320, 144 }, strip));
    out.push_back(doubledSkinPicture("More_bg_Select.png", { 30, 30 }, selectedMark));
    out.push_back(doubledSkinPicture("radio_icon.png", { 25, 25 }, [](Canvas& c) { radio(c, false); }));
    out.push_back(doubledSkinPicture("radio_icon_down.png", { 25, 25 }, [](Canvas& c) { radio(c, true); }));

    out.push_back(doubledSkinPicture("Corvela_assistant_head_bg1.png", { 312, 94 }, photoPlate));
    out.push_back(doubledSkinPicture("Corvela_assistant_head1.png", { 70, 70 }, defaultPortrait));
    for (bool ticked : { false, true }) {
        const std::string tick = ticked ? "_checked" : "";
        out.push_back(doubledSkinPicture("userinfo_gender_male_checkbox" + tick + ".png", { 18, 18 },
                                         [ticked](Canvas& c) { sexBox(c, rgb(0x2f74c8), ticked); }));
        out.push_back(doubledSkinPicture("userinfo_gender_female_checkbox" + tick + ".png", { 18, 18 },
                                         [ticked](Canvas& c) { sexBox(c, rgb(0xd9485a), ticked); }));
    }
}

} // namespace art
