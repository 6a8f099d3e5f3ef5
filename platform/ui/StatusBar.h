#pragma once
// The phone's status bar as the screen draws it over the top 20 points:
// signal bars and the carrier's name on the left, the time of day (from the
// run loop's clock, local time) in the middle, the battery on the right. Its
// look follows the application's status bar style. Main thread only.

#include <string>

#include "platform/ui/Types.h"

namespace gfx {
class DrawingContext;
}

namespace ui {

// "H:MM" of `epochSeconds` in local time, as the bar shows it.
std::string statusBarTime(double epochSeconds);

// Draws the bar into `frame` with the application's carrier, battery and
// style and the clock's current time.
void drawStatusBar(gfx::DrawingContext& context, const Rect& frame);

} // namespace ui
