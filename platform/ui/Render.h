#pragma once
// Draws a view tree into a picture, as a person would see it on the phone:
// the view's bounds at `scale` pixels per point (the screen's by default).
// A window is drawn over black, the bare screen, as far as the screen shows
// it, with the status bar on top unless the application hides it; any other
// view over transparency. Lays out what needs layout first. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/Types.h"

namespace ui {

class View;

std::shared_ptr<Image> renderToImage(View& view, double scale = 0);
// False when the file cannot be written.
bool renderToPNG(View& view, const std::string& path, double scale = 0);

} // namespace ui
