// The invitation area's pictures (skin folder): the contact list's search
// bar and section header, the check marks, the product user's mark, the two
// notice-method buttons (in-app notice, SMS) and the hint banner behind the
// list; the picker's segment buttons, add button, upload panel and assistant
// hint; the group rows; the group screens' name row and field. All at two pixels per point, as "name@2x.png".

#include <string>
#include <tuple>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace invite {

// Draws the pictures in code, one function on a Canvas for each look, and lists them for the
// caller. addInvitePictures pairs a file name and a size with a drawing function; where one
// function serves two states, a small lambda fixes its flags. The functions keep no state and
// share only the colours below. Some take their measures from the canvas, while others use fixed
// coordinates that fit just the size given in the list, so those two places must change together.
// Within a function later shapes cover earlier ones, so the order of calls matters.
const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kBlue = rgb(0x2f74c8);
const gfx::Color kBlueDark = rgb(0x1d4f94);
const gfx::Color kGreen = rgb(0x3aa55a);
const gfx::Color kOrange = rgb(0xe58a22);
const gfx::Color kGreyLine = rgb(0xb4bcc6);
const gfx::Color kGreyInk = rgb(0x8a929c);

void searchBar(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xe9edf2), rgb(0xcfd6de)));
    // The dark rule takes the last point of the height, y 43 to 44 on the 44-point bar, and must
    // follow the fill that would cover it.
    c.rect(0, size.height - 1, size.width, 1, rgb(0xa7b0bb));
}

// The field's rounded white plate; stretched past its 30-point left cap.
void searchField(Canvas& c)
{
    const gfx::Size size = c.size();
    // A radius of half the height makes the ends full half circles, 16.5 on a 33-point field.
    c.roundedRect(0, 0, size.width, size.height, size.height / 2, kGreyLine);
    // Inset by one point with a radius one smaller, so the grey below shows as an even outline
    // around the curves too.
    c.roundedRect(1, 1, size.width - 2, size.height - 2, size.height / 2 - 1,
        Paint::vertical(1, size.height - 1, rgb(0xf3f5f7), kWhite));
}

// The group-name row of the group screens: a cooler tone than the search
// bar below it, so the two rows read apart.
void groupNameBar(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xdde5ef), rgb(0xbfcbd9)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0x97a5b6));
}

// The editable group-name plate, drawn at the field's own size.
void groupNameField(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 6, rgb(0x8f9fb3));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 5, Paint::vertical(1, size.height - 1, rgb(0xf7f9fb), kWhite));
}

void magnifier(Canvas& c)
{
    c.ring(7.5, 7.5, 5.2, 1.8, kGreyInk);
    // The handle starts 3.9 points from the ring's centre on both axes, about 5.5 along the
    // diagonal against a radius of 5.2, so it joins the ring and leaves the lens open.
    c.capsule({ 11.4, 11.4 }, { 16, 16 }, 2.4, kGreyInk);
}

void clearCross(Canvas& c)
{
    // The disc leaves one point free on all sides of the 18-point canvas, and the two strokes
    // cross at its centre, (9, 9).
    c.circle(9, 9, 8, rgb(0xa3abb5));
    c.capsule({ 6, 6 }, { 12, 12 }, 1.8, kWhite);
    c.capsule({ 12, 6 }, { 6, 12 }, 1.8, kWhite);
}

// The plate is fixed at 55 by 30 inside a 63 by 44 canvas: 4 points stay clear at the left and
// right, 7 above and below. Only the gradient depends on the state, so the button doesn't move
// when pressed.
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
    // The centre of the 30 by 44 canvas, shared by both states so that the mark stays in place
    // when a row is chosen.
    const double cx = 15, cy = 22;
    if (chosen) {
        c.circle(cx, cy, 10, kGreen);
        c.stroke({ { cx - 5, cy }, { cx - 1.5, cy + 4 }, { cx + 5.5, cy - 4 } }, 2.4, kWhite);
    } else {
        // 9.2 plus half of the 1.6 width makes 10, the radius of the chosen disc.
        c.ring(cx, cy, 9.2, 1.6, kGreyLine);
    }
}

// A small blue badge with a person: the product user's mark.
void userMark(Canvas& c)
{
    // The gradient runs over the disc's own height, from 11 - 10 = 1 to 11 + 10 = 21.
    c.circle(11, 11, 10, Paint::vertical(1, 21, rgb(0x5a9be6), kBlueDark));
    c.circle(11, 8, 3.4, kWhite);
    // The shoulders: the angles run from pi to two pi, which with y growing downward is the upper
    // half of the ellipse. It rises from a flat edge at y 17 to y 12, just clear of the head,
    // which ends at 11.4.
    c.chord(11, 17, 6, 5, 3.14159, 6.28318, kWhite);
}

// A speech bubble: the notice goes through the application.
void inAppNotice(Canvas& c)
{
    c.roundedRect(9, 11, 26, 18, 6, Paint::vertical(11, 29, rgb(0x5a9be6), kBlue));
    // The tail starts at y 28, one point inside the body that ends at 29, so no gap shows. Its
    // plain blue is the colour the body's gradient ends on.
    c.polygon({ { 14, 28 }, { 13, 34 }, { 20, 28 } }, kBlue);
    for (double x : { 16.0, 22.0, 28.0 })
        c.circle(x, 20, 1.8, kWhite);
}

// An envelope: the notice goes by SMS.
void smsNotice(Canvas& c)
{
    c.roundedRect(9, 13, 26, 18, 2.5, Paint::vertical(13, 31, rgb(0xf3a54a), kOrange));
    // The flap's fold starts and ends 1.5 points inside the plate's sides (9 and 35) and dips to
    // the middle at x 22.
    c.stroke({ { 10.5, 14.5 }, { 22, 23.5 }, { 33.5, 14.5 } }, 1.8, kWhite);
}

void hintBanner(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x4b5b70), rgb(0x2f3b4b)));
}

// The picker's two segment halves: blue when not chosen, light when chosen.
void segmentHalf(Canvas& c, bool left, bool chosen)
{
    const gfx::Size size = c.size();
    // One paint for both the rounded plate and the square patch below. As it is measured on the
    // canvas and not on the shape, the two join without a step in colour.
    const Paint fill = chosen ? Paint::vertical(0, size.height, rgb(0xf4f7fb), rgb(0xd5dde7))
                              : Paint::vertical(0, size.height, rgb(0x5a8fd0), kBlueDark);
    c.roundedRect(0, 0, size.width, size.height, 6, rgb(0x173f78));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 5, fill);
    // The inner edge is square where the halves meet.
    c.rect(left ? size.width - 7 : 0, 0, 7, size.height, rgb(0x173f78));
    // The edge strip has just covered this end of the fill, so the fill is laid again one point
    // short of the outer side. On the 71-point left half the strip spans x 64 to 71 and the fill
    // 64 to 70, which leaves a one-point dark line where the halves meet; the right half mirrors
    // this with 0 to 7 and 1 to 7.
    c.rect(left ? size.width - 7 : 1, 1, 6, size.height - 2, fill);
}

void addSign(Canvas& c, bool pressed)
{
    // Only the disc changes when pressed; the bars reach 6.5 points either way from its centre.
    c.circle(15, 15, 13, pressed ? rgb(0x1d4f94) : rgb(0x3a7bd0));
    c.capsule({ 15, 8.5 }, { 15, 21.5 }, 3, kWhite);
    c.capsule({ 8.5, 15 }, { 21.5, 15 }, 3, kWhite);
}

// Three heads: a contact group.
void groupHead(Canvas& c)
{
    c.roundedRect(0, 0, 30, 30, 6, Paint::vertical(0, 30, rgb(0x7fb2ea), kBlue));
    // The heads overlap slightly and merge, being all white. The numbers need their decimal
    // points: an int among them would give a tuple of another type, and the list would not
    // compile.
    for (const auto& [x, y, r] : { std::tuple { 9.0, 12.0, 3.2 }, std::tuple { 21.0, 12.0, 3.2 }, std::tuple { 15.0, 10.0, 4.0 } })
        c.circle(x, y, r, kWhite);
    // One pair of shoulders serves all three heads, the upper half of an ellipse from y 18 to 25.
    c.chord(15, 25, 8, 7, 3.14159, 6.28318, kWhite);
}

void groupRow(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, kWhite, rgb(0xf1f4f8)));
}

void thinLine(Canvas& c)
{
    c.fillAll(kGreyLine);
}

// An open address book with an arrow up: the upload panel's picture.
void uploadIcon(Canvas& c)
{
    c.roundedRect(16, 20, 100, 124, 10, Paint::vertical(20, 144, rgb(0x5a9be6), kBlueDark));
    c.roundedRect(26, 30, 80, 104, 6, kWhite);
    for (double y : { 50.0, 70.0, 90.0, 110.0 })
        c.rect(38, y, 56, 4, kGreyLine);
    // The badge hangs over the book's top right corner and hides the end of the first text line,
    // so it has to come after both.
    c.circle(96, 34, 22, kGreen);
    c.capsule({ 96, 46 }, { 96, 24 }, 4, kWhite);
    c.stroke({ { 87, 32 }, { 96, 23 }, { 105, 32 } }, 4, kWhite);
}

void uploadButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 8, pressed ? rgb(0x2a7b40) : rgb(0x2f8d4a));
    // When pressed, the gradient ends on the border's own green, so the outline fades out towards
    // the bottom.
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 7,
        Paint::vertical(1, size.height - 1, pressed ? rgb(0x3a9a55) : rgb(0x5cc378), pressed ? rgb(0x2a7b40) : kGreen));
    // Centred across by the canvas width, but the 26 is fixed for a height of 40 and must be
    // changed with it.
    c.text("上传通讯录", gfx::Font::boldSystem(17), kWhite, size.width / 2, 26, TextAnchor::Center);
}

void hintPanel(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x3d6ea8), rgb(0x23466f)));
}

// The three steps of an invitation: choose, the assistant, the invitees told.
void circuit(Canvas& c)
{
    const double centres[] = { 40, 140, 241 };
    // Two arrows for three centres, so i + 1 stays inside the array. The first bar runs from 66 to
    // 110 and its head on to 118, exactly where the second disc begins (140 - 22).
    for (int i = 0; i < 2; ++i) {
        c.capsule({ centres[i] + 26, 37 }, { centres[i + 1] - 30, 37 }, 3, rgb(0xdbe4ef));
        c.polygon({ { centres[i + 1] - 30, 30 }, { centres[i + 1] - 22, 37 }, { centres[i + 1] - 30, 44 } },
            rgb(0xdbe4ef));
    }
    // Matched to the centres by index; both arrays need three entries for the loop below.
    const char* labels[] = { "选择", "助理", "通知" };
    for (int i = 0; i < 3; ++i) {
        c.circle(centres[i], 37, 22, i == 1 ? kOrange : rgb(0x5a9be6));
        c.text(labels[i], gfx::Font::boldSystem(13), kWhite, centres[i], 42, TextAnchor::Center);
    }
}

void tickBox(Canvas& c, bool ticked)
{
    c.roundedRect(2, 3, 19, 19, 3, kWhite);
    // The inset of 1.5 points leaves the white plate visible as a frame in both states.
    c.roundedRect(3.5, 4.5, 16, 16, 2, ticked ? kGreen : rgb(0xf1f4f8));
    if (ticked)
        c.stroke({ { 6.5, 12.5 }, { 10, 16 }, { 17, 8.5 } }, 2.2, kWhite);
}

} // namespace invite

// Appends to the list and leaves what it already holds.
void addInvitePictures(std::vector<Picture>& out)
{
    using namespace invite;
    out.push_back(doubledSkinPicture("Invitation_Contact_search_bg.png", { 320, 44 }, searchBar));
    out.push_back(doubledSkinPicture("Invitation_Contact_search1.png", { 64, 33 }, searchField));
    out.push_back(doubledSkinPicture("Invitation_Contact_search_icon.png", { 18, 18 }, magnifier));
    out.push_back(doubledSkinPicture("Invitation_Contact_search_bg1.png", { 320, 44 }, groupNameBar));
    out.push_back(doubledSkinPicture("Invitation_Contact_search2.png", { 200, 33 }, groupNameField));
    out.push_back(doubledSkinPicture("Invitation_Contact_search_delete.png", { 18, 18 }, clearCross));
    // The two states of a button are given the same size, here and below, because the drawing
    // relies on it and a swap must not shift the picture.
    out.push_back(doubledSkinPicture("Invitation_Contact_Edit.png", { 63, 44 }, [](Canvas& c) { cancelButton(c, false); }));
    out.push_back(doubledSkinPicture("Invitation_Contact_Edit_press.png", { 63, 44 }, [](Canvas& c) { cancelButton(c, true); }));
    out.push_back(doubledSkinPicture("Invitation_Contact_listtitle_bg.png", { 320, 25 }, sectionHeader));
    out.push_back(doubledSkinPicture("Contact_select.png", { 30, 44 }, [](Canvas& c) { check(c, true); }));
    out.push_back(doubledSkinPicture("Contact_select_no.png", { 30, 44 }, [](Canvas& c) { check(c, false); }));
    out.push_back(doubledSkinPicture("assistant_icon_little.png", { 22, 22 }, userMark));
    out.push_back(doubledSkinPicture("assistant_icon.png", { 44, 44 }, inAppNotice));
    out.push_back(doubledSkinPicture("Email.png", { 44, 44 }, smsNotice));
    out.push_back(doubledSkinPicture("wenzhi.png", { 320, 54 }, hintBanner));
    out.push_back(doubledSkinPicture("daiban_list_left_button.png", { 71, 34 }, [](Canvas& c) { segmentHalf(c, true, false); }));
    out.push_back(
        doubledSkinPicture("daiban_list_button_left_Selected.png", { 71, 34 }, [](Canvas& c) { segmentHalf(c, true, true); }));
    out.push_back(doubledSkinPicture("daiban_list_right_button.png", { 70, 34 }, [](Canvas& c) { segmentHalf(c, false, false); }));
    out.push_back(
        doubledSkinPicture("daiban_list_button_right_Selected.png", { 70, 34 }, [](Canvas& c) { segmentHalf(c, false, true); }));
    out.push_back(doubledSkinPicture("iconadd.png", { 30, 30 }, [](Canvas& c) { addSign(c, false); }));
    out.push_back(doubledSkinPicture("iconaddpress.png", { 30, 30 }, [](Canvas& c) { addSign(c, true); }));
    out.push_back(doubledSkinPicture("Contact_group_head.png", { 30, 30 }, groupHead));
    out.push_back(doubledSkinPicture("Invitation_Contact_Group.png", { 320, 60 }, groupRow));
    out.push_back(doubledSkinPicture("remind_Already_line.png", { 320, 2 }, thinLine));
    // The 480 in the gradient repeats the height given beside it; change both together.
    out.push_back(doubledSkinPicture("Assistant_bg.png", { 320, 480 },
        [](Canvas& c) { c.fillAll(Paint::vertical(0, 480, rgb(0xf4f7fb), rgb(0xdbe4ef))); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_invitation_icon.png", { 132, 154 }, uploadIcon));
    out.push_back(doubledSkinPicture("Corvela_assistant_invitation_button.png", { 295, 40 },
        [](Canvas& c) { uploadButton(c, false); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_invitation_press_button.png", { 295, 40 },
        [](Canvas& c) { uploadButton(c, true); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_Shop_bg.png", { 320, 240 }, hintPanel));
    out.push_back(doubledSkinPicture("Invitation_circuit.png", { 281, 74 }, circuit));
    out.push_back(doubledSkinPicture("xuanze.png", { 23, 24 }, [](Canvas& c) { tickBox(c, false); }));
    out.push_back(doubledSkinPicture("xuanze_selce.png", { 23, 24 }, [](Canvas& c) { tickBox(c, true); }));
}

} // namespace art
