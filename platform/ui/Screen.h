#pragma once
// The phone's screen: 320 x 480 points under a 20-point status bar, drawn at
// a scale of 2 pixels per point. Tests may choose another size or scale.
// Main thread only.

#include "platform/ui/Types.h"

namespace ui {

class Screen {
public:
    static constexpr double kStatusBarHeight = 20;

    static Screen& main();

    Rect bounds() const { return { 0, 0, m_size.width, m_size.height }; }
    // The screen less the status bar.
    Rect applicationFrame() const;
    double scale() const { return m_scale; }
    // Pixels of the current display mode.
    Size pixelSize() const { return { m_size.width * m_scale, m_size.height * m_scale }; }

    void setSize(Size size) { m_size = size; }
    void setScale(double scale);
    // Back to 320 x 480 at scale 2.
    void reset();

private:
    Size m_size { 320, 480 };
    double m_scale { 2 };
};

} // namespace ui
