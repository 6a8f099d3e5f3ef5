// The quick-reminder tab's pictures (skin folder, two pixels per point): the
// template buttons, each showing its title over a small sign, the two segment
// buttons, the list's type icons, the form rows' icons, row backgrounds, the
// paused mark and the empty-list line.

#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace reminder {

// Registers painters for the quick-reminder pictures and holds the shapes they share. Each painter
// works in points and most size themselves from the canvas, so one painter can serve several
// picture sizes. The two add functions pair file names and sizes with closures and push them onto
// the caller's vector; nothing is drawn at that moment. The signs come from one switch that both
// the large template buttons and the small round icons call, which keeps a type recognisable in
// both places. addReminderPictures is the entry point and hands the same vector on to the editor's
// function at its end.
const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kInk = rgb(0x4a5360);

enum class Sign { Clock, Meeting, Report, Calendar, Cake };

// `ink` draws the sign, `ground` its inner marks (the colour behind it).
void sign(Canvas& c, Sign kind, double cx, double cy, double r, const gfx::Color& ink, const gfx::Color& ground)
{
    // Every measure is a fraction of r, so a sign scales freely and stays centred on cx, cy; y
    // grows downwards. Only Report and Calendar use ground. There is no default case, so a new
    // Sign value draws nothing until it gets a case here.
    switch (kind) {
    case Sign::Clock:
        c.ring(cx, cy, r, r * 0.16, ink);
        // The long hand points straight up and the short one right, so the clock reads three
        // o'clock.
        c.capsule({ cx, cy }, { cx, cy - r * 0.6 }, r * 0.14, ink);
        c.capsule({ cx, cy }, { cx + r * 0.45, cy }, r * 0.14, ink);
        break;
    case Sign::Meeting:
        // Three people side by side. The heads are 0.44 r wide at a spacing of 0.55 r, so they
        // stay apart, while the shoulders are 0.6 r wide and overlap slightly into one group.
        for (double dx : { -0.55, 0.0, 0.55 }) {
            c.circle(cx + dx * r, cy - r * 0.3, r * 0.22, ink);
            // With y growing downwards, the angles from pi to 2 pi take the upper half of the
            // oval, which gives shoulders with a flat lower edge.
            c.chord(cx + dx * r, cy + r * 0.45, r * 0.3, r * 0.35, 3.14159, 6.28318, ink);
        }
        break;
    case Sign::Report:
        c.roundedRect(cx - r * 0.7, cy - r, r * 1.4, r * 2, r * 0.15, ink);
        // Three lines of writing in the ground colour, so they look cut out of the sheet.
        // Subtracting 0.06 r, half the thickness, centres each line on its dy.
        for (double dy : { -0.5, 0.0, 0.5 })
            c.rect(cx - r * 0.45, cy + dy * r - r * 0.06, r * 0.9, r * 0.12, ground);
        break;
    case Sign::Calendar:
        c.roundedRect(cx - r, cy - r * 0.8, r * 2, r * 1.8, r * 0.2, ink);
        // The sheet runs from 0.8 r above the centre to 1.0 r below it. This window starts at 0.35
        // r above, which leaves a solid band 0.45 r high as the calendar's head; the three day
        // squares then go on top in ink.
        c.rect(cx - r * 0.85, cy - r * 0.35, r * 1.7, r * 1.05, ground);
        for (double dx : { -0.5, 0.0, 0.5 })
            c.rect(cx + dx * r - r * 0.15, cy - r * 0.05, r * 0.3, r * 0.3, ink);
        break;
    case Sign::Cake:
        c.roundedRect(cx - r, cy - r * 0.1, r * 2, r * 1.0, r * 0.15, ink);
        c.rect(cx - r * 0.08, cy - r * 0.75, r * 0.16, r * 0.6, ink);
        // The flame keeps its own orange whatever ink is passed, so the cake is the one sign with
        // a second colour.
        c.ellipse(cx, cy - r * 0.9, r * 0.14, r * 0.22, rgb(0xf2a33a));
        break;
    }
}

// A template button: a rounded coloured tile with its sign and title.
void templateButton(Canvas& c, Sign kind, const std::string& title, const gfx::Color& colour, bool pressed)
{
    const gfx::Size size = c.size();
    // The pressed pair uses lower factors than the idle one at both ends of the gradient, so the
    // whole tile darkens and the tile needs no other change.
    const gfx::Color top = pressed ? shade(colour, 0.75) : shade(colour, 1.15);
    const gfx::Color bottom = pressed ? shade(colour, 0.6) : colour;
    // The rim is a full-size plate that the next one covers except for 1.5 points all round;
    // swapping the two would hide the gradient.
    c.roundedRect(0, 0, size.width, size.height, 12, shade(colour, 0.55));
    c.roundedRect(1.5, 1.5, size.width - 3, size.height - 3, 11, Paint::vertical(0, size.height, top, bottom));
    // On the 87-point tile this puts the sign at y 33 with a radius of 17.4, and the title below
    // it at y 74.8. The inner marks take the flat colour, not the gradient, because sign accepts a
    // plain colour there.
    sign(c, kind, size.width / 2, size.height * 0.38, size.width * 0.2, kWhite, colour);
    c.text(title, gfx::Font::boldSystem(14), kWhite, size.width / 2, size.height * 0.86, TextAnchor::Center);
}

// A segment button of the bottom row, its caption in the middle.
void segment(Canvas& c, const std::string& caption, bool selected)
{
    const gfx::Size size = c.size();
    const gfx::Color top = selected ? rgb(0x3b78c4) : rgb(0xf4f6f8);
    const gfx::Color bottom = selected ? rgb(0x24569a) : rgb(0xd5dbe2);
    c.fillAll(Paint::vertical(0, size.height, top, bottom));
    c.rect(0, 0, size.width, 1, rgb(0x9aa4b0));
    // The text's y is set 6 points below mid-height so that 16-point letters look centred: 30 on
    // the 48-point button.
    c.text(caption, gfx::Font::boldSystem(16), selected ? kWhite : kInk, size.width / 2, size.height / 2 + 6,
           TextAnchor::Center);
}

// Puts a white sign on a coloured disc that fills the picture but for one point at each side. At
// 40 points the disc's radius is 19 and the sign's 10.4; at 25 points they are 11.5 and 6.5. It
// takes the middle from width and height but the radius from the width alone, so it expects a
// square picture.
void listIcon(Canvas& c, Sign kind, const gfx::Color& colour)
{
    const gfx::Size size = c.size();
    c.circle(size.width / 2, size.height / 2, size.width / 2 - 1, Paint::vertical(0, size.height, shade(colour, 1.2), colour));
    sign(c, kind, size.width / 2, size.height / 2, size.width * 0.26, kWhite, colour);
}

// Both states end in the same one-point line on the last row, painted after the gradient, so
// selecting a row changes its fill and leaves the separator where it was.
void rowBackground(Canvas& c, bool selected)
{
    const gfx::Size size = c.size();
    c.fillAll(selected ? Paint::vertical(0, size.height, rgb(0xd6e6fa), rgb(0xbcd4f2))
                       : Paint::vertical(0, size.height, rgb(0xffffff), rgb(0xf1f3f6)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xd0d5dc));
}

// A pause sign in a grey circle: the reminder is paused.
void pausedMark(Canvas& c)
{
    // The numbers are fixed for a 23-point picture with its middle at 11.5. The bars cover 7.5 to
    // 10.5 and 12.5 to 15.5, an equal distance either side of it.
    c.circle(11.5, 11.5, 11, rgb(0x9aa1aa));
    c.rect(7.5, 6.5, 3, 10, kWhite);
    c.rect(12.5, 6.5, 3, 10, kWhite);
}

void emptyLine(Canvas& c)
{
    // Fixed to the 220 by 16 picture it is registered with: 110 is half the width, and 13 leaves
    // room below for the letters' lower parts.
    c.text("还没有设置提醒", gfx::Font::system(14), rgb(0x8a929c), 110, 13, TextAnchor::Center);
}

} // namespace reminder

// The repeating reminder editor: weekday buttons, the repeat list, the
// recipients' add and delete buttons and the pause bar.
static void addReminderEditorPictures(std::vector<Picture>& out)
{
    using namespace reminder;
    // Makes a painter for given colours. The returned closure copies the three colours, which it
    // must: the arguments are temporaries that end with the push_back statement, while the picture
    // keeps the closure for later.
    const auto plate = [](const gfx::Color& top, const gfx::Color& bottom, const gfx::Color& edge) {
        return [=](Canvas& c) {
            const gfx::Size size = c.size();
            c.roundedRect(0, 0, size.width, size.height, 6, rgb(0xb8c0ca));
            c.roundedRect(1, 1, size.width - 2, size.height - 2, 5, Paint::vertical(0, size.height, top, bottom));
            // A thin line along the last row inside the rim. Starting 4 points in at both ends
            // keeps it clear of the rounded corners: on the 75 by 35 button it runs from x 4 to 71
            // at y 33.
            c.rect(4, size.height - 2, size.width - 8, 1, edge);
        };
    };
    out.push_back(doubledSkinPicture("remind_week.png", { 75, 35 }, plate(rgb(0xffffff), rgb(0xe9edf2), rgb(0xd0d5dc))));
    out.push_back(doubledSkinPicture("remind_week_press.png", { 75, 35 }, plate(rgb(0x8fc1f5), rgb(0x4f8fd8), rgb(0x3b78c4))));
    out.push_back(doubledSkinPicture("remind_Already_Date_bg11.png", { 300, 175 }, plate(rgb(0xffffff), rgb(0xf3f5f8), rgb(0xd0d5dc))));
    out.push_back(doubledSkinPicture("remind_Already_Date_bg12.png", { 300, 50 }, plate(rgb(0xffffff), rgb(0xf1f3f6), rgb(0xd0d5dc))));
    out.push_back(doubledSkinPicture("remind_Already_Date_Select11.png", { 30, 30 }, [](Canvas& c) {
        c.circle(15, 15, 13, rgb(0x3aa55a));
        // The tick is painted over the green disc as one bent stroke, down to the right and then
        // up.
        c.stroke({ { 8, 15 }, { 13, 20 }, { 22, 10 } }, 3, kWhite);
    }));
    // Despite its name this picture shows the calendar sign, in the same purple as the calendar
    // template.
    out.push_back(doubledSkinPicture("remind_icon_time.png", { 25, 25 }, [](Canvas& c) { listIcon(c, Sign::Calendar, rgb(0x7a55c0)); }));
    // Makes the painter of a round plus or minus button. The disc has a fixed radius of 15 around
    // the canvas centre, so the 50 by 40 picture keeps 10 clear points at each side and 5 above
    // and below.
    const auto roundButton = [](const gfx::Color& colour, bool plus) {
        return [=](Canvas& c) {
            const gfx::Size size = c.size();
            const double cx = size.width / 2;
            const double cy = size.height / 2;
            c.circle(cx, cy, 15, colour);
            c.rect(cx - 8, cy - 1.5, 16, 3, kWhite);
            // Both signs share the horizontal bar; the plus only adds the upright one, so the two
            // buttons line up exactly.
            if (plus)
                c.rect(cx - 1.5, cy - 8, 3, 16, kWhite);
        };
    };
    out.push_back(doubledSkinPicture("remind_add_button.png", { 50, 40 }, roundButton(rgb(0x3aa55a), true)));
    out.push_back(doubledSkinPicture("remind_add_button_down.png", { 50, 40 }, roundButton(rgb(0x2a7d44), true)));
    out.push_back(doubledSkinPicture("remind_delete_button.png", { 50, 40 }, roundButton(rgb(0xd9485a), false)));
    out.push_back(doubledSkinPicture("remind_delete_button_down.png", { 50, 40 }, roundButton(rgb(0xa8303f), false)));
    // A kind of 0 gives pause, 1 gives play and any other number the delete sign. The coordinates
    // are fixed, so the picture must be 35 by 31, with its middle at 17.5, 15.5.
    const auto barButton = [](int kind, const gfx::Color& colour) {
        return [=](Canvas& c) {
            c.roundedRect(0, 0, 35, 31, 5, colour);
            if (kind == 0) { // pause
                c.rect(11, 8, 4, 15, kWhite);
                c.rect(20, 8, 4, 15, kWhite);
            } else if (kind == 1) { // play
                c.polygon({ { 12, 7 }, { 12, 24 }, { 25, 15.5 } }, kWhite);
            } else { // delete
                // A bin: a 15-point lid over an 11-point body, both centred on x 17.5, with one
                // empty row between them.
                c.rect(10, 9, 15, 2, kWhite);
                c.rect(12, 12, 11, 12, kWhite);
            }
        };
    };
    out.push_back(doubledSkinPicture("remind_suspended_button.png", { 35, 31 }, barButton(0, rgb(0x4f8fd8))));
    out.push_back(doubledSkinPicture("remind_suspended_button_down.png", { 35, 31 }, barButton(0, rgb(0x2f6db4))));
    out.push_back(doubledSkinPicture("remind_play_button.png", { 35, 31 }, barButton(1, rgb(0x3aa55a))));
    out.push_back(doubledSkinPicture("remind_play_button_down.png", { 35, 31 }, barButton(1, rgb(0x2a7d44))));
    out.push_back(doubledSkinPicture("delete_button.png", { 35, 31 }, barButton(2, rgb(0xd9485a))));
    out.push_back(doubledSkinPicture("delete_button_down.png", { 35, 31 }, barButton(2, rgb(0xa8303f))));
}

void addReminderPictures(std::vector<Picture>& out)
{
    using namespace reminder;
    struct Template {
        // The file name without its ending; the loop below adds ".png" for the idle picture and
        // "_down.png" for the pressed one.
        const char* icon;
        Sign sign;
        const char* title;
        gfx::Color colour;
    };
    const Template templates[] = {
        { "remind_clock", Sign::Clock, "起床闹钟", rgb(0xe58a22) },
        { "remind_metting02", Sign::Meeting, "例会提醒", rgb(0x2f74c8) },
        { "remind_report", Sign::Report, "工作汇报", rgb(0x3aa55a) },
        { "remind_metting", Sign::Calendar, "会议提醒", rgb(0x7a55c0) },
        { "remind_birthday", Sign::Cake, "生日提醒", rgb(0xd9485a) },
    };
    const gfx::Size tile { 87, 87 };
    // Each closure copies its whole row, since the table is local and gone when the pictures are
    // drawn. The title is copied as a pointer only, which holds because string literals live as
    // long as the program.
    for (const Template& t : templates) {
        out.push_back(doubledSkinPicture(std::string(t.icon) + ".png", tile,
                                      [t](Canvas& c) { templateButton(c, t.sign, t.title, t.colour, false); }));
        out.push_back(doubledSkinPicture(std::string(t.icon) + "_down.png", tile,
                                      [t](Canvas& c) { templateButton(c, t.sign, t.title, t.colour, true); }));
    }
    const gfx::Size half { 160, 48 };
    // The caption is the same in both pictures of a segment; the "_down" one has the selected
    // colours.
    out.push_back(doubledSkinPicture("remind_l_butto.png", half, [](Canvas& c) { segment(c, "提醒模板", false); }));
    out.push_back(doubledSkinPicture("remind_l_butto_down.png", half, [](Canvas& c) { segment(c, "提醒模板", true); }));
    out.push_back(doubledSkinPicture("remind_r_butto.png", half, [](Canvas& c) { segment(c, "已设提醒", false); }));
    out.push_back(doubledSkinPicture("remind_r_butto_down.png", half, [](Canvas& c) { segment(c, "已设提醒", true); }));

    const gfx::Size icon { 40, 40 };
    // These repeat the sign and colour of the matching template above, so a change in one place
    // needs the same change in the other. Mind the similar names: "metting02" is the group of
    // people, "metting" the calendar.
    out.push_back(doubledSkinPicture("remind_already_clock.png", icon, [](Canvas& c) { listIcon(c, Sign::Clock, rgb(0xe58a22)); }));
    out.push_back(doubledSkinPicture("remind_already_report.png", icon, [](Canvas& c) { listIcon(c, Sign::Report, rgb(0x3aa55a)); }));
    out.push_back(doubledSkinPicture("remind_already_metting02.png", icon, [](Canvas& c) { listIcon(c, Sign::Meeting, rgb(0x2f74c8)); }));
    out.push_back(doubledSkinPicture("remind_already_birthday.png", icon, [](Canvas& c) { listIcon(c, Sign::Cake, rgb(0xd9485a)); }));
    out.push_back(doubledSkinPicture("remind_already_metting.png", icon, [](Canvas& c) { listIcon(c, Sign::Calendar, rgb(0x7a55c0)); }));
    // The calendar icon again, in grey where the current one is purple.
    out.push_back(doubledSkinPicture("remind_expired_metting.png", icon, [](Canvas& c) { listIcon(c, Sign::Calendar, rgb(0xa3a8ae)); }));
    out.push_back(doubledSkinPicture("remind_icon_closed_down.png", { 23, 23 }, pausedMark));
    // The form rows' icons: time, title and note.
    const gfx::Size rowIcon { 25, 25 };
    out.push_back(doubledSkinPicture("remind_icon_getup.png", rowIcon, [](Canvas& c) { listIcon(c, Sign::Clock, rgb(0xe58a22)); }));
    out.push_back(doubledSkinPicture("remind_icon_title.png", rowIcon, [](Canvas& c) { listIcon(c, Sign::Report, rgb(0x3aa55a)); }));
    out.push_back(doubledSkinPicture("remind_icon_message.png", rowIcon, [](Canvas& c) { listIcon(c, Sign::Meeting, rgb(0x2f74c8)); }));
    out.push_back(doubledSkinPicture("list_bg.png", { 320, 65 }, [](Canvas& c) { rowBackground(c, false); }));
    out.push_back(doubledSkinPicture("list_click_on_bg.png", { 320, 65 }, [](Canvas& c) { rowBackground(c, true); }));
    out.push_back(doubledSkinPicture("nil.png", { 220, 16 }, emptyLine));
    addReminderEditorPictures(out);
}

} // namespace art
