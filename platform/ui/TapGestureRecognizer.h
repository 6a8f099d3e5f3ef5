#pragma once
// Recognises taps: the required number of fingers lifting without moving far,
// the required number of times. Main thread only.

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    // Movement beyond this many points is no tap.
    static constexpr double kAllowableMovement = 10;

    int numberOfTapsRequired() const { return m_taps; }
    void setNumberOfTapsRequired(int taps) { m_taps = taps; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    int m_taps { 1 };
    int m_touchesRequired { 1 };
    Point m_start;
};

} // namespace ui
