// The events tab's pictures (skin folder, two pixels per point): the week
// bar's arrows (the bar itself is the team screens' strip), the two segment buttons, the day header, the card's
// icon, fold buttons and delete button, and the two empty-week lines.

#include <string>

#include "platform/graphics/Font.h"
#include "tools/art/Catalogue.h"

namespace art {
namespace events {

const gfx::Color kWhite = rgb(0xffffff);
const gfx::Color kInk = rgb(0x4a5360);


// A round arrow button pointing left or right.
void arrow(Canvas& c, bool left, bool pressed)
{
    const gfx::Size size = c.size();
    const double r = size.width / 2;
    c.circle(r, r, r - 0.5, pressed ? rgb(0x075a7a) : rgb(0x09759e));
    const double d = left ? -1 : 1;
    c.polygon({ { r + d * r * 0.45, r }, { r - d * r * 0.25, r - r * 0.45 }, { r - d * r * 0.25, r + r * 0.45 } }, kWhite);
}

void segment(Canvas& c, const std::string& caption, bool selected)
{
    const gfx::Size size = c.size();
    const gfx::Color top = selected ? rgb(0x3b78c4) : rgb(0xf4f6f8);
    const gfx::Color bottom = selected ? rgb(0x24569a) : rgb(0xd5dbe2);
    c.fillAll(Paint::vertical(0, size.height, top, bottom));
    c.rect(0, 0, size.width, 1, rgb(0x9aa4b0));
    c.text(caption, gfx::Font::boldSystem(16), selected ? kWhite : kInk, size.width / 2, size.height / 2 + 6,
           TextAnchor::Center);
}

// The day header: a soft bar with rounded ends (stretched between its caps).
void dayHeader(Canvas& c)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 5, rgb(0xb9c6d4));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 4, Paint::vertical(0, size.height, rgb(0xf3f7fb), rgb(0xdbe5ef)));
}

void cardIcon(Canvas& c)
{
    c.roundedRect(1, 2, 18, 17, 3, rgb(0x2f86c6));
    c.rect(3, 7, 14, 10, kWhite);
    c.capsule({ 6, 1 }, { 6, 5 }, 2, rgb(0x1f5f90));
    c.capsule({ 14, 1 }, { 14, 5 }, 2, rgb(0x1f5f90));
    c.stroke({ { 6, 12 }, { 9, 15 }, { 14, 9 } }, 1.6, rgb(0x2f86c6));
}

// A small chevron in the 75-point button, level with the description's
// line (the button reaches past the card's right edge): down to unfold, up
// to fold.
void foldChevron(Canvas& c, bool down, bool pressed)
{
    const gfx::Color ink = pressed ? rgb(0x075a7a) : rgb(0x8a96a3);
    const double cx = 34, cy = down ? 37 : 51;
    const double d = down ? 1 : -1;
    c.stroke({ { cx - 6, cy - d * 3 }, { cx, cy + d * 3 }, { cx + 6, cy - d * 3 } }, 2, ink);
}

void deleteButton(Canvas& c, bool pressed)
{
    const gfx::Size size = c.size();
    c.roundedRect(0, 0, size.width, size.height, 5, pressed ? rgb(0x9c1f1f) : rgb(0xb52a2a));
    c.roundedRect(1, 1, size.width - 2, size.height - 2, 4,
                  Paint::vertical(0, size.height, pressed ? rgb(0xb83434) : rgb(0xe55a5a), pressed ? rgb(0xa02424) : rgb(0xc93636)));
}

void emptyLine(Canvas& c, const std::string& text)
{
    c.text(text, gfx::Font::system(14), rgb(0x8a929c), c.size().width / 2, 13, TextAnchor::Center);
}

} // namespace events

void addEventPictures(std::vector<Picture>& out)
{
    using namespace events;
    out.push_back(doubledSkinPicture("todo_left.png", { 23, 23 }, [](Canvas& c) { arrow(c, true, false); }));
    out.push_back(doubledSkinPicture("todo_left_selected.png", { 23, 23 }, [](Canvas& c) { arrow(c, true, true); }));
    out.push_back(doubledSkinPicture("todo_right.png", { 23, 23 }, [](Canvas& c) { arrow(c, false, false); }));
    out.push_back(doubledSkinPicture("todo_right_selected.png", { 23, 23 }, [](Canvas& c) { arrow(c, false, true); }));
    const gfx::Size half { 160, 48 };
    out.push_back(doubledSkinPicture("todo_l_button.png", half, [](Canvas& c) { segment(c, "未完成", false); }));
    out.push_back(doubledSkinPicture("todo_l_button_down.png", half, [](Canvas& c) { segment(c, "未完成", true); }));
    out.push_back(doubledSkinPicture("todo_r_button.png", half, [](Canvas& c) { segment(c, "已完成", false); }));
    out.push_back(doubledSkinPicture("todo_r_button_down.png", half, [](Canvas& c) { segment(c, "已完成", true); }));
    out.push_back(doubledSkinPicture("todo_time.png", { 20, 36 }, dayHeader));
    out.push_back(doubledSkinPicture("todo_icon.png", { 20, 20 }, cardIcon));
    out.push_back(doubledSkinPicture("todo_cell_xiala.png", { 75, 75 }, [](Canvas& c) { foldChevron(c, true, false); }));
    out.push_back(doubledSkinPicture("todo_cell_xiala_selected.png", { 75, 75 }, [](Canvas& c) { foldChevron(c, true, true); }));
    out.push_back(doubledSkinPicture("todo_cell_shangla.png", { 75, 75 }, [](Canvas& c) { foldChevron(c, false, false); }));
    out.push_back(doubledSkinPicture("todo_cell_shangla_selected.png", { 75, 75 }, [](Canvas& c) { foldChevron(c, false, true); }));
    out.push_back(doubledSkinPicture("todo_delete_button.png", { 48, 26 }, [](Canvas& c) { deleteButton(c, false); }));
    out.push_back(doubledSkinPicture("todo_delete_button_down.png", { 48, 26 }, [](Canvas& c) { deleteButton(c, true); }));
    out.push_back(doubledSkinPicture("daiban_noFuture.png", { 184, 16 }, [](Canvas& c) { emptyLine(c, "本周没有待办事项"); }));
    out.push_back(doubledSkinPicture("daiban_noPast.png", { 183.5, 16 }, [](Canvas& c) { emptyLine(c, "本周没有已完成事项"); }));
}

} // namespace art
