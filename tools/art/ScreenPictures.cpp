// The pictures of the start pages, the login screen, the home grid and their
// small dialogs (skin folder), and the sign-up screen's (the bundle's top
// level, read by plain name). All at two pixels per point, as "name@2x.ext".

#include <numbers>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"
#include "tools/art/Glyphs.h"

namespace art {
namespace screens {

// Paints the start pages, login, home grid and sign-up pictures and registers them. The painters
// in the inner namespace draw in points, many of them on a few shared building blocks such as
// plate, gloss and wideButton. addScreenPictures wraps them in closures with their state fixed,
// and doubled turns name, size and closure into a Picture; two small helpers choose between the
// skin folder and the top level. The start pages and the grid icons are generated by loops over
// tables, so adding a row there adds its pictures.
constexpr double kPi = std::numbers::pi;

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kBlueTop = rgb(0x4a8ad8);
const gfx::Color kBlueBottom = rgb(0x2b5fa6);
const gfx::Color kBlueEdge = rgb(0x1d4277);
const gfx::Color kCaption = rgb(0x3e63aa); // the grid's own title colour
const gfx::Color kGreyEdge = rgb(0xa9b3bf);

// A rounded plate filling the picture, with a one-point border when given.
void plate(Canvas& c, double radius, const gfx::Color& top, const gfx::Color& bottom,
    std::optional<gfx::Color> border = std::nullopt)
{
    // The border is a full plate painted first, and the filled plate then covers all but one point
    // of it. For a 154 by 32 box with radius 5 the fill is 152 by 30 at 1, 1 with radius 4. The
    // lower limit of 0 keeps a radius below 1 from turning negative, and without a border the fill
    // takes the whole canvas.
    double x = 0, y = 0, w = c.size().width, h = c.size().height;
    if (border) {
        c.roundedRect(x, y, w, h, radius, *border);
        x += 1, y += 1, w -= 2, h -= 2;
        radius = std::max(0.0, radius - 1);
    }
    c.roundedRect(x, y, w, h, radius, Paint::vertical(y, y + h, top, bottom));
}

// A soft highlight over the top half of a plate.
void gloss(Canvas& c, double x, double y, double w, double h, double radius, double strength)
{
    // The white fades from the given strength to fully transparent exactly at mid-height, so the
    // highlight has no visible lower edge.
    c.roundedRect(x, y, w, h / 2, radius, Paint::vertical(y, y + h / 2, rgb(0xffffff, strength), rgb(0xffffff, 0)));
}

// 96 x 96: a 62-point rounded square on top, the module's name below (the
// grid keeps its own title label hidden).
void moduleIcon(Canvas& c, const gfx::Color& colour, Glyph glyph, const std::string& caption, bool pressed)
{
    // Darkening the base colour once, here, carries the pressed state into the tile's gradient and
    // into whatever the glyph paints with it.
    const gfx::Color base = pressed ? shade(colour, 0.78) : colour;
    // 17 is what centres a 62-point square in 96 points; it leaves the rows from y 68 down for the
    // shadow and the caption.
    constexpr double x = 17, y = 6, side = 62, radius = 14;
    c.roundedRect(x, y + 2, side, side, radius, rgb(0x1d3a66, 0.22));
    // The gradient is laid out in canvas coordinates and handed to the glyph as well, so parts
    // painted with it match the tile behind them at any height.
    const Paint back = Paint::vertical(y, y + side, shade(base, 1.22), shade(base, 0.86));
    c.roundedRect(x, y, side, side, radius, back);
    // A pressed icon loses the highlight and so looks sunk. It has to come before the glyph, or it
    // would tint the glyph's upper half.
    if (!pressed)
        gloss(c, x, y, side, side, radius, 0.18);
    glyph(c, x + side / 2, y + side / 2, 0.62, kWhite, back);
    c.text(caption, gfx::Font::system(13.5), pressed ? shade(kCaption, 0.8) : kCaption, 48, 88, TextAnchor::Center);
}

// 137 x 28, white on the blue title bar.
void logo(Canvas& c)
{
    // The mark's inner parts use the flat lower blue, since the picture itself has no background
    // and is laid over a bar.
    brandMark(c, 1, 2, 24, kWhite, kBlueBottom);
    c.text("Corvela", gfx::Font::boldSystem(19), kWhite, 31, 21.5);
}

void helpIcon(Canvas& c)
{
    c.ring(18, 18, 11, 2.2, kWhite);
    // The y is 5.8 below the centre, about 0.36 of the font size, the same proportion wideButton
    // uses to centre its caption.
    c.text("?", gfx::Font::boldSystem(16), kWhite, 18, 23.8, TextAnchor::Center);
}

void menuButton(Canvas& c, bool pressed)
{
    // The idle picture has nothing but the three bars. Pressing adds a translucent dark square
    // behind them, so it must be painted first.
    if (pressed)
        c.roundedRect(2, 2, 32, 32, 6, rgb(0x0e2748, 0.35));
    for (double y : { 11.0, 18.0, 25.0 })
        c.capsule({ 10, y }, { 26, y }, 3, kWhite);
}

// 36 x 27, stretched from its right edge when the count needs "99+".
void newBadge(Canvas& c)
{
    // Both radii are half the height of their shape, 11.5 of 23 and 10 of 20, which gives full
    // round ends and an even white rim of 1.5 points. The shape touches the right edge of the
    // picture and leaves 3 points free on the left.
    c.roundedRect(3, 2, 33, 23, 11.5, kWhite);
    c.roundedRect(4.5, 3.5, 30, 20, 10, Paint::vertical(3.5, 23.5, rgb(0xf2524a), rgb(0xc41d14)));
}

// Draws a blue button at whatever size the canvas has, in layers: shadow, dark edge, gradient,
// highlight, caption. A null caption leaves the button blank, which the button02 pictures use. The
// font size also sets the caption's vertical place, so a new size stays centred.
void wideButton(Canvas& c, const char* caption, bool pressed, double fontSize = 20)
{
    const double w = c.size().width, h = c.size().height;
    const gfx::Color top = pressed ? shade(kBlueTop, 0.78) : shade(kBlueTop, 1.12);
    const gfx::Color bottom = pressed ? shade(kBlueBottom, 0.75) : kBlueBottom;
    // The button body ends 1.5 points above the bottom and the shadow starts 1.5 points below the
    // top, so only a thin strip of shadow shows underneath. At a height of 51 the edge plate ends
    // at 49.5 and the gradient at 48.5.
    c.roundedRect(0, 1.5, w, h - 1.5, 8, rgb(0x1d3a66, 0.25));
    c.roundedRect(0, 0, w, h - 1.5, 8, kBlueEdge);
    c.roundedRect(1, 1, w - 2, h - 3.5, 7, Paint::vertical(1, h - 2.5, top, bottom));
    if (!pressed)
        gloss(c, 1, 1, w - 2, h - 3.5, 7, 0.2);
    // The test guards the text call, which would otherwise be handed a null pointer. On the
    // 51-point button at size 20 the text sits at 25.5 + 7.2 = 32.7.
    if (caption)
        c.text(caption, gfx::Font::boldSystem(fontSize), kWhite, w / 2, h / 2 + fontSize * 0.36, TextAnchor::Center);
}

// 26 x 22: the box, then a gap before the button's title.
void checkBox(Canvas& c, bool checked)
{
    constexpr double x = 1, y = 2, side = 18;
    // Both states use the same outer and inner squares, so the box doesn't move when it is
    // toggled; only the colours and the tick differ. The box ends at x 19, which leaves 7 points
    // of gap.
    if (checked) {
        c.roundedRect(x, y, side, side, 4, kBlueEdge);
        c.roundedRect(x + 1, y + 1, side - 2, side - 2, 3, Paint::vertical(y, y + side, shade(kBlueTop, 1.1), kBlueBottom));
        c.stroke({ { 5.5, 11 }, { 9, 14.5 }, { 15, 7.5 } }, 2.4, kWhite);
    } else {
        c.roundedRect(x, y, side, side, 4, rgb(0x8d98a6));
        c.roundedRect(x + 1, y + 1, side - 2, side - 2, 3, Paint::vertical(y, y + side, rgb(0xffffff), rgb(0xe6ebf1)));
    }
}

// 264 x 291: the forgotten-password card; the field sits at y 50.
void forgotPanel(Canvas& c)
{
    // The layout uses these constants and not the canvas size, so they must agree with the size
    // the picture is registered with.
    constexpr double w = 264, h = 291;
    c.roundedRect(0, 0, w, h, 10, rgb(0xc9d3df));
    c.roundedRect(1, 1, w - 2, h - 2, 9, Paint::vertical(0, h, kWhite, rgb(0xeef3f9)));
    c.text("找回密码", gfx::Font::boldSystem(17), kCaption, w / 2, 32, TextAnchor::Center);
    const char* hints[] = { "请输入登录时使用的企业邮箱，", "重置密码的方法将发送到该邮箱。" };
    // The two lines land at y 110 and 130. The stretch between the title at 32 and the first of
    // them stays empty for the field.
    for (int i = 0; i < 2; ++i)
        c.text(hints[i], gfx::Font::system(12.5), rgb(0x6b7684), w / 2, 110 + i * 20, TextAnchor::Center);
    // A padlock, the card's picture.
    constexpr double cx = w / 2, cy = 205;
    c.circle(cx, cy, 44, rgb(0xdde8f6));
    // The shackle is the upper half circle, from pi to 2 pi, and the two capsules carry its ends
    // down as legs.
    c.arcStroke(cx, cy - 8, 12, kPi, 2 * kPi, 5, kBlueBottom);
    c.capsule({ cx - 12, cy - 8 }, { cx - 12, cy }, 5, kBlueBottom);
    c.capsule({ cx + 12, cy - 8 }, { cx + 12, cy }, 5, kBlueBottom);
    // The body starts at cy - 2, above the legs' lower ends at cy, and is painted after them, so
    // it hides their round ends and the lock looks like one piece.
    c.roundedRect(cx - 19, cy - 2, 38, 30, 5, Paint::vertical(cy, cy + 28, kBlueTop, kBlueBottom));
    c.circle(cx, cy + 10, 4, kWhite);
    c.capsule({ cx, cy + 10 }, { cx, cy + 19 }, 3.5, kWhite);
}

void fieldBox(Canvas& c, double radius)
{
    plate(c, radius, kWhite, rgb(0xf6f8fb), kGreyEdge);
}

void closeButton(Canvas& c, bool pressed)
{
    // 19.5 is the middle of the 39-point picture. The white disc of radius 15 shows as a 2-point
    // ring around the dark one, and the cross runs from 14 to 25 both ways. Pressing changes only
    // the dark disc's colour.
    constexpr double centre = 19.5, d = 5.5;
    c.circle(centre, centre, 15, kWhite);
    c.circle(centre, centre, 13, pressed ? rgb(0x2e3540) : rgb(0x4f5966));
    c.stroke({ { centre - d, centre - d }, { centre + d, centre + d } }, 2.6, kWhite);
    c.stroke({ { centre - d, centre + d }, { centre + d, centre - d } }, 2.6, kWhite);
}

void waitingBox(Canvas& c)
{
    c.roundedRect(0, 0, 120, 120, 12, rgb(0x111820, 0.72));
}

// One row of the table below. Two rows have no glyph, the first and the last, so startPage
// recognises the last page by its index and not by the missing glyph.
struct StartPage {
    Glyph glyph; // none: the product mark
    const char* title; // none on the last page
    const char* line;
};

// The position in this table is the page number in the file name. The last row gets the different
// layout with the start button, so new pages belong before it; a row with a null title anywhere
// else would reach the title's text call.
const StartPage kStartPages[] = {
    { nullptr, "Corvela 企业电话助理", "工作中的电话，交给它" },
    { glyphPerson, "企业通讯录", "同事电话，一查即得" },
    { glyphPhone, "来电识别", "陌生来电，也知道是谁" },
    { glyphChecklist, "待办与提醒", "事项不遗漏，提醒准时到" },
    { nullptr, nullptr, "企业公告 · 项目组 · 企业助理" },
};
constexpr int kStartPageCount = sizeof(kStartPages) / sizeof(kStartPages[0]);

// 320 x height; the page dots sit at height - 50, the last page's start
// button in the middle.
void startPage(Canvas& c, int index)
{
    // Places are mostly fractions of the height, so one painter serves both screens. The
    // backdrop's circle has its centre above the picture and reaches down to 0.4 of the height: y
    // 192 on the 480-point page and about 227 on the 568-point one.
    const double w = c.size().width, h = c.size().height;
    c.fillAll(Paint::vertical(0, h, rgb(0xe3eefb), kWhite));
    // A wide soft arc behind the picture, the same on every page.
    c.circle(w / 2, -(h * 0.55), h * 0.95, rgb(0xcfe0f6, 0.55));
    const StartPage& page = kStartPages[index];
    const gfx::Color lineColour = rgb(0x5b6b80);
    if (index == kStartPageCount - 1) {
        constexpr double size = 84;
        // The mark is centred at 0.21 of the height. On the 480-point page it covers y 58.8 to
        // 142.8, the name follows at 182.8 and the line at 302, which keeps the middle around 240
        // free.
        const double top = h * 0.21 - size / 2;
        brandMark(c, w / 2 - size / 2, top, size, Paint::vertical(top, top + size, kBlueTop, kBlueBottom), kWhite);
        c.text("Corvela", gfx::Font::boldSystem(30), kBlueBottom, w / 2, h * 0.21 + size / 2 + 40, TextAnchor::Center);
        c.text(page.line, gfx::Font::system(15), lineColour, w / 2, h / 2 + 62, TextAnchor::Center);
        // Leaving here also keeps the null title of this page away from the text call at the end.
        return;
    }
    // On the 480-point page the disc is centred at y 172.8 and ends at 250.8; the title is then at
    // 310.8 and the line at 342.8, well above the dots at 430.
    const double cy = h * 0.36;
    constexpr double radius = 78;
    c.circle(w / 2, cy + 4, radius, rgb(0x1d3a66, 0.12));
    const Paint disc = Paint::vertical(cy - radius, cy + radius, shade(kBlueTop, 1.12), kBlueBottom);
    c.circle(w / 2, cy, radius, disc);
    c.ring(w / 2, cy, radius - 8, 1.5, rgb(0xffffff, 0.35));
    // brandMark is given its top-left corner and its size, a glyph its centre and a scale, hence
    // the different arithmetic. Both receive the disc's own gradient as the colour behind them.
    if (!page.glyph) {
        constexpr double size = 96;
        brandMark(c, w / 2 - size / 2, cy - size / 2, size, kWhite, disc);
    } else {
        page.glyph(c, w / 2, cy, 1.6, kWhite, disc);
    }
    c.text(page.title, gfx::Font::boldSystem(25), rgb(0x24508f), w / 2, cy + radius + 60, TextAnchor::Center);
    c.text(page.line, gfx::Font::system(15), lineColour, w / 2, cy + radius + 92, TextAnchor::Center);
}

void orangeButton(Canvas& c, bool pressed)
{
    if (pressed)
        plate(c, 6, rgb(0xe68a25), rgb(0xc2620a), rgb(0xb85a08));
    else
        plate(c, 6, rgb(0xffad4d), rgb(0xf07f12), rgb(0xb85a08));
}

void barButton(Canvas& c, bool pressed)
{
    if (pressed)
        plate(c, 6, shade(kBlueTop, 0.75), shade(kBlueBottom, 0.72), kBlueEdge);
    else
        plate(c, 6, shade(kBlueTop, 1.1), kBlueBottom, kBlueEdge);
}

// Size is in points; scale 2 and the suffixed naming make the file the "@2x" one. The picture is
// returned by value, so a caller can still change a setting before adding it, as the start pages
// do with their format.
Picture doubled(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture picture;
    picture.name = name;
    picture.size = size;
    picture.scale = 2;
    picture.naming = Naming::Suffixed;
    picture.draw = std::move(draw);
    return picture;
}

} // namespace screens

void addScreenPictures(std::vector<Picture>& out)
{
    using namespace screens;
    // Holds a reference to out, which is fine because this helper is only called within this
    // function. The painters stored in the pictures must not do the same with locals.
    auto skin = [&out](const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw) {
        out.push_back(doubled("skin2/" + name, size, std::move(draw)));
    };
    skin("main_corvela_logo.png", { 137, 28 }, logo);
    skin("help_icon.png", { 36, 36 }, helpIcon);
    skin("project_menu_button.png", { 36, 36 }, [](Canvas& c) { menuButton(c, false); });
    skin("project_menu_button_down.png", { 36, 36 }, [](Canvas& c) { menuButton(c, true); });
    skin("homepage_new.png", { 36, 27 }, newBadge);
    skin("login_button.png", { 302, 51 }, [](Canvas& c) { wideButton(c, "登 录", false); });
    skin("login_button_down.png", { 302, 51 }, [](Canvas& c) { wideButton(c, "登 录", true); });
    // The names mislead: "checked_on" is the empty box and "checked_down" the ticked one.
    skin("checked_on.png", { 26, 22 }, [](Canvas& c) { checkBox(c, false); });
    skin("checked_down.png", { 26, 22 }, [](Canvas& c) { checkBox(c, true); });
    skin("navigationBtn.png", { 204, 54 }, [](Canvas& c) { wideButton(c, "立即体验", false); });
    skin("navigationBtn_down.png", { 204, 54 }, [](Canvas& c) { wideButton(c, "立即体验", true); });
    skin("password_pic.png", { 264, 291 }, forgotPanel);
    skin("box.png", { 154, 32 }, [](Canvas& c) { fieldBox(c, 5); });
    skin("button02.png", { 63, 32 }, [](Canvas& c) { wideButton(c, nullptr, false); });
    skin("button02_down.png", { 63, 32 }, [](Canvas& c) { wideButton(c, nullptr, true); });
    skin("password_delete.png", { 39, 39 }, [](Canvas& c) { closeButton(c, false); });
    skin("password_delete_down.png", { 39, 39 }, [](Canvas& c) { closeButton(c, true); });
    skin("waitingBG.png", { 120, 120 }, waitingBox);

    // The home grid's module icons: all blues, a step apart so that
    // neighbours can be told apart.
    struct Module {
        // The stem of the file name; the loop adds the ending for the idle or the pressed picture.
        const char* name;
        std::uint32_t colour;
        Glyph glyph;
        const char* caption;
    };
    const Module modules[] = {
        { "address_button", 0x3a7fd5, glyphPerson, "通讯录" },
        { "call_button", 0x2b9bc4, glyphPhone, "通话记录" },
        { "assistant_button", 0x4b6fd6, glyphBubble, "企业助理" },
        { "todo_button", 0x3293d2, glyphChecklist, "待办事项" },
        { "group_button", 0x5578cc, glyphGroup, "项目组" },
        { "quickly_rem_button", 0x2f86c9, glyphAlarm, "快捷提醒" },
        { "notice_button", 0x3b6fc0, glyphMegaphone, "企业公告" },
        { "personal_button", 0x4a86dc, glyphCard, "个人信息" },
        { "more_button", 0x71839c, glyphDots, "更多" },
    };
    // Nine rows and two states give eighteen pictures. Colour, glyph, caption and state are copied
    // into each closure, because the table and the loop variables are gone by the time it runs.
    for (const Module& module : modules) {
        for (bool pressed : { false, true }) {
            skin(std::string(module.name) + (pressed ? "_down.png" : ".png"), { 96, 96 },
                [colour = rgb(module.colour), glyph = module.glyph, caption = std::string(module.caption), pressed](
                    Canvas& c) { moduleIcon(c, colour, glyph, caption, pressed); });
        }
    }

    // The start pages, for the 480- and the 568-point screens.
    for (int page = 0; page < kStartPageCount; ++page) {
        for (int height : { 480, 568 }) {
            // Page 0 becomes "navigation_0.jpg" for the 480-point screen and
            // "navigation_0_1136.jpg" for the other, 1136 being 568 points at two pixels each.
            const std::string name
                = "navigation_" + std::to_string(page) + (height == 568 ? "_1136" : "") + ".jpg";
            // The cast is needed, as an int variable can't be narrowed to double inside braces.
            // JPEG has no transparency, and that is no loss here: startPage fills the whole canvas
            // first.
            Picture picture = doubled("skin2/" + name, { 320, double(height) }, [page](Canvas& c) { startPage(c, page); });
            picture.format = Format::JPEG;
            picture.quality = 0.82;
            out.push_back(std::move(picture));
        }
    }

    // The sign-up screen's.
    auto top = [&out](const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw) {
        // No folder prefix, unlike the skin helper, so these land at the top level.
        out.push_back(doubled(name, size, std::move(draw)));
    };
    top("Assistant_bg.png", { 320, 480 },
        [](Canvas& c) { c.fillAll(Paint::vertical(0, 480, rgb(0xf4f7fb), rgb(0xdbe4ef))); });
    top("Registration_Input_bg.png", { 312, 202 }, [](Canvas& c) { plate(c, 10, kWhite, rgb(0xf3f6fa), rgb(0xc9d3df)); });
    top("Registration_Input.png", { 284, 44 }, [](Canvas& c) { fieldBox(c, 6); });
    top("button_background1.png", { 24, 32 }, [](Canvas& c) { barButton(c, false); });
    top("button_background1_press.png", { 24, 32 }, [](Canvas& c) { barButton(c, true); });
    top("Corvela_assistant_orang_button.png", { 24, 36 }, [](Canvas& c) { orangeButton(c, false); });
    top("Corvela_assistant_orang_button_press.png", { 24, 36 }, [](Canvas& c) { orangeButton(c, true); });
}

} // namespace art
