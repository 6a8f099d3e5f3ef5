#pragma once
// Delivers one gesture (fingers going down, moving, lifting) to a view tree
// as the phone does: each touch goes to the deepest view hit under it; the
// gesture recognisers of that view and of its ancestors see the touches
// first, and a recogniser that recognises cancels the view's touches. Used by
// the test driver and by anything that scripts touches. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace ui {

class TouchDispatcher {
public:
    // Points are in `root`'s coordinates.
    explicit TouchDispatcher(View& root);
    // A gesture left unfinished is cancelled.
    ~TouchDispatcher();
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;

    // Fingers down at `points`; `tapCount` counts quick taps in one place.
    // Returns the view hit by the first finger, or null.
    std::shared_ptr<View> begin(const std::vector<Point>& points, int tapCount = 1);
    // Moves the fingers (one point per finger, in order).
    void move(const std::vector<Point>& points);
    void end();
    void cancel();

private:
    struct Finger {
        std::shared_ptr<Touch> touch;
        std::shared_ptr<View> view;
    };

    void deliver(TouchPhase phase);
    void deliverToViews(TouchPhase phase, const Event& event);
    void cancelViewTouches(const Event& event);
    void settleRecognizers();
    void collectRecognizers(View& hit);
    void finish();

    std::weak_ptr<View> m_root;
    std::vector<Finger> m_fingers;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    bool m_viewTouchesCancelled { false };
    bool m_active { false };
};

} // namespace ui
