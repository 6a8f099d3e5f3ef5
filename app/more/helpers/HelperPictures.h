#pragma once
// The pictures the little-helper screens share: skin images by name, and
// the orange button plate of the install and uninstall buttons. Main thread
// only.

#include <memory>
#include <string_view>

namespace gfx {
class Image;
}
namespace ui {
class Button;
}

namespace helperpictures {

constexpr const char* kBackground = "Assistant_bg.png";
constexpr const char* kOrangeButton = "Corvela_assistant_orang_button.png";
constexpr const char* kOrangeButtonPressed = "Corvela_assistant_orang_button_press.png";

// The skin image `name`; null when missing.
std::shared_ptr<gfx::Image> skinImage(std::string_view name);
// The orange plates (normal, highlighted), stretched to the button, and a
// white bold 18-point title.
void setOrangeButtonImages(ui::Button& button);

} // namespace helperpictures
