/*
 * Keeps the one key window pointer: makeKeyWindow overwrites it, and the destructor clears it only
 * if it still names the dying window.
 */
#include "platform/ui/Window.h"

#include "platform/ui/Keyboard.h"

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

void Window::didAddSubview(View* view)
{
    Keyboard::windowDidAddSubview(*this, view);
}

void Window::makeKeyWindow()
{
    s_keyWindow = this;
}

} // namespace ui
