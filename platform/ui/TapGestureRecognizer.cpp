/*
 * Follows a touch sequence from the point noted in touchesBegan: touchesMoved fails it once the
 * fingers stray too far, and touchesEnded compares finger and tap counts.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
    m_start = locationInView(nullptr);
    if (int(numberOfTouches()) > m_touchesRequired)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
    Point now = locationInView(nullptr);
    if (std::hypot(now.x - m_start.x, now.y - m_start.y) > kAllowableMovement)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& ended, const Event&)
{
    if (state() != GestureState::Possible)
        return;
    // With two taps required, a count of 1 leaves the state alone, 2 ends the gesture and 3 fails
    // it.
    int taps = ended.empty() ? 0 : ended.front()->tapCount();
    if (int(numberOfTouches()) != m_touchesRequired || taps > m_taps)
        setState(GestureState::Failed);
    else if (taps == m_taps)
        setState(GestureState::Ended);
    // Fewer taps: wait for the next one.
}

} // namespace ui
