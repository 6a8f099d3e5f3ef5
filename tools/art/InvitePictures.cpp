// The invitation area's pictures (skin folder): the contact list's search
// bar and section header, the check marks, the product user's mark, the two
// notice-method buttons (in-app notice, SMS) and the hint banner behind the
// list. All at two pixels per point, as "name@2x.png".

#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace invite {

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kBlue = rgb(0x2f74c8);
const gfx::Color kBlueDark = rgb(0x1d4f94);
const gfx::Color kGreen = rgb(0x3aa55a);
const gfx::Color kOrange = rgb(0xe58a22);
const gfx::Color kGreyLine = rgb(0xb4bcc6);
const gfx::Color kGreyInk = rgb(0x8a929c);

Picture invitePicture(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture picture;
    picture.name = "skin2/" + name;
    picture.size = size;
    picture.scale = 2;
    picture.naming = Naming::Suffixed;
    picture.draw = std::move(draw);
    return picture;
}

void searchBar(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xe9edf2), rgb(0xcfd6de)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xa7b0bb));
}

// The field's rounded white plate; stretched past its 30-point left cap.
void searchField(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, size.height / 2, kGreyLine);
    c.roundedRect(1, 1, size.width - 2, size.height - 2, size.height / 2 - 1,
        Paint::vertical(1, size.height - 1, rgb(0xf3f5f7), kWhite));
}

void magnifier(Canvas& c)
{
    c.ring(7.5, 7.5, 5.2, 1.8, kGreyInk);
    c.capsule({ 11.4, 11.4 }, { 16, 16 }, 2.4, kGreyInk);
}

void clearCross(Canvas& c)
{
    c.circle(9, 9, 8, rgb(0xa3abb5));
    c.capsule({ 6, 6 }, { 12, 12 }, 1.8, kWhite);
    c.capsule({ 12, 6 }, { 6, 12 }, 1.8, kWhite);
}

void cancelButton(Canvas& c, bool pressed)
{
    const gfx::Color top = pressed ? rgb(0xc9d0d8) : rgb(0xfafbfc);
    const gfx::Color bottom = pressed ? rgb(0xaeb7c1) : rgb(0xdfe4ea);
    c.roundedRect(4, 7, 55, 30, 6, rgb(0x98a2ae));
    c.roundedRect(5, 8, 53, 28, 5, Paint::vertical(8, 36, top, bottom));
}

void sectionHeader(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x7a9cc8), rgb(0x4f78ad)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0x3d6293));
}

void check(Canvas& c, bool chosen)
{
    const double cx = 15, cy = 22;
    if (chosen) {
        c.circle(cx, cy, 10, kGreen);
        c.stroke({ { cx - 5, cy }, { cx - 1.5, cy + 4 }, { cx + 5.5, cy - 4 } }, 2.4, kWhite);
    } else {
        c.ring(cx, cy, 9.2, 1.6, kGreyLine);
    }
}

// A small blue badge with a person: the product user's mark.
void userMark(Canvas& c)
{
    c.circle(11, 11, 10, Paint::vertical(1, 21, rgb(0x5a9be6), kBlueDark));
    c.circle(11, 8, 3.4, kWhite);
    c.chord(11, 17, 6, 5, 3.14159, 6.28318, kWhite);
}

// A speech bubble: the notice goes through the application.
void inAppNotice(Canvas& c)
{
    c.roundedRect(9, 11, 26, 18, 6, Paint::vertical(11, 29, rgb(0x5a9be6), kBlue));
    c.polygon({ { 14, 28 }, { 13, 34 }, { 20, 28 } }, kBlue);
    for (double x : { 16.0, 22.0, 28.0 })
        c.circle(x, 20, 1.8, kWhite);
}

// An envelope: the notice goes by SMS.
void smsNotice(Canvas& c)
{
    c.roundedRect(9, 13, 26, 18, 2.5, Paint::vertical(13, 31, rgb(0xf3a54a), kOrange));
    c.stroke({ { 10.5, 14.5 }, { 22, 23.5 }, { 33.5, 14.5 } }, 1.8, kWhite);
}

void hintBanner(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x4b5b70), rgb(0x2f3b4b)));
}

} // namespace invite

void addInvitePictures(std::vector<Picture>& out)
{
    using namespace invite;
    out.push_back(invitePicture("Invitation_Contact_search_bg.png", { 320, 44 }, searchBar));
    out.push_back(invitePicture("Invitation_Contact_search1.png", { 64, 33 }, searchField));
    out.push_back(invitePicture("Invitation_Contact_search_icon.png", { 18, 18 }, magnifier));
    out.push_back(invitePicture("Invitation_Contact_search_delete.png", { 18, 18 }, clearCross));
    out.push_back(invitePicture("Invitation_Contact_Edit.png", { 63, 44 }, [](Canvas& c) { cancelButton(c, false); }));
    out.push_back(invitePicture("Invitation_Contact_Edit_press.png", { 63, 44 }, [](Canvas& c) { cancelButton(c, true); }));
    out.push_back(invitePicture("Invitation_Contact_listtitle_bg.png", { 320, 25 }, sectionHeader));
    out.push_back(invitePicture("Contact_select.png", { 30, 44 }, [](Canvas& c) { check(c, true); }));
    out.push_back(invitePicture("Contact_select_no.png", { 30, 44 }, [](Canvas& c) { check(c, false); }));
    out.push_back(invitePicture("assistant_icon_little.png", { 22, 22 }, userMark));
    out.push_back(invitePicture("assistant_icon.png", { 44, 44 }, inAppNotice));
    out.push_back(invitePicture("Email.png", { 44, 44 }, smsNotice));
    out.push_back(invitePicture("wenzhi.png", { 320, 54 }, hintBanner));
}

} // namespace art
