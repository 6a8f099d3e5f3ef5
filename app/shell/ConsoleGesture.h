#pragma once
// The two-step swipe that opens the hidden console: a three-finger swipe to
// the left arms it (with no time limit), then a two-finger swipe to the
// right presents the console modally, animated, over the screen the
// presenter function names, and disarms it. The second step alone does
// nothing visible. The application delegate attaches one to its window.
// Main thread only.

#include <functional>
#include <memory>

namespace ui {
class SwipeGestureRecognizer;
class ViewController;
class Window;
}

class ConsoleGesture {
public:
    // The screen to present the console over (the delegate's navigation
    // screen); may answer null.
    using Presenter = std::function<ui::ViewController*()>;

    explicit ConsoleGesture(Presenter presenter);
    ~ConsoleGesture();

    ConsoleGesture(const ConsoleGesture&) = delete;
    ConsoleGesture& operator=(const ConsoleGesture&) = delete;

    // Adds the two swipe recognisers to `window`; removed again when this
    // object goes.
    void attachToWindow(ui::Window& window);

    void handleShowConsoleStep1();
    void handleShowConsoleStep2();

    bool isArmed() const { return (m_flag & kArmed) != 0; }

private:
    static constexpr unsigned kArmed = 1u << 0;
    static constexpr unsigned kSecondStep = 1u << 1;

    Presenter m_presenter;
    unsigned m_flag { 0 };
    std::weak_ptr<ui::SwipeGestureRecognizer> m_step1;
    std::weak_ptr<ui::SwipeGestureRecognizer> m_step2;
};
