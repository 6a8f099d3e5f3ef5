#pragma once
// The root of a view tree shown on the screen. Hidden until made visible;
// one window at a time is the key window. Main thread only.

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

class Window : public View {
public:
    explicit Window(const Rect& frame = Screen::main().bounds());
    ~Window() override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const { return s_keyWindow == this; }
    static Window* keyWindow() { return s_keyWindow; }

    // Windows of a higher level lie above the others (0 normal, 1000 alerts,
    // 2000 the status bar).
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }

    Window* window() const override { return const_cast<Window*>(this); }

protected:
    void didAddSubview(View* view) override;

private:
    static inline Window* s_keyWindow { nullptr };
    double m_windowLevel { 0 };
};

} // namespace ui
