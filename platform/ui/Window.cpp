#include "platform/ui/Window.h"

namespace ui {

Window::Window(const Rect& frame)
    : View(frame)
{
    setHidden(true);
}

Window::~Window()
{
    if (s_keyWindow == this)
        s_keyWindow = nullptr;
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    s_keyWindow = this;
}

} // namespace ui
