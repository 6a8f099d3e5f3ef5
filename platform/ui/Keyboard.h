#pragma once
// The on-screen keyboard, headless: it is "up" while a text input is the
// first responder, and announces itself as the phone does.
//
// Notifications (posted on the default centre, sender null):
//   "UIKeyboardWillShowNotification"  when a text input becomes first responder
//   "UIKeyboardDidShowNotification"   the animation duration later (run loop clock)
//   "UIKeyboardWillHideNotification"  when the last text input resigns
//   "UIKeyboardDidHideNotification"   the animation duration later
// User info:
//   "UIKeyboardFrameBeginUserInfoKey", "UIKeyboardFrameEndUserInfoKey": rectangles
//       in screen coordinates, each a dictionary {"x", "y", "width", "height"}
//       (read them with Keyboard::rectFromValue); shown (0, 264, 320, 216) on the
//       320 x 480 screen, hidden one keyboard height below the screen
//   "UIKeyboardAnimationDurationUserInfoKey": 0.25 (seconds)
//   "UIKeyboardAnimationCurveUserInfoKey": the AnimationCurve as an integer
// Moving from one text input to another keeps the keyboard up and posts the
// will-show / did-show pair again, as the phone does. Main thread only.

#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/ui/Types.h"

namespace ui {

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress
};
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };

class Keyboard {
public:
    static constexpr const char* kWillShowNotification = "UIKeyboardWillShowNotification";
    static constexpr const char* kDidShowNotification = "UIKeyboardDidShowNotification";
    static constexpr const char* kWillHideNotification = "UIKeyboardWillHideNotification";
    static constexpr const char* kDidHideNotification = "UIKeyboardDidHideNotification";
    static constexpr const char* kFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
    static constexpr const char* kFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
    static constexpr const char* kAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
    static constexpr const char* kAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;

    static bool isVisible();
    // Where the keyboard is now (shown or hidden frame).
    static Rect frame();
    static Rect shownFrame();
    static Rect hiddenFrame();

    // Called by text inputs as they become and stop being first responder.
    static void textInputDidBegin();
    static void textInputDidEnd();
    // The first responder was destroyed: down at once, without notifications
    // (their observers may be going away with it).
    static void textInputDestroyed();

    static platform::Value valueFromRect(const Rect& rect);
    // The rectangle of a value made by valueFromRect; empty otherwise.
    static Rect rectFromValue(const platform::Value& value);
    // A keyboard notification's end frame and animation duration, or
    // `fallback` where its user info lacks them.
    static Rect endFrameOf(const platform::Dictionary& userInfo, const Rect& fallback = {});
    static double animationDurationOf(const platform::Dictionary& userInfo, double fallback = kAnimationDuration);

    // Down, without notifications (test isolation).
    static void reset();
};

} // namespace ui
