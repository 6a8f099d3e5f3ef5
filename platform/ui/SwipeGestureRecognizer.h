#pragma once
// Recognises a quick straight stroke in one of the allowed directions with the
// required number of fingers. Main thread only.

#include "platform/ui/GestureRecognizer.h"

namespace ui {

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    enum Direction : unsigned { Right = 1u << 0, Left = 1u << 1, Up = 1u << 2, Down = 1u << 3 };
    // The stroke must cover this many points along its direction.
    static constexpr double kMinimumDistance = 30;

    unsigned direction() const { return m_direction; }
    void setDirection(unsigned directions) { m_direction = directions; }
    int numberOfTouchesRequired() const { return m_touchesRequired; }
    void setNumberOfTouchesRequired(int touches) { m_touchesRequired = touches; }

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    unsigned m_direction { Right };
    int m_touchesRequired { 1 };
    Point m_start;
};

} // namespace ui
