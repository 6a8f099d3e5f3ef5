#pragma once
// Base of the gesture recognisers (tap, long press, swipe). A recogniser is
// attached to a view, sees the touches that begin in that view or in its
// subviews before the view does, and calls its actions as its state moves.
// Targets are not owned: the pointer only serves removal. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Touch.h"

namespace ui {

class GestureRecognizer;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    void addTarget(const void* target, Action action);
    // All of `target`'s actions; every action with nullptr.
    void removeTarget(const void* target);

    GestureState state() const { return m_state; }
    // Ended is also "recognised" for the discrete gestures.
    bool isRecognized() const
    {
        return m_state == GestureState::Began || m_state == GestureState::Changed || m_state == GestureState::Ended;
    }
    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    GestureRecognizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(GestureRecognizerDelegate* delegate) { m_delegate = delegate; }

    // The centre of the touches being tracked, in `view`'s coordinates.
    Point locationInView(const View* view) const;
    std::size_t numberOfTouches() const { return m_touches.size(); }

    // This recogniser recognises only once `other` has failed; while `other`
    // may still recognise (a double tap waiting for its second tap), it
    // waits, and it fails when `other` recognises. `other` is not owned.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Fed by the touch dispatcher.
    void handleTouches(TouchPhase phase, const TouchSet& touches, const Event& event);
    // Back to Possible, forgetting the touches (after a gesture ends).
    void reset();

protected:
    virtual void touchesBegan(const TouchSet& touches, const Event& event) = 0;
    virtual void touchesMoved(const TouchSet&, const Event&) { }
    virtual void touchesEnded(const TouchSet& touches, const Event& event) = 0;
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
    virtual void didReset() { }

    // Moves the state; leaving Possible first asks the delegate and the view.
    // Began, Changed, Ended and Cancelled call the actions.
    void setState(GestureState state);
    const TouchSet& touches() const { return m_touches; }

private:
    friend class View;
    friend class TouchDispatcher;

    struct Target {
        const void* target;
        Action action;
    };

    void setView(View* view) { m_view = view; }
    // The touch sequence is over: a recogniser still undecided fails.
    void failIfUndecided();
    void otherDecided(bool recognized);

    View* m_view { nullptr };
    std::weak_ptr<View> m_touchedView; // where the touches began, set by the dispatcher
    GestureState m_state { GestureState::Possible };
    bool m_enabled { true };
    bool m_cancelsTouchesInView { true };
    GestureRecognizerDelegate* m_delegate { nullptr };
    std::vector<Target> m_targets;
    TouchSet m_touches;
    std::weak_ptr<GestureRecognizer> m_requiredToFail;
    std::vector<std::weak_ptr<GestureRecognizer>> m_waitingOnThis;
    GestureState m_waitingState { GestureState::Possible }; // held back until the other fails
    std::function<void()> m_stateObserver; // the dispatcher of the current gesture
};

} // namespace ui
