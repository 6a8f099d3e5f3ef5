// The little helpers' pictures: the list's row icons, the weather helper's
// large icon, the installed tick and the settings rows' arrow (their panel is
// the assistant list's card).

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace helpers {

const gfx::Color kWhite = rgb(0xffffff);

// A rounded tile with one character, for the list's rows.
void rowIcon(Canvas& c, const char* glyph, const gfx::Color& colour)
{
    const gfx::Size size = c.size();
    c.roundedRect(1, 0, size.width - 2, size.height, 6, Paint::vertical(0, size.height, shade(colour, 1.2), colour));
    c.text(glyph, gfx::Font::boldSystem(15), kWhite, size.width / 2, size.height / 2 + 5.5, TextAnchor::Center);
}

// A sun half behind a cloud on a sky tile.
void weather(Canvas& c)
{
    const gfx::Size size = c.size();
    const double w = size.width;
    const double h = size.height;
    c.roundedRect(0, 0, w, h, w * 0.16, Paint::vertical(0, h, rgb(0x6ec3f2), rgb(0x2f86d0)));
    c.circle(w * 0.62, h * 0.36, w * 0.2, rgb(0xffd24a));
    c.ring(w * 0.62, h * 0.36, w * 0.24, w * 0.025, rgb(0xffe58a, 0.8));
    const gfx::Color cloud = rgb(0xffffff, 0.96);
    c.circle(w * 0.36, h * 0.62, w * 0.15, cloud);
    c.circle(w * 0.52, h * 0.56, w * 0.18, cloud);
    c.circle(w * 0.68, h * 0.64, w * 0.13, cloud);
    c.roundedRect(w * 0.22, h * 0.62, w * 0.58, h * 0.16, h * 0.08, cloud);
}

void tick(Canvas& c)
{
    c.circle(8, 8, 7.5, rgb(0x3aa55a));
    c.stroke({ { 4.5, 8.2 }, { 7, 10.8 }, { 11.6, 5.4 } }, 1.8, kWhite);
}

void arrow(Canvas& c)
{
    c.stroke({ { 2, 2 }, { 7, 7 }, { 2, 12 } }, 2, rgb(0x9aa2ad));
}

} // namespace helpers

void addHelperPictures(std::vector<Picture>& out)
{
    using namespace helpers;
    struct Icon {
        const char* name;
        const char* glyph;
        gfx::Color colour;
    };
    const Icon icons[] = {
        { "helper_weather_icon.png", "天", rgb(0x2f86d0) },
        { "helper_events_icon.png", "事", rgb(0xe58a22) },
        { "helper_contacts_icon.png", "通", rgb(0x3aa55a) },
    };
    for (const Icon& icon : icons)
        out.push_back(doubledSkinPicture(icon.name, { 32, 29 }, [icon](Canvas& c) { rowIcon(c, icon.glyph, icon.colour); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Weather.png", { 125, 116 }, weather));
    out.push_back(doubledSkinPicture("Corvela_assistant_select_01.png", { 16, 16 }, tick));
    out.push_back(doubledSkinPicture("remind_Already_arrow.png", { 9, 14 }, arrow));
}

} // namespace art
