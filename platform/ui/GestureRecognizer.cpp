/*
 * Runs the state machine shared by the gesture recognisers. handleTouches records the touches and
 * calls a subclass hook, which moves the gesture on through setState. There the start may be held
 * back for another recogniser or refused by the delegate or a view; otherwise the observer, the
 * waiting recognisers and the actions are told, in that order. reset must follow a finished
 * gesture before the next can start from Possible.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <utility>

#include "platform/ui/View.h"

namespace ui {

void GestureRecognizer::addTarget(const void* target, Action action)
{
    if (action)
        m_targets.push_back({ target, std::move(action) });
}

void GestureRecognizer::removeTarget(const void* target)
{
    std::erase_if(m_targets, [&](const Target& t) { return !target || t.target == target; });
}

void GestureRecognizer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // Only a gesture in progress (Began or Changed) is cancelled. One that has Ended keeps its
    // state, and one still Possible is left alone.
    if (!enabled && isRecognized() && m_state != GestureState::Ended)
        setState(GestureState::Cancelled);
}

// Averages the tracked touches: fingers at x 10 and 30 give 20. With no touches it returns the
// origin, which also avoids dividing by zero.
Point GestureRecognizer::locationInView(const View* view) const
{
    if (m_touches.empty())
        return {};
    Point sum;
    for (auto& touch : m_touches) {
        Point p = touch->locationInView(view);
        sum.x += p.x;
        sum.y += p.y;
    }
    return { sum.x / m_touches.size(), sum.y / m_touches.size() };
}

void GestureRecognizer::handleTouches(TouchPhase phase, const TouchSet& touches, const Event& event)
{
    // New touches are stored before the hook runs, so the hook can already use locationInView and
    // numberOfTouches. A touch already tracked is not added twice.
    if (phase == TouchPhase::Began) {
        for (auto& touch : touches) {
            if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end())
                m_touches.push_back(touch);
        }
    }
    switch (phase) {
    case TouchPhase::Began:
        touchesBegan(touches, event);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        touchesMoved(touches, event);
        break;
    case TouchPhase::Ended:
        touchesEnded(touches, event);
        break;
    case TouchPhase::Cancelled:
        touchesCancelled(touches, event);
        break;
    }
    // Still waiting (for a second tap, say): lifted fingers are gone.
    if ((phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) && m_state == GestureState::Possible) {
        // Once the state has left Possible, lifted touches stay until reset, so actions can still
        // ask for the location.
        std::erase_if(
            m_touches, [&](auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
    }
}

void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&)
{
    setState(isRecognized() ? GestureState::Cancelled : GestureState::Failed);
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other)
{
    if (!other || other.get() == this)
        return;
    // Both links are weak, so neither recogniser keeps the other alive. This one remembers a
    // single `other`, and a later call replaces it.
    m_requiredToFail = other;
    other->m_waitingOnThis.push_back(weak_from_this());
}

void GestureRecognizer::failIfUndecided()
{
    // A recogniser holding a start back has decided already and must stay Possible until the other
    // one's outcome arrives.
    if (m_state == GestureState::Possible && m_waitingState == GestureState::Possible)
        setState(GestureState::Failed);
}

// Settles a held start. A single tap holding Ended while a double tap is pending moves to Ended if
// the double tap fails, and to Failed if it is recognised.
void GestureRecognizer::otherDecided(bool recognized)
{
    if (m_waitingState == GestureState::Possible || m_state != GestureState::Possible)
        return;
    const GestureState held = m_waitingState;
    m_waitingState = GestureState::Possible;
    // The other one has decided: no more waiting on it for this state change.
    auto other = std::exchange(m_requiredToFail, {});
    setState(recognized ? GestureState::Failed : held);
    // The requirement is put back so that it applies to the next gesture too.
    m_requiredToFail = other;
}

void GestureRecognizer::reset()
{
    m_waitingState = GestureState::Possible;
    // Written directly rather than through setState, so a reset reaches no observer, action or
    // waiting recogniser.
    m_state = GestureState::Possible;
    m_touches.clear();
    m_touchedView.reset();
    didReset();
}

void GestureRecognizer::setState(GestureState state)
{
    // Changed may repeat, since each move of a continuous gesture reports it. Other repeats would
    // run the actions twice.
    if (state == m_state && state != GestureState::Changed)
        return;
    bool starting = m_state == GestureState::Possible && (state == GestureState::Began || state == GestureState::Ended);
    if (starting) {
        auto other = m_requiredToFail.lock();
        // Waits only while the other is undecided and has an observer. The wanted state is parked
        // and m_state stays Possible until otherDecided picks it up.
        if (other && other->m_state == GestureState::Possible && other->m_stateObserver) {
            m_waitingState = state;
            return;
        }
        // The delegate, the recogniser's own view and the view first touched are asked in turn.
        // One refusal turns the start into Failed, and the touched view is skipped if it is the
        // own view.
        bool allowed = !m_delegate || m_delegate->gestureRecognizerShouldBegin(*this);
        if (allowed && m_view)
            allowed = m_view->gestureRecognizerShouldBegin(*this);
        auto touched = m_touchedView.lock();
        if (allowed && touched && touched.get() != m_view)
            allowed = touched->gestureRecognizerShouldBegin(*this);
        if (!allowed)
            state = GestureState::Failed;
    }
    m_state = state;
    if (m_stateObserver)
        m_stateObserver();
    if (state != GestureState::Changed && state != GestureState::Possible) {
        // Began already counts as recognised, so waiting recognisers fail at the start of a
        // continuous gesture, not at its end.
        const bool recognized = isRecognized();
        for (auto& weak : std::vector(m_waitingOnThis))
            if (auto waiting = weak.lock())
                waiting->otherDecided(recognized);
    }
    if (state == GestureState::Failed || state == GestureState::Possible)
        return;
    // An action may remove targets or the recogniser itself.
    auto targets = m_targets;
    for (auto& t : targets)
        t.action(*this);
}

} // namespace ui
