// The contacts backup screen's pictures (skin folder): the helper's icon,
// the two work buttons' plate and icons, the installed mark, the wide
// button and the install prompt's picture. All at two pixels per point, as
// "name@2x.png".

#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"
#include "tools/art/Glyphs.h"

namespace art {
namespace backup {

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kBlue = rgb(0x2f74c8);
const gfx::Color kGreen = rgb(0x3d9408);
const gfx::Color kOrange = rgb(0xe58a22);
const gfx::Color kGreyLine = rgb(0xb4bcc6);

// A rounded plate with a cloud over the phone's address book.
void helperIcon(Canvas& c)
{
    const gfx::Size size = c.size();
    const Paint plate = Paint::vertical(0, size.height, rgb(0x5a9be6), rgb(0x1d4f94));
    c.roundedRect(0, 0, size.width, size.height, size.width * 0.22, plate);
    glyphPerson(c, size.width / 2, size.height / 2, size.width / 60 * 0.7, kWhite, plate);
}

// The light plate behind a work button's icon, title and detail.
void workPlate(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 8, kGreyLine);
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 7,
        pressed ? Paint::vertical(1, size.height - 1, rgb(0xd5dce4), rgb(0xc3ccd6))
                : Paint::vertical(1, size.height - 1, rgb(0xffffff), rgb(0xe9edf2)));
}

// A cloud with an arrow: up for the backup, down for the restore.
void cloudArrow(Canvas& c, const gfx::Color& colour, bool up)
{
    const gfx::Size size = c.size();
    const double u = size.width / 36;
    c.circle(13 * u, 17 * u, 7 * u, colour);
    c.circle(21 * u, 13 * u, 9 * u, colour);
    c.circle(27 * u, 19 * u, 6 * u, colour);
    c.roundedRect(7 * u, 17 * u, 24 * u, 8 * u, 4 * u, colour);
    const double x = 18 * u;
    const double top = 15 * u, bottom = 31 * u;
    c.capsule({ x, top }, { x, bottom }, 3 * u, kWhite);
    if (up)
        c.stroke({ { x - 5 * u, top + 5 * u }, { x, top }, { x + 5 * u, top + 5 * u } }, 3 * u, kWhite);
    else
        c.stroke({ { x - 5 * u, bottom - 5 * u }, { x, bottom }, { x + 5 * u, bottom - 5 * u } }, 3 * u, kWhite);
}

void installedMark(Canvas& c)
{
    const gfx::Size size = c.size();
    const double r = size.width / 2;
    c.circle(r, r, r - 0.5, kGreen);
    c.stroke({ { r * 0.5, r }, { r * 0.85, r * 1.35 }, { r * 1.5, r * 0.65 } }, r * 0.28, kWhite);
}

void wideButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 7, rgb(0x1d4f94));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 6,
        pressed ? Paint::vertical(1, size.height - 1, rgb(0x2b5fa6), rgb(0x1d4277))
                : Paint::vertical(1, size.height - 1, rgb(0x5a9be6), kBlue));
}

// What the helper does, in a line under the two icons.
void promptText(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 8, rgb(0xffffff, 0.85));
    c.text("通讯录一键备份到云端，换机随时恢复", gfx::Font::system(14), rgb(0x39424d), size.width / 2, 28,
        TextAnchor::Center);
    c.text("安装后可在“更多”中使用", gfx::Font::system(12), rgb(0x8a929c), size.width / 2, 52, TextAnchor::Center);
}

} // namespace backup

void addBackupPictures(std::vector<Picture>& out)
{
    using namespace backup;
    out.push_back(doubledSkinPicture("more_backup.png", { 36, 36 }, helperIcon));
    out.push_back(doubledSkinPicture("more_backup_button.png", { 296, 60 }, [](Canvas& c) { workPlate(c, false); }));
    out.push_back(doubledSkinPicture("more_backup_button_down.png", { 296, 60 }, [](Canvas& c) { workPlate(c, true); }));
    out.push_back(doubledSkinPicture("more_backup_icon.png", { 36, 36 }, [](Canvas& c) { cloudArrow(c, kBlue, true); }));
    out.push_back(doubledSkinPicture("more_recovery_icon.png", { 36, 36 }, [](Canvas& c) { cloudArrow(c, kOrange, false); }));
    out.push_back(doubledSkinPicture("more_installed_icon.png", { 16, 16 }, installedMark));
    out.push_back(doubledSkinPicture("big_button.png", { 296, 45 }, [](Canvas& c) { wideButton(c, false); }));
    out.push_back(doubledSkinPicture("big_button_down.png", { 296, 45 }, [](Canvas& c) { wideButton(c, true); }));
    out.push_back(doubledSkinPicture("text.png", { 300, 70 }, promptText));
}

} // namespace art
