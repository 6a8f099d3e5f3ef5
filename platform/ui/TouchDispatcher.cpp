/*
 * Runs a touch sequence in steps: begin hit-tests the fingers and gathers recognisers, then move,
 * end and cancel send their phase through deliver. m_active guards the order, so a second begin
 * before end or cancel returns null. Within a phase the recognisers go first, settleRecognizers
 * looks for a winner, and the views are served last unless a winner has cancelled their touches.
 * Recognisers still undecided after end stay in m_recognizers for the next begin, so one
 * dispatcher can carry a multi-tap; the destructor fails and resets what is left.
 */
#include "platform/ui/TouchDispatcher.h"

#include <algorithm>
#include <map>

#include "platform/core/Clock.h"
#include "platform/ui/MenuController.h"

namespace ui {
namespace {

bool isFinal(GestureState state)
{
    return state == GestureState::Ended || state == GestureState::Failed || state == GestureState::Cancelled;
}

} // namespace

TouchDispatcher::TouchDispatcher(View& root)
    : m_root(root.weak_from_this())
{
}

TouchDispatcher::~TouchDispatcher()
{
    // finish empties the recogniser list, so the Cancelled phase has to go out before it.
    if (m_active)
        cancel();
    finish();
}

std::shared_ptr<View> TouchDispatcher::begin(const std::vector<Point>& points, int tapCount)
{
    auto root = m_root.lock();
    if (!root || points.empty() || m_active)
        return nullptr;
    // Hit testing reads frames, so pending layout is applied first.
    root->layoutIfNeeded();
    m_fingers.clear();
    m_viewTouchesCancelled = false;
    double now = platform::Clock::now();
    Event probe { {}, now };
    for (Point p : points) {
        auto touch = std::make_shared<Touch>(*root, p, tapCount, now);
        View* hit = root->hitTest(p, &probe);
        std::shared_ptr<View> view = hit ? hit->shared_from_this() : nullptr;
        touch->setView(view);
        m_fingers.push_back({ touch, view });
    }
    // A touch anywhere but on the edit menu puts it away.
    MenuController::sharedMenuController().touchBegan(m_fingers.front().view.get());
    // The first finger's view and its ancestors supply the recognisers; the touches of the other
    // fingers are offered to these same recognisers.
    if (m_fingers.front().view)
        collectRecognizers(*m_fingers.front().view);
    // Set before delivery, because settleRecognizers cancels view touches only while m_active is
    // true.
    m_active = true;
    deliver(TouchPhase::Began);
    return m_fingers.front().view;
}

void TouchDispatcher::collectRecognizers(View& hit)
{
    for (View* v = &hit; v; v = v->superview()) {
        for (auto& recognizer : v->gestureRecognizers()) {
            if (!recognizer->isEnabled())
                continue;
            // A recogniser left undecided by the previous tap is still listed; adding it again
            // would hand it the same touches twice.
            if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) != m_recognizers.end())
                continue;
            recognizer->m_touchedView = hit.weak_from_this();
            // Lets a recogniser that decides between two phases settle the others at once. The
            // lambda holds a bare this, so the observer is cleared whenever a recogniser leaves
            // the list.
            recognizer->m_stateObserver = [this] { settleRecognizers(); };
            m_recognizers.push_back(recognizer);
        }
    }
}

void TouchDispatcher::move(const std::vector<Point>& points)
{
    if (!m_active)
        return;
    double now = platform::Clock::now();
    // With two fingers and one point only the first finger moves; spare points are ignored.
    for (std::size_t i = 0; i < m_fingers.size() && i < points.size(); ++i)
        m_fingers[i].touch->moveTo(points[i], now);
    deliver(TouchPhase::Moved);
}

void TouchDispatcher::end()
{
    if (!m_active)
        return;
    // m_active is still true here, so a recogniser that recognises on the lift can turn the views'
    // touchesEnded into touchesCancelled.
    deliver(TouchPhase::Ended);
    m_active = false;
}

void TouchDispatcher::cancel()
{
    if (!m_active)
        return;
    deliver(TouchPhase::Cancelled);
    m_active = false;
}

void TouchDispatcher::deliver(TouchPhase phase)
{
    Event event { {}, platform::Clock::now() };
    for (auto& finger : m_fingers) {
        finger.touch->setPhase(phase);
        event.touches.push_back(finger.touch);
    }
    for (auto& recognizer : std::vector(m_recognizers)) {
        if (isFinal(recognizer->state()) || recognizer->view() == nullptr)
            continue;
        TouchSet accepted;
        for (auto& touch : event.touches) {
            auto* delegate = recognizer->delegate();
            // The delegate is asked at Began alone. In later phases the filter below keeps just
            // the touches found in the recogniser's own touches().
            if (phase != TouchPhase::Began || !delegate
                || delegate->gestureRecognizerShouldReceiveTouch(*recognizer, *touch))
                accepted.push_back(touch);
        }
        if (phase != TouchPhase::Began) {
            std::erase_if(accepted, [&](auto& t) {
                auto& own = recognizer->touches();
                return std::find(own.begin(), own.end(), t) == own.end();
            });
        }
        if (!accepted.empty())
            recognizer->handleTouches(phase, accepted, event);
    }
    settleRecognizers();
    if (!m_viewTouchesCancelled)
        deliverToViews(phase, event);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        std::erase_if(m_recognizers, [](auto& recognizer) {
            if (!isFinal(recognizer->state()))
                return false;
            recognizer->m_stateObserver = nullptr;
            recognizer->reset();
            return true;
        });
    }
}

void TouchDispatcher::settleRecognizers()
{
    // The first match wins. collectRecognizers lists a hit view's recognisers before those of its
    // ancestors, so among those gathered together the deepest view has priority.
    auto winner = std::find_if(m_recognizers.begin(), m_recognizers.end(), [](auto& r) { return r->isRecognized(); });
    if (winner == m_recognizers.end())
        return;
    // One recogniser at a time: the others give up.
    for (auto& recognizer : m_recognizers) {
        if (recognizer != *winner && recognizer->state() == GestureState::Possible)
            recognizer->m_state = GestureState::Failed;
    }
    if ((*winner)->cancelsTouchesInView() && !m_viewTouchesCancelled && m_active) {
        Event event { {}, platform::Clock::now() };
        for (auto& finger : m_fingers)
            event.touches.push_back(finger.touch);
        cancelViewTouches(event);
    }
}

void TouchDispatcher::cancelViewTouches(const Event& event)
{
    // Set before the views are called, so a settle set off from a touchesCancelled handler does
    // not cancel a second time.
    m_viewTouchesCancelled = true;
    for (auto& touch : event.touches)
        touch->setPhase(TouchPhase::Cancelled);
    deliverToViews(TouchPhase::Cancelled, event);
}

void TouchDispatcher::deliverToViews(TouchPhase phase, const Event& event)
{
    // Each view gets the touches that began in it, once per phase.
    std::vector<std::pair<std::shared_ptr<View>, TouchSet>> byView;
    // Fingers on views A, B and A give A one call with two touches and B one call with one. The
    // list holds the views strongly, so they outlive their handlers.
    for (auto& finger : m_fingers) {
        if (!finger.view)
            continue;
        auto it = std::find_if(byView.begin(), byView.end(), [&](auto& e) { return e.first == finger.view; });
        if (it == byView.end())
            byView.push_back({ finger.view, { finger.touch } });
        else
            it->second.push_back(finger.touch);
    }
    for (auto& [view, touches] : byView) {
        switch (phase) {
        case TouchPhase::Began:
            view->touchesBegan(touches, event);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            view->touchesMoved(touches, event);
            break;
        case TouchPhase::Ended:
            view->touchesEnded(touches, event);
            break;
        case TouchPhase::Cancelled:
            view->touchesCancelled(touches, event);
            break;
        }
    }
}

void TouchDispatcher::finish()
{
    // The sequence is over: whatever still waits for more taps has failed,
    // which releases the recognisers that wait on its failure.
    auto recognizers = m_recognizers;
    // Observers are dropped from the whole list before the first failure, so no state change below
    // can call back into settleRecognizers.
    for (auto& recognizer : recognizers)
        recognizer->m_stateObserver = nullptr;
    for (auto& recognizer : recognizers)
        recognizer->failIfUndecided();
    for (auto& recognizer : m_recognizers) {
        recognizer->m_stateObserver = nullptr;
        recognizer->reset();
    }
    m_recognizers.clear();
}

} // namespace ui
