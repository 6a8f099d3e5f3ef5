#pragma once
// Recognises a finger held still for a minimum time (on the run loop's clock):
// Began when the time has passed, Changed as it moves, Ended when it lifts.
// Main thread only.

#include "platform/core/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    ~LongPressGestureRecognizer() override;

    double minimumPressDuration() const { return m_minimumDuration; }
    void setMinimumPressDuration(double seconds) { m_minimumDuration = seconds; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches; }
    double allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(double points) { m_allowableMovement = points; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void didReset() override;

private:
    void cancelTimer();

    double m_minimumDuration { 0.5 };
    int m_touchesRequired { 1 };
    double m_allowableMovement { 10 };
    Point m_start;
    platform::TimerId m_timer { 0 };
};

} // namespace ui
