#pragma once
// One finger on the screen during a gesture, and the event that carries the
// touches of one phase. Made by the touch dispatcher; main thread only.

#include <memory>
#include <vector>

#include "platform/ui/Types.h"

namespace ui {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
public:
    // `root` is the view the gesture was dispatched from; locations are kept
    // in its coordinates.
    Touch(View& root, Point location, int tapCount, double timestamp);

    // In `view`'s coordinates; in the root's with nullptr.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    // The view the touch began in (hit-tested), or null.
    View* view() const { return m_view.lock().get(); }
    TouchPhase phase() const { return m_phase; }
    int tapCount() const { return m_tapCount; }
    double timestamp() const { return m_timestamp; }

    void setView(const std::shared_ptr<View>& view) { m_view = view; }
    void moveTo(Point location, double timestamp);
    void setPhase(TouchPhase phase) { m_phase = phase; }

private:
    Point convert(Point rootPoint, const View* view) const;

    std::weak_ptr<View> m_root;
    std::weak_ptr<View> m_view;
    Point m_location;
    Point m_previousLocation;
    int m_tapCount { 1 };
    double m_timestamp { 0 };
    TouchPhase m_phase { TouchPhase::Began };
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

struct Event {
    TouchSet touches;
    double timestamp { 0 };
};

} // namespace ui
