// The project-team area's pictures (skin folder): the list's create button,
// empty-state picture and row icon; the new-team screen's name strip and
// icon, member chips with their delete mark, and the add and delete buttons
// of the member box; the chat's time tag, bubbles, missing picture and
// failure mark; the bar over a picked picture and the viewer's save
// button; the input bar's background, plus and send buttons and the
// six items of the function panel; the creator's mark on a member row, the
// management screen's header line and its add and disband buttons. All at
// two pixels per point, as "name@2x.png".

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"
#include "tools/art/Glyphs.h"

namespace art {
namespace teams {

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kBlue = rgb(0x3a7bd5);
const gfx::Color kBlueDark = rgb(0x24589f);
const gfx::Color kGreen = rgb(0x3aa55a);
const gfx::Color kRed = rgb(0xd8432f);
const gfx::Color kGreyLine = rgb(0xb4bcc6);
const gfx::Color kGreyInk = rgb(0x8a929c);

// 36 x 36 on the title bar: a group with a small plus.
void createButton(Canvas& c, bool pressed)
{
    const gfx::Color base = pressed ? shade(kBlueDark, 0.8) : kBlueDark;
    c.roundedRect(2, 2, 32, 32, 6, rgb(0x10284d, 0.45));
    c.roundedRect(3, 3, 30, 30, 5, Paint::vertical(3, 33, shade(base, 1.25), base));
    glyphGroup(c, 16, 19, 0.4, kWhite, base);
    c.circle(27, 9, 6, kGreen);
    c.capsule({ 24, 9 }, { 30, 9 }, 1.8, kWhite);
    c.capsule({ 27, 6 }, { 27, 12 }, 1.8, kWhite);
}

// 239 x 127: an empty card with a faded group and a caption.
void emptyTeams(Canvas& c)
{
    c.roundedRect(20, 6, 199, 92, 12, rgb(0xdfe5ec));
    c.roundedRect(22, 8, 195, 88, 10, Paint::vertical(8, 96, rgb(0xfafbfc), rgb(0xeef2f6)));
    glyphGroup(c, 119.5, 52, 1.1, rgb(0xb9c3cf), rgb(0xf3f5f8));
    c.text("还没有项目组", gfx::Font::system(15), kGreyInk, 119.5, 120, TextAnchor::Center);
}

// 45 x 45: the row's team icon.
void teamIcon(Canvas& c)
{
    c.roundedRect(0, 0, 45, 45, 8, Paint::vertical(0, 45, shade(kBlue, 1.2), kBlueDark));
    glyphGroup(c, 22.5, 24, 0.55, kWhite, kBlue);
}

// 320 x 44: the name strip under the title bar.
void nameStrip(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xffffff), rgb(0xeef1f5)));
    c.rect(0, size.height - 1, size.width, 1, kGreyLine);
}

// 26 x 27: a pencil over a tag.
void nameIcon(Canvas& c)
{
    c.roundedRect(2, 4, 22, 20, 4, kBlue);
    c.rect(6, 10, 14, 2, kWhite);
    c.rect(6, 15, 10, 2, kWhite);
}

// 62 x 37 stretched between caps of 21 by 20: a rounded name tag.
void memberChip(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(1, 3, size.width - 2, size.height - 6, 14, rgb(0x2f74c8));
    c.roundedRect(2, 4, size.width - 4, size.height - 8, 13, Paint::vertical(4, size.height - 4, rgb(0x5b9ae6), kBlue));
}

// 25 x 25: the red cross that removes a chip.
void deleteMark(Canvas& c)
{
    c.circle(12.5, 12.5, 9.5, kWhite);
    c.circle(12.5, 12.5, 8.5, kRed);
    c.capsule({ 9, 9 }, { 16, 16 }, 2, kWhite);
    c.capsule({ 16, 9 }, { 9, 16 }, 2, kWhite);
}

// 50 x 40: a dashed square with a plus or a minus.
void boxButton(Canvas& c, bool plus, bool pressed)
{
    const gfx::Color ink = pressed ? shade(kGreyInk, 0.7) : kGreyInk;
    c.roundedRect(8, 3, 34, 34, 6, ink);
    c.roundedRect(9.5, 4.5, 31, 31, 5, pressed ? rgb(0xe3e7ec) : kWhite);
    c.capsule({ 17, 20 }, { 33, 20 }, 2.5, ink);
    if (plus)
        c.capsule({ 25, 12 }, { 25, 28 }, 2.5, ink);
}

// 44 x 24, stretched between caps of 14 or 20 by 24: the dark tag behind a
// chat row's time.
void timeTag(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 2, size.width, size.height - 4, 9, rgb(0x5d6773, 0.55));
}

// 60 x 50, stretched between caps of 40 (or 12 and 22) by 30 (or 28): a
// speech bubble with its tail on the left or the right near the top.
void bubble(Canvas& c, bool own)
{
    const gfx::Size size = c.size();
    const gfx::Color edge = own ? rgb(0x6fae4a) : rgb(0xb9c3cf);
    const gfx::Color top = own ? rgb(0xd9f5c0) : rgb(0xffffff);
    const gfx::Color bottom = own ? rgb(0xbde79a) : rgb(0xf0f3f6);
    const double body = own ? 0 : 7;
    const double w = size.width - 7;
    c.roundedRect(body, 0, w, size.height, 9, edge);
    c.roundedRect(body + 1, 1, w - 2, size.height - 2, 8, Paint::vertical(1, size.height - 1, top, bottom));
    if (own) {
        c.polygon({ { w - 2, 14 }, { size.width, 20 }, { w - 2, 26 } }, edge);
        c.polygon({ { w - 3, 15.5 }, { size.width - 2, 20 }, { w - 3, 24.5 } }, top);
    } else {
        c.polygon({ { 9, 14 }, { 0, 20 }, { 9, 26 } }, edge);
        c.polygon({ { 10, 15.5 }, { 2, 20 }, { 10, 24.5 } }, top);
    }
}

// 80 x 60: a picture that could not be shown, a grey frame with a torn
// landscape.
void missingPicture(Canvas& c)
{
    c.roundedRect(0, 0, 80, 60, 4, rgb(0xc9d0d8));
    c.roundedRect(2, 2, 76, 56, 3, rgb(0xeef1f4));
    c.circle(24, 20, 6, rgb(0xb9c3cf));
    c.polygon({ { 8, 50 }, { 30, 28 }, { 44, 42 }, { 54, 34 }, { 72, 50 } }, rgb(0xb9c3cf));
    c.capsule({ 52, 8 }, { 40, 52 }, 2.5, rgb(0xeef1f4));
}

// 30 x 30: the red mark of a failed transfer, an exclamation in a disc.
void failMark(Canvas& c)
{
    c.circle(15, 15, 12, kWhite);
    c.circle(15, 15, 11, kRed);
    c.capsule({ 15, 8 }, { 15, 17 }, 3, kWhite);
    c.circle(15, 22, 1.8, kWhite);
}

// 30 x 40, stretched between caps of 13/14 by 22: the input bar's dark band.
void inputBand(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xe9edf2), rgb(0xcdd4dc)));
    c.rect(0, 0, size.width, 1, kGreyLine);
}

// 30 x 30: a round plus.
void plusButton(Canvas& c, bool pressed)
{
    const gfx::Color ink = pressed ? kBlueDark : kBlue;
    c.circle(15, 15, 13.5, ink);
    c.circle(15, 15, 12, pressed ? rgb(0xdbe6f5) : kWhite);
    c.capsule({ 9, 15 }, { 21, 15 }, 2.6, ink);
    c.capsule({ 15, 9 }, { 15, 21 }, 2.6, ink);
}

// 50 x 30: the send button's green pill (its title is drawn by the button).
void sendButton(Canvas& c, bool pressed)
{
    const gfx::Color base = pressed ? shade(kGreen, 0.8) : kGreen;
    c.roundedRect(0, 0, 50, 30, 6, shade(base, 0.75));
    c.roundedRect(1, 1, 48, 28, 5, Paint::vertical(1, 29, shade(base, 1.2), base));
}

// 44 x 44: a panel tile; `draw` puts the item's sign in the middle.
void panelTile(Canvas& c, bool pressed, const std::function<void(Canvas&, const gfx::Color&, const gfx::Color&)>& draw)
{
    const gfx::Color tile = pressed ? rgb(0xcfd8e3) : kWhite;
    c.roundedRect(0, 0, 44, 44, 9, rgb(0x3c424a, 0.6));
    c.roundedRect(1, 1, 42, 42, 8, tile);
    draw(c, kBlueDark, tile);
}

void calendarSign(Canvas& c, const gfx::Color& ink, const gfx::Color& back)
{
    c.roundedRect(10, 12, 24, 22, 3, ink);
    c.rect(12, 18, 20, 14, back);
    c.capsule({ 16, 9 }, { 16, 14 }, 2.2, ink);
    c.capsule({ 28, 9 }, { 28, 14 }, 2.2, ink);
    glyphGroup(c, 22, 26, 0.22, ink, back);
}

void mailSign(Canvas& c, const gfx::Color& ink, const gfx::Color& back)
{
    c.roundedRect(9, 13, 26, 18, 2, ink);
    c.rect(10.5, 14.5, 23, 15, back);
    c.capsule({ 11, 15 }, { 22, 24 }, 1.8, ink);
    c.capsule({ 33, 15 }, { 22, 24 }, 1.8, ink);
}

void phoneSign(Canvas& c, const gfx::Color& ink, const gfx::Color& back) { glyphPhone(c, 22, 22, 0.5, ink, back); }

void smsSign(Canvas& c, const gfx::Color& ink, const gfx::Color& back)
{
    glyphBubble(c, 22, 22, 0.5, ink, back);
    c.text("SMS", gfx::Font::boldSystem(7), back, 22, 24, TextAnchor::Center);
}

void pictureSign(Canvas& c, const gfx::Color& ink, const gfx::Color& back)
{
    c.roundedRect(9, 11, 26, 22, 2, ink);
    c.rect(11, 13, 22, 18, back);
    c.circle(17, 18, 2.5, ink);
    c.polygon({ { 12, 30 }, { 20, 22 }, { 25, 27 }, { 28, 24 }, { 32, 30 } }, ink);
}

void cameraSign(Canvas& c, const gfx::Color& ink, const gfx::Color& back)
{
    c.roundedRect(8, 14, 28, 19, 3, ink);
    c.rect(16, 11, 10, 4, ink);
    c.circle(22, 23.5, 6, back);
    c.circle(22, 23.5, 4, ink);
}

// 320 x 44: the dark bar over a picked picture waiting to be sent.
void sendImageBar(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x3c434c, 0.92), rgb(0x1d2228, 0.92)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0x000000, 0.6));
}

// 48 x 26: the viewer's save button, an arrow down into a tray.
void saveButton(Canvas& c, bool pressed)
{
    const gfx::Color base = pressed ? shade(kBlueDark, 0.75) : kBlueDark;
    c.roundedRect(0.5, 0.5, 47, 25, 5, rgb(0x10284d, 0.6));
    c.roundedRect(1.5, 1.5, 45, 23, 4, Paint::vertical(1.5, 24.5, shade(base, 1.3), base));
    c.capsule({ 24, 5 }, { 24, 15 }, 2.2, kWhite);
    c.polygon({ { 19, 12 }, { 29, 12 }, { 24, 18 } }, kWhite);
    c.capsule({ 15, 16 }, { 15, 20 }, 1.8, kWhite);
    c.capsule({ 15, 20 }, { 33, 20 }, 1.8, kWhite);
    c.capsule({ 33, 16 }, { 33, 20 }, 1.8, kWhite);
}

// 20 x 20: the creator's mark in front of a member's name, a gold star on
// a blue disc.
void creatorMark(Canvas& c)
{
    c.circle(10, 10, 9.5, kWhite);
    c.circle(10, 10, 8.5, Paint::vertical(1.5, 18.5, shade(kBlue, 1.2), kBlueDark));
    std::vector<gfx::Point> star;
    for (int i = 0; i < 10; ++i) {
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = i % 2 == 0 ? 6 : 2.6;
        star.push_back({ 10 + r * std::cos(angle), 10.4 + r * std::sin(angle) });
    }
    c.polygon(star, rgb(0xf4c542));
}

// 82 x 2, stretched from a cap of 40 by 1: the grey line under the team's
// name.
void manageLine(Canvas& c)
{
    c.rect(0, 0, 82, 1, kGreyLine);
    c.rect(0, 1, 82, 1, rgb(0xe4e8ed));
}

// 146 x 39: a bar button with a sign and its caption, blue for adding a
// member, red for disbanding the team.
void manageButton(Canvas& c, bool add, bool pressed)
{
    const gfx::Color hue = add ? kBlue : kRed;
    const gfx::Color base = pressed ? shade(hue, 0.75) : hue;
    c.roundedRect(1, 1, 144, 37, 7, shade(base, 0.7));
    c.roundedRect(2, 2, 142, 35, 6, Paint::vertical(2, 37, shade(base, 1.25), base));
    if (add) {
        c.circle(26, 19.5, 9, kWhite);
        c.capsule({ 21.5, 19.5 }, { 30.5, 19.5 }, 2.2, base);
        c.capsule({ 26, 15 }, { 26, 24 }, 2.2, base);
    } else {
        glyphGroup(c, 26, 21, 0.3, kWhite, base);
        c.capsule({ 18, 12 }, { 34, 28 }, 2, kWhite);
    }
    c.text(add ? "添加成员" : "解散项目组", gfx::Font::boldSystem(15), kWhite, 86, 25, TextAnchor::Center);
}

} // namespace teams

void addTeamPictures(std::vector<Picture>& out)
{
    using namespace teams;
    out.push_back(doubledSkinPicture("project_team.png", { 36, 36 }, [](Canvas& c) { createButton(c, false); }));
    out.push_back(doubledSkinPicture("project_team_down.png", { 36, 36 }, [](Canvas& c) { createButton(c, true); }));
    out.push_back(doubledSkinPicture("project_no.png", { 239, 127 }, emptyTeams));
    out.push_back(doubledSkinPicture("project_team_icon.png", { 45, 45 }, teamIcon));
    out.push_back(doubledSkinPicture("team_time_bg.png", { 44, 24 }, timeTag));
    out.push_back(doubledSkinPicture("left_bubble.png", { 60, 50 }, [](Canvas& c) { bubble(c, false); }));
    out.push_back(doubledSkinPicture("right_bubble.png", { 60, 50 }, [](Canvas& c) { bubble(c, true); }));
    out.push_back(doubledSkinPicture("team_fail_image.png", { 80, 60 }, missingPicture));
    out.push_back(doubledSkinPicture("team_image_send_fail.png", { 30, 30 }, failMark));
    out.push_back(doubledSkinPicture("team_send_image_bg.png", { 320, 44 }, sendImageBar));
    out.push_back(doubledSkinPicture("team_larger_image_normal.png", { 48, 26 }, [](Canvas& c) { saveButton(c, false); }));
    out.push_back(doubledSkinPicture("team_larger_image_selected.png", { 48, 26 }, [](Canvas& c) { saveButton(c, true); }));
    out.push_back(doubledSkinPicture("todo_date.png", { 320, 44 }, nameStrip));
    out.push_back(doubledSkinPicture("project_name.png", { 26, 27 }, nameIcon));
    out.push_back(doubledSkinPicture("remind_personnel_button.png", { 62, 40 }, memberChip));
    out.push_back(doubledSkinPicture("remind_delete.png", { 25, 25 }, deleteMark));
    for (const bool pressed : { false, true }) {
        const std::string down = pressed ? "_down" : "";
        out.push_back(doubledSkinPicture("project_member_add_button" + down + ".png", { 50, 40 },
            [pressed](Canvas& c) { boxButton(c, true, pressed); }));
        out.push_back(doubledSkinPicture("project_member_delete_button" + down + ".png", { 50, 40 },
            [pressed](Canvas& c) { boxButton(c, false, pressed); }));
    }

    out.push_back(doubledSkinPicture("guanliyuan_icon.png", { 20, 20 }, creatorMark));
    out.push_back(doubledSkinPicture("project_manage_line.png", { 82, 2 }, manageLine));
    for (const bool pressed : { false, true }) {
        const std::string down = pressed ? "_down" : "";
        out.push_back(doubledSkinPicture("project_mL_button" + down + ".png", { 146, 39 },
            [pressed](Canvas& c) { manageButton(c, true, pressed); }));
        out.push_back(doubledSkinPicture("project_mR_button" + down + ".png", { 146, 39 },
            [pressed](Canvas& c) { manageButton(c, false, pressed); }));
    }

    out.push_back(doubledSkinPicture("team_input_back_ground.png", { 30, 40 }, inputBand));
    using Sign = void (*)(Canvas&, const gfx::Color&, const gfx::Color&);
    const std::pair<const char*, Sign> items[] = {
        { "team_meeting_invitation", calendarSign }, { "team_bulk_mail", mailSign },
        { "team_mobile_sms", phoneSign }, { "team_enterprise_sms", smsSign },
        { "team_send_image", pictureSign }, { "team_camera", cameraSign },
    };
    for (const bool pressed : { false, true }) {
        const std::string state = pressed ? "_selected.png" : "_normal.png";
        out.push_back(doubledSkinPicture("team_add_button" + state, { 30, 30 },
            [pressed](Canvas& c) { plusButton(c, pressed); }));
        out.push_back(doubledSkinPicture("team_send_button" + state, { 50, 30 },
            [pressed](Canvas& c) { sendButton(c, pressed); }));
        for (const auto& [name, sign] : items)
            out.push_back(doubledSkinPicture(std::string(name) + state, { 44, 44 },
                [pressed, sign = sign](Canvas& c) { panelTile(c, pressed, sign); }));
    }
}

} // namespace art
