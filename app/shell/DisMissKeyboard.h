#pragma once
// Puts a bar with a "隐藏键盘" (hide keyboard) button above the keyboard of a
// multi-line text view, as its input accessory view; the button closes the
// keyboard of the text view given last. One shared instance, dropped by
// attemptDealloc at termination. Main thread only.

#include <memory>

namespace ui {
class Button;
class TextView;
class View;
}

class DisMissKeyboard : public std::enable_shared_from_this<DisMissKeyboard> {
public:
    static constexpr double kBarHeight = 47;
    static constexpr const char* kButtonTitle = "隐藏键盘";

    static std::shared_ptr<DisMissKeyboard> instance();
    // The next instance() makes a new one.
    static void attemptDealloc();

    DisMissKeyboard() = default;
    ~DisMissKeyboard();
    DisMissKeyboard(const DisMissKeyboard&) = delete;
    DisMissKeyboard& operator=(const DisMissKeyboard&) = delete;

    // Builds a new bar and makes it `textView`'s input accessory view. An
    // earlier text view keeps its older bar, whose button then also acts on
    // `textView`.
    void dismissKeyBoard(const std::shared_ptr<ui::TextView>& textView);
    // The button's action: the remembered text view resigns first responder.
    void dismissKeyBoard();

    // The current bar, or null.
    const std::shared_ptr<ui::View>& topView() const { return m_topView; }

private:
    // Not owned: the text view given last.
    std::weak_ptr<ui::TextView> myTextView;
    std::shared_ptr<ui::View> m_topView;
};
