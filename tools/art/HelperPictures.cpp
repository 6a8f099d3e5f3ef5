// The little helpers' pictures: each helper's one icon (in the list's rows,
// its header and its install page), the installed tick, the settings rows' arrow (their panel
// is the assistant list's card), and the action buttons' plate and icons.

#include "tools/art/Catalogue.h"

namespace art {
namespace helpers {

const gfx::Color kWhite = rgb(0xffffff);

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

// A tile of the helper's colour, for the header and the install page.
void tile(Canvas& c, const gfx::Color& colour)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, size.width * 0.16,
                  Paint::vertical(0, size.height, shade(colour, 1.25), colour));
}

// A calendar sheet with rings and a grid of days, one marked.
void schedule(Canvas& c)
{
    const double w = c.size().width;
    const double h = c.size().height;
    tile(c, rgb(0xe58a22));
    c.roundedRect(w * 0.2, h * 0.24, w * 0.6, h * 0.56, w * 0.05, rgb(0xffffff));
    c.rect(w * 0.2, h * 0.24, w * 0.6, h * 0.12, rgb(0xd9452b));
    for (double x : { 0.34, 0.66 })
        c.roundedRect(w * x - w * 0.025, h * 0.18, w * 0.05, h * 0.12, w * 0.02, rgb(0x5a5f66));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            c.rect(w * (0.26 + col * 0.13), h * (0.42 + row * 0.12), w * 0.08, h * 0.07,
                   row == 1 && col == 2 ? rgb(0xd9452b) : rgb(0xc9ced6));
}

// An address book with a person on its cover.
void notice(Canvas& c)
{
    const double w = c.size().width;
    const double h = c.size().height;
    tile(c, rgb(0x3aa55a));
    c.roundedRect(w * 0.26, h * 0.18, w * 0.5, h * 0.64, w * 0.05, rgb(0xffffff));
    c.rect(w * 0.26, h * 0.18, w * 0.08, h * 0.64, rgb(0xd4e9d9));
    c.circle(w * 0.53, h * 0.4, w * 0.09, rgb(0x3aa55a));
    c.roundedRect(w * 0.4, h * 0.53, w * 0.26, h * 0.16, w * 0.08, rgb(0x3aa55a));
    for (double y : { 0.28, 0.5, 0.72 })
        c.rect(w * 0.74, h * y, w * 0.06, h * 0.06, rgb(0xf2c14e));
}

// The light plate of a helper's action button.
void plate(Canvas& c)
{
    const double w = c.size().width;
    const double h = c.size().height;
    c.roundedRect(0.5, 0.5, w - 1, h - 1, 8, rgb(0xb9c2cc));
    c.roundedRect(1.5, 1.5, w - 3, h - 3, 7, Paint::vertical(0, h, rgb(0xffffff), rgb(0xe6ebf0)));
}

// A cloud with an arrow going up into it or coming down from it.
void cloudArrow(Canvas& c, bool up)
{
    const double w = c.size().width;
    const double h = c.size().height;
    const gfx::Color cloud = rgb(0x4a90d9);
    c.circle(w * 0.34, h * 0.42, w * 0.17, cloud);
    c.circle(w * 0.56, h * 0.34, w * 0.21, cloud);
    c.circle(w * 0.74, h * 0.46, w * 0.14, cloud);
    c.roundedRect(w * 0.18, h * 0.42, w * 0.68, h * 0.18, h * 0.09, cloud);
    const gfx::Color arrowColour = rgb(0xffffff);
    const double x = w * 0.52;
    c.stroke({ { x, h * 0.36 }, { x, h * 0.88 } }, w * 0.08, arrowColour);
    c.stroke({ { x, h * 0.36 }, { x, h * 0.88 } }, w * 0.04, rgb(0x2f6fb5));
    if (up)
        c.stroke({ { x - w * 0.14, h * 0.5 }, { x, h * 0.36 }, { x + w * 0.14, h * 0.5 } }, w * 0.05, rgb(0x2f6fb5));
    else
        c.stroke({ { x - w * 0.14, h * 0.74 }, { x, h * 0.88 }, { x + w * 0.14, h * 0.74 } }, w * 0.05, rgb(0x2f6fb5));
}

} // namespace helpers

void addHelperPictures(std::vector<Picture>& out)
{
    using namespace helpers;
    // The list's row icons are each helper's own picture, in small.
    out.push_back(doubledSkinPicture("helper_weather_icon.png", { 32, 29 }, weather));
    out.push_back(doubledSkinPicture("helper_events_icon.png", { 32, 29 }, schedule));
    out.push_back(doubledSkinPicture("helper_contacts_icon.png", { 32, 29 }, notice));
    out.push_back(doubledSkinPicture("Corvela_assistant_Weather.png", { 125, 116 }, weather));
    out.push_back(doubledSkinPicture("Corvela_assistant_select_01.png", { 16, 16 }, tick));
    out.push_back(doubledSkinPicture("remind_Already_arrow.png", { 9, 14 }, arrow));
    out.push_back(doubledSkinPicture("Corvela_assistant_Schedule_01.png", { 50, 50 }, schedule));
    out.push_back(doubledSkinPicture("Corvela_assistant_Schedule.png", { 125, 116 }, schedule));
    out.push_back(doubledSkinPicture("Corvela_assistant_Notice_01.png", { 50, 50 }, notice));
    out.push_back(doubledSkinPicture("Corvela_assistant_Notice.png", { 125, 116 }, notice));
    out.push_back(doubledSkinPicture("Corvela_assistant_download_01.png", { 293, 51 }, plate));
    out.push_back(doubledSkinPicture("Corvela_assistant_Upload.png", { 40, 41 }, [](Canvas& c) { cloudArrow(c, true); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Download.png", { 40, 41 }, [](Canvas& c) { cloudArrow(c, false); }));
}

} // namespace art
