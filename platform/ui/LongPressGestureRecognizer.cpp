/*
 * Turns one delayed run-loop callback, armed at touch down, into the states of a press.
 * touchesBegan stores the start point and arms the timer, whose callback moves Possible to Began;
 * touchesMoved and touchesEnded then read state() to tell a recognised press from one still
 * waiting. m_timer is 0 when no callback is pending.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer()
{
    cancelTimer();
}

void LongPressGestureRecognizer::cancelTimer()
{
    if (m_timer)
        platform::RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet&, const Event&)
{
    if (int(numberOfTouches()) != m_touchesRequired) {
        cancelTimer();
        setState(GestureState::Failed);
        return;
    }
    m_start = locationInView(nullptr);
    cancelTimer();
    // The callback may use this only after the weak pointer locks, which also keeps the recognizer
    // alive while setState runs.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    m_timer = platform::RunLoop::main().performAfterDelay(m_minimumDuration, [this, weak] {
        auto self = weak.lock();
        if (!self)
            return;
        m_timer = 0;
        if (state() == GestureState::Possible)
            setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet&, const Event&)
{
    if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
        return;
    }
    Point now = locationInView(nullptr);
    // Straight distance from the start, not path length: with 10 allowed, 6 across and 8 down is
    // exactly 10 and still waits.
    if (std::hypot(now.x - m_start.x, now.y - m_start.y) > m_allowableMovement) {
        cancelTimer();
        setState(GestureState::Failed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const Event&)
{
    cancelTimer();
    bool held = state() == GestureState::Began || state() == GestureState::Changed;
    setState(held ? GestureState::Ended : GestureState::Failed);
}

void LongPressGestureRecognizer::didReset()
{
    cancelTimer();
}

} // namespace ui
