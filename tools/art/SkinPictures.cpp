// The default skin's bars, title buttons, badges and page dots (one pixel to
// the point), the contacts screen's tab pictures (two pixels to the point
// under plain names, as that screen reads them) and the pull-up arrow.

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace skin {

// Paints the default skin's bars, buttons, boxes, marks and contacts tabs and registers them. A
// few general painters, such as bar, framedButton and boxPart, take colours or flags and serve
// many file names, while the small marks have painters with fixed coordinates that fit one picture
// size. skinPicture supplies the folder and leaves the other settings at their defaults;
// addSkinPictures goes round it, or changes its result, where a picture needs another scale or
// place.
const gfx::Color kBlueTop = rgb(0x4a8ad8);
const gfx::Color kBlueBottom = rgb(0x2b5fa6);
const gfx::Color kBarLine = rgb(0x1d4277);
const gfx::Color kWhite = rgb(0xffffff);

void bar(Canvas& c, const gfx::Color& top, const gfx::Color& bottom, const gfx::Color& line)
{
    // The line covers the last row of the gradient, y 43 on a 44-point bar, so it must come
    // second. Passing the bottom colour as the line makes it disappear into the gradient.
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, top, bottom));
    c.rect(0, size.height - 1, size.width, 1, line);
}

void framedButton(Canvas& c, double radius, const gfx::Color& top, const gfx::Color& bottom, const gfx::Color& border)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, radius, border);
    // Covers all but a one-point rim of the plate before it. The radius shrinks by one to keep the
    // rim even round the corners, so callers must pass at least 1; they all pass 6.
    c.roundedRect(1, 1, size.width - 2, size.height - 2, radius - 1, Paint::vertical(0, size.height, top, bottom));
}

// A left-pointing plate in the middle of the 60 x 54 touch area.
void backButton(Canvas& c, bool pressed)
{
    const gfx::Color top = pressed ? shade(kBlueTop, 0.75) : shade(kBlueTop, 1.15);
    const gfx::Color bottom = pressed ? shade(kBlueBottom, 0.7) : kBlueBottom;
    // Two nested outlines: the dark one shows about 1.5 points around the blue one. They are
    // listed point by point in the same order, so moving a corner means changing both. The plate
    // covers y 16 to 38 around 27, half of the 54-point height, and the rest of the picture stays
    // clear.
    c.polygon({ { 8, 27 }, { 18, 16 }, { 50, 16 }, { 53, 19 }, { 53, 35 }, { 50, 38 }, { 18, 38 } }, kBarLine);
    c.polygon({ { 10, 27 }, { 19, 17.5 }, { 49.5, 17.5 }, { 51.5, 19.5 }, { 51.5, 34.5 }, { 49.5, 36.5 }, { 19, 36.5 } },
        Paint::vertical(16, 38, top, bottom));
    c.stroke({ { 34, 21 }, { 28, 27 }, { 34, 33 } }, 2.6, kWhite);
}

void countBadge(Canvas& c)
{
    // Made for a 20-point picture: the white disc touches all four sides, and the red one leaves a
    // 1.5-point white ring.
    c.circle(10, 10, 10, kWhite);
    c.circle(10, 10, 8.5, Paint::vertical(1, 19, rgb(0xf2524a), rgb(0xc41d14)));
}

// Points up: the footer turns it half a turn once letting go loads more.
void blueArrow(Canvas& c)
{
    // Shaft and head share one gradient over the whole arrow, so the colours agree where they
    // meet. The shaft starts at y 16, three points inside the head, which leaves no seam.
    const Paint paint = Paint::vertical(3, 52, rgb(0x6ea6e8), rgb(0x1f4f95));
    c.rect(12, 16, 6, 36, paint);
    c.polygon({ { 15, 3 }, { 27, 19 }, { 3, 19 } }, paint);
}

// The contacts tab glyphs, in the tab's pixels (two to the point).
using TabGlyph = void (*)(Canvas&, double cx, double cy, const gfx::Color& ink);

// A clock face. Like the other tab glyphs it draws around the centre it is given, in the pixel
// units that contactsTab sets up beforehand.
void tabRecords(Canvas& c, double cx, double cy, const gfx::Color& ink)
{
    c.ring(cx, cy, 20, 4, ink);
    c.stroke({ { cx, cy - 13 }, { cx, cy }, { cx + 10, cy + 6 } }, 4, ink);
}

void tabDial(Canvas& c, double cx, double cy, const gfx::Color& ink)
{
    // A telephone keypad: three rows of three dots and, in the last row, only the middle one, ten
    // in all. The rows run from cy - 20 to cy + 19, so the pad is centred to within half a pixel.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
            if (row < 3 || col == 1)
                c.circle(cx - 15 + col * 15, cy - 20 + row * 13, 5, ink);
}

// A person's head and shoulders rather than a book, in one flat ink.
void tabBook(Canvas& c, double cx, double cy, const gfx::Color& ink)
{
    c.circle(cx, cy - 9, 10, ink);
    c.ellipse(cx, cy + 17, 19, 13, ink);
}

void tabBlacklist(Canvas& c, double cx, double cy, const gfx::Color& ink)
{
    c.ring(cx, cy, 19, 4.5, ink);
    // The cosine of 45 degrees brings the bar's ends onto the ring's radius: d is about 13.4 for a
    // radius of 19. The factor must follow the ring's radius if that changes.
    const double d = 19 * std::cos(std::numbers::pi / 4);
    c.stroke({ { cx - d, cy - d }, { cx + d, cy + d } }, 4.5, ink);
}

// 80 x 49 points; drawn in its 160 x 98 pixels.
void contactsTab(Canvas& c, TabGlyph glyph, const std::string& caption, bool active)
{
    // Halving the scale lets the code below count in pixels: 160 by 98 units fill the 80 by 49
    // points. It stays in force for the rest of the drawing, glyph and caption included, so
    // nothing after it may use points.
    c.context().scaleBy(0.5, 0.5);
    constexpr double w = 160, h = 98;
    gfx::Color ink;
    if (active) {
        c.rect(0, 0, w, h, Paint::vertical(0, h, rgb(0x3a3a3a), rgb(0x1a1a1a)));
        // A faint white plate, 12 percent opaque, lifts the chosen tab from its dark ground.
        c.roundedRect(6, 4, w - 12, h - 8, 8, rgb(0xffffff, 0.12));
        ink = rgb(0x5fb4ff);
    } else {
        c.rect(0, 0, w, h, Paint::vertical(0, h, rgb(0x262626), rgb(0x0c0c0c)));
        ink = rgb(0xa8a8a8);
    }
    glyph(c, 80, 38, ink);
    // On the active tab the caption turns white while the glyph stays blue; otherwise both share
    // the grey ink.
    c.text(caption, gfx::Font::system(20), active ? kWhite : ink, 80, 86, TextAnchor::Center);
}

// A down chevron on a rounded key: hides the keyboard.
void dropButton(Canvas& c, bool pressed)
{
    // One factor goes through every colour of the key, so pressing darkens key and chevron
    // together; 1.0 is the idle state.
    const double k = pressed ? 0.8 : 1.0;
    c.roundedRect(1, 1, 36, 36, 6, Paint::vertical(1, 37, shade(rgb(0xf7f8fa), k), shade(rgb(0xc9ced6), k)));
    c.stroke({ { 11, 15 }, { 19, 23 }, { 27, 15 } }, 3, shade(rgb(0x4a5563), k));
}

// One part of a white box with a grey border drawn as a column of rows: the
// round corners show only where `top`/`bottom` say; a row above another one
// ends in a thin line.
void boxPart(Canvas& c, bool top, bool bottom, const gfx::Color& fill)
{
    // A missing round end is made by pushing that end 12 points past the canvas, more than the
    // radius of 8, so its corners are cut off and straight sides remain. For a 44-point row, the
    // middle part runs from -12 to 56, the top part from 0 to 56 and the bottom part from -12 to
    // 44.
    const gfx::Size size = c.size();
    const double above = top ? 0 : -12;
    const double height = size.height - above + (bottom ? 0 : 12);
    const gfx::Color border = rgb(0xb4bac2);
    c.roundedRect(0, above, size.width, height, 8, border);
    c.roundedRect(1, above + 1, size.width - 2, height - 2, 7, fill);
    // A part that continues below has its lower border outside the canvas, so this lighter line
    // separates it from the next row. It stops one point short of each side to leave the grey side
    // borders unbroken.
    if (!bottom)
        c.rect(1, size.height - 1, size.width - 2, 1, rgb(0xd9dde2));
}

// The directory rows' marks: the work-state badge (stretched between 15-point
// caps), the disclosure arrow and the two check boxes.
const gfx::Color kBadgeOrange = rgb(0xf08a24);
const gfx::Color kCheckBlue = rgb(0x2f7fd8);

void workStateBadge(Canvas& c)
{
    const gfx::Size size = c.size();
    // The corner radius of 6 lies well inside the 15-point caps. On the 36-point picture that
    // leaves 6 plain points in the middle to stretch.
    c.roundedRect(0, 0, size.width, size.height, 6, shade(kBadgeOrange, 0.85));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 5, kBadgeOrange);
}

void disclosureArrow(Canvas& c)
{
    c.stroke({ { 5, 2.5 }, { 10.5, 7.5 }, { 5, 12.5 } }, 2.5, rgb(0x8c949e));
}

// The same arrow turned down: an open section.
void openedArrow(Canvas& c)
{
    // These are disclosureArrow's points with x and y exchanged, so both arrows fill the 15-point
    // square alike; only the blue sets this one apart further.
    c.stroke({ { 2.5, 5 }, { 7.5, 10.5 }, { 12.5, 5 } }, 2.5, rgb(0x4f7fb8));
}

// 25 points: a round green plus, darker while pressed.
void addRowMark(Canvas& c, bool pressed)
{
    const gfx::Color base = pressed ? rgb(0x23802f) : rgb(0x36a843);
    // The white disc shows as a one-point ring around the green, which sets the mark off from any
    // row colour.
    c.circle(12.5, 12.5, 10.5, rgb(0xffffff));
    c.circle(12.5, 12.5, 9.5, base);
    c.capsule({ 7.5, 12.5 }, { 17.5, 12.5 }, 2.4, rgb(0xffffff));
    c.capsule({ 12.5, 7.5 }, { 12.5, 17.5 }, 2.4, rgb(0xffffff));
}

// The call log's direction marks, 18 points: a handset low on the left and
// an arrow above it, into the phone, out of it, or bent back for a missed call.
enum class CallMark { Incoming, Missed, Outgoing };

void callIcon(Canvas& c, CallMark mark)
{
    // Red for missed, green for incoming and blue for outgoing; the handset and the arrow share
    // the ink.
    const gfx::Color ink = mark == CallMark::Missed ? rgb(0xd8261c)
        : mark == CallMark::Incoming                ? rgb(0x2f9a3c)
                                                    : rgb(0x2b6fc2);
    // The angles are radians and, with y downwards, run clockwise from the right. From 1.75 to
    // 2.95 is the lower left part: the arc starts near 8.3, 15.4 and ends near 2.6, 9.8, where the
    // two thick capsules form the ear pieces.
    c.arcStroke(9.5, 8.5, 7, 1.75, 2.95, 2.6, ink);
    c.capsule({ 2.2, 10.3 }, { 4.2, 14.2 }, 3.4, ink);
    c.capsule({ 6.0, 15.4 }, { 9.8, 17.0 }, 3.4, ink);
    switch (mark) {
    case CallMark::Incoming:
        c.stroke({ { 16.5, 1.5 }, { 11, 7 } }, 1.8, ink);
        // The head's right-angled corner is the arrow's tip. At 9.5, 8.5 it points down to the
        // left, at the handset; the outgoing arrow has its tip at 17, 1, away from it.
        c.polygon({ { 9.5, 8.5 }, { 9.5, 3.5 }, { 14.5, 8.5 } }, ink);
        break;
    case CallMark::Outgoing:
        c.stroke({ { 10, 8 }, { 15.5, 2.5 } }, 1.8, ink);
        c.polygon({ { 17, 1 }, { 12, 1 }, { 17, 6 } }, ink);
        break;
    case CallMark::Missed:
        // The line comes down to 12.5, 6.5 and turns up again to the right, so the call seems to
        // bounce off.
        c.stroke({ { 9, 2 }, { 12.5, 6.5 }, { 16.5, 1.5 } }, 1.8, ink);
        c.polygon({ { 17.5, 0.5 }, { 17.5, 5 }, { 13.5, 1.5 } }, ink);
        break;
    }
}

void checkBox(Canvas& c, bool checked)
{
    // Both states keep the same 23-point outline, so toggling doesn't shift the box. The ticked
    // one is solid blue without a rim; the empty one is a grey plate with a white one laid 1.5
    // points inside it.
    if (checked) {
        c.roundedRect(1, 1, 23, 23, 5, kCheckBlue);
        c.stroke({ { 6.5, 12.5 }, { 11, 17 }, { 18.5, 8 } }, 2.8, kWhite);
    } else {
        c.roundedRect(1, 1, 23, 23, 5, rgb(0x9aa3ad));
        c.roundedRect(2.5, 2.5, 20, 20, 4, kWhite);
    }
}

// Sets name, size and painter only. Scale and naming stay at Picture's defaults, and the tabs
// below change the scale on the returned value.
Picture skinPicture(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture picture;
    picture.name = "skin2/" + name;
    picture.size = size;
    picture.draw = std::move(draw);
    return picture;
}

} // namespace skin

void addSkinPictures(std::vector<Picture>& out)
{
    using namespace skin;
    // One painter for both bars below, so they can't drift apart in colour.
    auto titleBar = [](Canvas& c) { bar(c, kBlueTop, kBlueBottom, kBarLine); };
    out.push_back(skinPicture("title_bar.png", { 320, 44 }, titleBar));
    out.push_back(skinPicture("header_bg.png", { 320, 44 }, titleBar));
    // The line has the gradient's bottom colour, so the page background shows no edge at its foot.
    out.push_back(skinPicture("app_bg.png", { 320, 480 },
        [](Canvas& c) { bar(c, rgb(0xf4f7fb), rgb(0xdbe4ef), rgb(0xdbe4ef)); }));
    out.push_back(skinPicture("getback_button 2.png", { 60, 54 }, [](Canvas& c) { backButton(c, false); }));
    out.push_back(skinPicture("getback_button_down 2.png", { 60, 54 }, [](Canvas& c) { backButton(c, true); }));
    out.push_back(skinPicture("title_button.png", { 60, 32 },
        [](Canvas& c) { framedButton(c, 6, shade(kBlueTop, 1.1), kBlueBottom, kBarLine); }));
    out.push_back(skinPicture("title_button_down.png", { 60, 32 },
        [](Canvas& c) { framedButton(c, 6, shade(kBlueTop, 0.7), shade(kBlueBottom, 0.7), rgb(0x16345e)); }));
    out.push_back(skinPicture("nav_shuzi_bg.png", { 20, 20 }, countBadge));
    out.push_back(skinPicture("remind_Already_Date_bg1.png", { 320, 47 },
        [](Canvas& c) { bar(c, rgb(0xf0f0f0), rgb(0xc4c8cd), rgb(0x9a9ea4)); }));
    out.push_back(skinPicture("remind_Already_Date_button1.png", { 68, 36 },
        [](Canvas& c) { framedButton(c, 6, rgb(0xffffff), rgb(0xdde1e6), rgb(0x8d939a)); }));
    // The work-status editor: its three rows, the remark's heading and box.
    out.push_back(skinPicture("box_a.png", { 302, 44 }, [](Canvas& c) { boxPart(c, true, false, kWhite); }));
    out.push_back(skinPicture("box_m.png", { 302, 44 }, [](Canvas& c) { boxPart(c, false, false, kWhite); }));
    out.push_back(skinPicture("box_b.png", { 302, 44 }, [](Canvas& c) { boxPart(c, false, true, kWhite); }));
    out.push_back(skinPicture("todo_title.png", { 302, 36 },
        [](Canvas& c) { boxPart(c, true, false, rgb(0xe6edf5)); }));
    out.push_back(skinPicture("todo_detail.png", { 302, 150 }, [](Canvas& c) { boxPart(c, false, true, kWhite); }));
    // The announcement page's reply bar and the detail page's separator.
    out.push_back(skinPicture("Corvela_assistant_Shop_button_bg.png", { 320, 48 },
        [](Canvas& c) { bar(c, rgb(0x3b3f45), rgb(0x1d2024), rgb(0x0b0c0e)); }));
    out.push_back(skinPicture("Corvela_assistant_Shop_button.png", { 65, 34 },
        [](Canvas& c) { framedButton(c, 6, shade(kBlueTop, 1.1), kBlueBottom, kBarLine); }));
    out.push_back(skinPicture("Corvela_assistant_Drop.png", { 38, 38 }, [](Canvas& c) { dropButton(c, false); }));
    out.push_back(skinPicture("Corvela_assistant_Drop_press.png", { 38, 38 }, [](Canvas& c) { dropButton(c, true); }));
    out.push_back(skinPicture("ann_line.png", { 292, 1 }, [](Canvas& c) { c.fillAll(rgb(0xc8ccd2)); }));
    // A row of the announcements list, stretched to the row's width.
    out.push_back(skinPicture("list_bg.png", { 40, 50 },
        [](Canvas& c) { bar(c, rgb(0xffffff), rgb(0xeef1f5), rgb(0xd3d8de)); }));
    // The two dots differ in colour alone; size and place agree, so changing the current page
    // doesn't shift the row.
    out.push_back(skinPicture("active_page_image.png", { 7, 7 }, [](Canvas& c) { c.circle(3.5, 3.5, 3.5, kBlueBottom); }));
    out.push_back(skinPicture("inactive_page_image.png", { 7, 7 },
        [](Canvas& c) { c.circle(3.5, 3.5, 3.5, rgb(0xb9c3cf)); }));

    out.push_back(skinPicture("travel_label.png", { 36, 20 }, workStateBadge));
    out.push_back(skinPicture("jt_icon.png", { 15, 15 }, disclosureArrow));
    out.push_back(skinPicture("jt_x_icon.png", { 15, 15 }, openedArrow));
    // These two go through the doubled helper, unlike the marks just above, and so come out at two
    // pixels to the point.
    out.push_back(doubledSkinPicture("ann_add_icon.png", { 25, 25 }, [](Canvas& c) { addRowMark(c, false); }));
    out.push_back(doubledSkinPicture("ann_add_icon_down.png", { 25, 25 }, [](Canvas& c) { addRowMark(c, true); }));
    const std::pair<const char*, CallMark> callMarks[] = {
        { "incoming_icon.png", CallMark::Incoming },
        { "missed_icon.png", CallMark::Missed },
        { "call_out_icon.png", CallMark::Outgoing },
    };
    // The capture makes the closure's own copy of mark, since the name is bound by reference to a
    // row of the local table.
    for (const auto& [name, mark] : callMarks)
        out.push_back(doubledSkinPicture(name, { 18, 18 }, [mark = mark](Canvas& c) { callIcon(c, mark); }));
    // Here the plain name is the ticked box and "_down" the empty one, the reverse of the login
    // screen's checked_on and checked_down.
    out.push_back(skinPicture("gouxuan.png", { 25, 25 }, [](Canvas& c) { checkBox(c, true); }));
    out.push_back(skinPicture("gouxuan_down.png", { 25, 25 }, [](Canvas& c) { checkBox(c, false); }));

    struct Tab {
        const char* name;
        TabGlyph glyph;
        const char* caption;
    };
    const Tab tabs[] = {
        { "contact_call_records", tabRecords, "通话记录" },
        { "contact_bohao", tabDial, "拨号" },
        { "contact_addr_book", tabBook, "通讯录" },
        { "contact_blacklist", tabBlacklist, "黑名单" },
    };
    for (const Tab& tab : tabs) {
        // Each tab gives two files, the plain name for the inactive look and "_down" for the
        // active one, eight in all.
        for (bool active : { false, true }) {
            Picture picture = skinPicture(std::string(tab.name) + (active ? "_down.png" : ".png"), { 80, 49 },
                [glyph = tab.glyph, caption = std::string(tab.caption), active](
                    Canvas& c) { contactsTab(c, glyph, caption, active); });
            // Needed for contactsTab, whose coordinates are pixels at two to the point. The naming
            // is left alone, so the file keeps its plain name without a suffix.
            picture.scale = 2;
            out.push_back(std::move(picture));
        }
    }

    // Built by hand because skinPicture would put it into the skin folder; this one has no folder
    // in its name.
    Picture arrow;
    arrow.name = "blueArrow.png";
    arrow.size = { 30, 55 };
    arrow.draw = blueArrow;
    out.push_back(std::move(arrow));
}

} // namespace art
