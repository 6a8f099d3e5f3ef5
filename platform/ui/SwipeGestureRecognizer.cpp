/*
 * Judges a stroke once, when touches end, by comparing the end point with the saved start; the
 * path and speed in between play no part.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

void SwipeGestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
    m_start = locationInView(nullptr);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    if (state() != GestureState::Possible)
        return;
    Point end = locationInView(nullptr);
    double dx = end.x - m_start.x;
    double dy = end.y - m_start.y;
    unsigned stroke = 0;
    // The larger movement must be at least twice the other: 40 across and 15 down is Right, 40 and
    // 25 fails.
    if (std::abs(dx) >= kMinimumDistance && std::abs(dy) <= std::abs(dx) / 2)
        stroke = dx > 0 ? Right : Left;
    else if (std::abs(dy) >= kMinimumDistance && std::abs(dx) <= std::abs(dy) / 2)
        stroke = dy > 0 ? Down : Up;
    bool matches = stroke != 0 && (m_direction & stroke) && int(numberOfTouches()) == m_touchesRequired;
    setState(matches ? GestureState::Ended : GestureState::Failed);
}

} // namespace ui
