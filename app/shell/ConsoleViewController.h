#pragma once
// The hidden console screen: a black full-screen page showing every
// console-log line (the ConsoleBuffer) with a "clear" button; a three-finger
// swipe to the right closes it. It exists once; the application presents it
// modally when the window sees the opening gesture (ConsoleGesture). Lines
// logged while it is on screen show at its next opening. Main thread only.

#include "platform/ui/ViewController.h"

#include <memory>
#include <string_view>

namespace ui {
class Button;
class TextView;
}

class ConsoleViewController : public ui::ViewController {
public:
    static constexpr double kButtonRoom = 50; // below the text: the button and a margin
    static constexpr double kButtonHeight = 30;

    // Made on first use, exactly once, and kept for the whole process.
    static std::shared_ptr<ConsoleViewController> shareSingleton();

    void appendMsg(std::string_view line);
    // Empties the buffer and the text view.
    void clearConsole();
    // Dismisses the modal presentation, animated.
    void hideConsole();

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // Null until the view is built.
    ui::TextView* console() const { return _console.get(); }
    ui::Button* clearButton() const { return m_clearButton.get(); }

    // REQUIRES: use shareSingleton(); public only for std::make_shared.
    ConsoleViewController() = default;

private:
    // Shows the whole buffer with its end at the bottom edge.
    void showBuffer();

    std::shared_ptr<ui::TextView> _console;
    std::shared_ptr<ui::Button> m_clearButton;
};
