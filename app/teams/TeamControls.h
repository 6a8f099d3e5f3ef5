#pragma once
// Controls the team screens share: their toast, the text buttons on the
// title bar, picture buttons and the member chips of the new-team and
// leave-team boxes. Main thread only.

#include "platform/ui/Button.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace teamcontrols {

// The team screens' toast: at the top, 70 points down.
void topToast(const std::string& text, double seconds = 1.5);

// Shows the bar's right button as the screen's done button.
void showDoneButton(ui::Button& button, const void* owner, std::function<void()> action);

// A 14-point white title on the bar's stretched button picture.
std::shared_ptr<ui::Button> barTextButton(const ui::Rect& frame, const std::string& title);

// A button drawn by its two pictures, normal and pressed.
std::shared_ptr<ui::Button> pictureButton(const ui::Rect& frame, const char* normal, const char* pressed);

// One chip per name, laid out in rows from the top left of their box; each
// carries its corner mark (hidden), showing `markImage`. Tags and actions
// are the caller's.
struct MemberChip {
    std::shared_ptr<ui::Button> chip;
    std::shared_ptr<ui::Button> mark;
};
std::vector<MemberChip> memberChips(const std::vector<std::string>& names, const char* markImage);

// The height the chips take: the bottom of the last one, or nothing.
double chipsHeight(const std::vector<MemberChip>& chips);

} // namespace teamcontrols
