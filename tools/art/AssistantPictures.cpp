// The assistant screens' pictures: the list's row backgrounds and the
// portrait frame, the first-visit guide, the profile page's four boxes, the
// introduction bubbles, and the management screen's cards, chief seal, tip
// bar and close button.

#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace assistant {

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kLine = rgb(0xd5dbe3);
const gfx::Color kInk = rgb(0x2f3b4a);
const gfx::Color kBlue = rgb(0x3b7bd0);

void rowBackground(Canvas& c, const gfx::Color& top, const gfx::Color& bottom)
{
    c.fillAll(Paint::vertical(0, c.size().height, top, bottom));
}

// A white card with rounded corners where its box starts (`roundTop`) or
// ends (`roundBottom`), edged in light grey; a title box is tinted.
void box(Canvas& c, bool roundTop, bool roundBottom, bool title)
{
    const gfx::Size size = c.size();
    const double r = 8;
    const Paint fill = title ? Paint::vertical(0, size.height, rgb(0xf4f8fd), rgb(0xe6eef8)) : Paint(kWhite);
    const double top = roundTop ? 0 : -r;
    const double bottom = roundBottom ? size.height : size.height + r;
    c.roundedRect(0, top, size.width, bottom - top, r, kLine);
    c.roundedRect(1, top + 1, size.width - 2, bottom - top - 2, r - 1, fill);
}

// The speech bubble behind an introduction: a rounded body with a tail at
// the lower left.
void bubble(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height - 10, 10, kLine);
    c.roundedRect(1, 1, size.width - 2, size.height - 12, 9, rgb(0xfffdf3));
    c.polygon({ { 22, size.height - 11 }, { 18, size.height }, { 36, size.height - 11 } }, rgb(0xfffdf3));
}

// The first visit's guide: the list dimmed, a hand pointing at the first row
// and the two hints a person needs.
void guide(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(gfx::Color(0, 0, 0, 0.62));
    c.roundedRect(6, 66, size.width - 12, 62, 8, gfx::Color(1, 1, 1, 0.18));
    c.ring(40, 96, 26, 3, kWhite);
    c.text("点一下助理，和TA对话", gfx::Font::boldSystem(20), kWhite, size.width / 2, 190, TextAnchor::Center);
    c.text("未聊过的助理会先显示资料页", gfx::Font::system(15), rgb(0xdfe8f5), size.width / 2, 222,
        TextAnchor::Center);
    c.text("有新消息时头像上会出现红色数字", gfx::Font::system(15), rgb(0xdfe8f5), size.width / 2, 248,
        TextAnchor::Center);
    c.roundedRect(size.width / 2 - 60, 300, 120, 40, 20, kBlue);
    c.text("知道了", gfx::Font::boldSystem(17), kWhite, size.width / 2, 326, TextAnchor::Center);
}

// The management screen's row: a raised white card (or a pressed blue one).
void card(Canvas& c, const gfx::Color& top, const gfx::Color& bottom)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 1, size.width, size.height - 1, 8, gfx::Color(0, 0, 0, 0.10));
    c.roundedRect(0, 0, size.width, size.height - 2, 8, kLine);
    c.roundedRect(1, 1, size.width - 2, size.height - 4, 7, Paint::vertical(0, size.height, top, bottom));
}

// The chief's seal over the card's top right corner (the card's corner lies
// at 59, 12): a gold medal with two ribbon tails, reading "首席".
void chiefSeal(Canvas& c)
{
    const gfx::Color ribbon = rgb(0xc0392b);
    c.polygon({ { 40, 26 }, { 34, 50 }, { 41, 46 }, { 45, 52 }, { 49, 30 } }, ribbon);
    c.polygon({ { 52, 30 }, { 56, 52 }, { 60, 46 }, { 67, 50 }, { 61, 26 } }, ribbon);
    c.circle(50, 19, 17, rgb(0xb7791f));
    c.circle(50, 19, 15.5, Paint::vertical(3, 35, rgb(0xf9d66b), rgb(0xe0a526)));
    c.ring(50, 19, 12.5, 1, gfx::Color(1, 1, 1, 0.8));
    c.text("首席", gfx::Font::boldSystem(11), kWhite, 50, 23, TextAnchor::Center);
}

// The tip bar: a pale yellow band with a line below it.
void tipBar(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0xfff8dc), rgb(0xfcefc0)));
    c.rect(0, size.height - 1, size.width, 1, rgb(0xe8d9a0));
}

// A small round close button.
void closeButton(Canvas& c)
{
    const gfx::Size size = c.size();
    const double r = size.width / 2;
    c.circle(r, r, r - 1, rgb(0x9aa3ad));
    c.capsule({ r - 4, r - 4 }, { r + 4, r + 4 }, 2, kWhite);
    c.capsule({ r + 4, r - 4 }, { r - 4, r + 4 }, 2, kWhite);
}

// The tail bar's band under its buttons.
void tailBand(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x4a5563), rgb(0x262c35)));
    c.rect(0, 0, size.width, 1, rgb(0x6d7a8b));
}

// A round key of the tail bar.
void roundKey(Canvas& c, double r, const gfx::Color& top, const gfx::Color& bottom)
{
    const gfx::Size size = c.size();
    c.circle(size.width / 2, size.height / 2, r + 1.5, rgb(0x1b2028));
    c.circle(size.width / 2, size.height / 2, r, Paint::vertical(size.height / 2 - r, size.height / 2 + r, top, bottom));
}

// The text button: a speech bubble with three lines of writing.
void messageIcon(Canvas& c)
{
    roundKey(c, 17, rgb(0x7fb2ee), rgb(0x3b7bd0));
    c.roundedRect(11, 10, 22, 15, 4, kWhite);
    c.polygon({ { 15, 24 }, { 14, 30 }, { 21, 24 } }, kWhite);
    for (double y : { 14.0, 17.5, 21.0 })
        c.rect(14, y, 16, 1.5, kBlue);
}

// The call button: a handset on green.
void callKey(Canvas& c)
{
    roundKey(c, 17, rgb(0x7ed68b), rgb(0x2f9c43));
    c.capsule({ 15, 13 }, { 29, 27 }, 5, kWhite);
    c.circle(15, 13, 4.5, kWhite);
    c.circle(29, 27, 4.5, kWhite);
}

// The share button: three linked dots on orange.
void shareKey(Canvas& c)
{
    roundKey(c, 16, rgb(0xf7b267), rgb(0xe0762b));
    c.stroke({ { 24, 12.5 }, { 14, 19.5 }, { 24, 26.5 } }, 2, kWhite);
    c.circle(24, 12.5, 3.5, kWhite);
    c.circle(14, 19.5, 3.5, kWhite);
    c.circle(24, 26.5, 3.5, kWhite);
}

// The picture the conversation shares: the assistant's bubble on a sky.
void sharePicture(Canvas& c)
{
    const gfx::Size size = c.size();
    c.fillAll(Paint::vertical(0, size.height, rgb(0x8ec5f4), rgb(0x3b7bd0)));
    c.circle(size.width * 0.78, size.height * 0.22, size.width * 0.1, rgb(0xfff1b8));
    c.roundedRect(size.width * 0.16, size.height * 0.38, size.width * 0.68, size.height * 0.34, 14, kWhite);
    c.polygon({ { size.width * 0.3, size.height * 0.71 }, { size.width * 0.26, size.height * 0.84 },
                { size.width * 0.42, size.height * 0.71 } }, kWhite);
    for (int line = 0; line < 3; ++line)
        c.rect(size.width * 0.24, size.height * (0.45 + 0.07 * line), size.width * (line == 2 ? 0.3 : 0.52),
               size.height * 0.03, rgb(0x3b7bd0));
}

// The talk button: a large microphone key.
void talkIcon(Canvas& c)
{
    const gfx::Size size = c.size();
    const double cx = size.width / 2;
    roundKey(c, 38, rgb(0xf5a35c), rgb(0xd9661f));
    c.capsule({ cx, 24 }, { cx, 44 }, 14, kWhite);
    c.arcStroke(cx, 42, 13, 0, 3.14159, 3, kWhite);
    c.rect(cx - 1.5, 55, 3, 8, kWhite);
    c.rect(cx - 8, 62, 16, 3, kWhite);
}

// The record overlay's dark rounded panel.
void hornPanel(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 14, gfx::Color(0, 0, 0, 0.68));
}

// A horn with `waves` sound waves in front of it.
void horn(Canvas& c, int waves)
{
    c.polygon({ { 8, 24 }, { 18, 24 }, { 32, 12 }, { 32, 50 }, { 18, 38 }, { 8, 38 } }, kWhite);
    for (int i = 0; i < waves; ++i)
        c.arcStroke(34, 31, 10 + 9 * i, -0.8, 0.8, 3, kWhite);
}

} // namespace assistant

void addAssistantPictures(std::vector<Picture>& out)
{
    using namespace assistant;
    out.push_back(doubledSkinPicture("assistant_bg_white.png", { 320, 65 },
        [](Canvas& c) { rowBackground(c, rgb(0xffffff), rgb(0xf6f8fb)); }));
    out.push_back(doubledSkinPicture("assistant_bg_blue.png", { 320, 65 },
        [](Canvas& c) { rowBackground(c, rgb(0xd8e7fa), rgb(0xbfd6f3)); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_list_Photo_bg.png", { 54, 55 }, [](Canvas& c) {
        c.roundedRect(0, 0, 54, 55, 6, kLine);
        c.roundedRect(1, 1, 52, 53, 5, kWhite);
    }));
    out.push_back(doubledSkinPicture("Corvela_assistant_initial.png", { 320, 480 }, guide));
    const struct {
        const char* name;
        double height;
        bool roundTop, roundBottom, title;
    } boxes[] = {
        { "assistant_box_a.png", 30, true, false, true },
        { "assistant_box_b.png", 50, false, true, false },
        { "assistant_box_c.png", 30, true, false, true },
        { "assistant_box_d.png", 50, false, true, false },
    };
    // Plain pixels: the profile page reads them 301 points wide.
    for (const auto& b : boxes) {
        Picture picture;
        picture.name = std::string("skin2/") + b.name;
        picture.size = { 301, b.height };
        picture.draw = [b](Canvas& c) { box(c, b.roundTop, b.roundBottom, b.title); };
        out.push_back(picture);
    }
    out.push_back(doubledSkinPicture("Corvela_assistant_list_bg.png", { 305, 71 },
        [](Canvas& c) { card(c, kWhite, rgb(0xf4f7fb)); }));
    out.push_back(doubledSkinPicture("Corvela_assistant_list_Press_bg.png", { 305, 71 },
        [](Canvas& c) { card(c, rgb(0xdbe9fb), rgb(0xc4d9f4)); }));
    out.push_back(doubledSkinPicture("first1.png", { 68, 63 }, chiefSeal));
    out.push_back(doubledSkinPicture("remindbg.png", { 320, 29 }, tipBar));
    out.push_back(doubledSkinPicture("close.png", { 20, 20 }, closeButton));
    out.push_back(doubledSkinPicture("popo.png", { 132, 74 }, bubble));
    out.push_back(doubledSkinPicture("popo_mid.png", { 164, 91 }, bubble));
    out.push_back(doubledSkinPicture("popo_big.png", { 181, 106 }, bubble));
    // The conversation's tail bar and its record overlay.
    out.push_back(doubledSkinPicture("sound_bg.png", { 320, 34 }, tailBand));
    out.push_back(doubledSkinPicture("message_icon.png", { 44, 39 }, messageIcon));
    out.push_back(doubledSkinPicture("call_icon.png", { 44, 39 }, callKey));
    out.push_back(doubledSkinPicture("sound_icon.png", { 90, 85 }, talkIcon));
    out.push_back(doubledSkinPicture("share_icon.png", { 38, 39 }, shareKey));
    // Served by the development server; the demo seed links to it.
    Picture share;
    share.destination = Destination::DevServer;
    share.name = "share/WeiBoShareImage.png";
    share.size = { 200, 200 };
    share.draw = sharePicture;
    out.push_back(share);
    out.push_back(doubledSkinPicture("Corvela_assistant_Horn_bg.png", { 165, 165 }, hornPanel));
    for (int waves = 0; waves < 4; ++waves)
        out.push_back(doubledSkinPicture("Corvela_assistant_Horn_0" + std::to_string(waves) + ".png", { 76, 62 },
            [waves](Canvas& c) { horn(c, waves); }));
}

} // namespace art
