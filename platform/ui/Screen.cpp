/*
 * Serves one shared screen, created on first use.
 */
#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

Rect Screen::applicationFrame() const
{
    // At the default size: origin 0, 20 and size 320 x 460.
    return { 0, kStatusBarHeight, m_size.width, m_size.height - kStatusBarHeight };
}

void Screen::setScale(double scale)
{
    if (scale > 0)
        m_scale = scale;
}

void Screen::reset()
{
    *this = Screen();
}

} // namespace ui
