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
// will-show / did-show pair again, as the phone does.
// While up, the keyboard is drawn in the input's window (over every view of
// it but alerts and action sheets) with the keys of the input's keyboard
// type; it takes the touches that land on it and types nothing (text comes
// through the driver). Main thread only.

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/ui/Types.h"

#include <string>
#include <vector>

namespace ui {

class View;
class Window;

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

    // One key as drawn: its title ("" for the shift and delete keys, which
    // show a symbol) and its frame in the keyboard's coordinates.
    struct Key {
        std::string title;
        Rect frame;
        bool function { false }; // shift, delete, "123", return: the darker keys
    };
    // The keys drawn for an input of that type and return key.
    static std::vector<Key> keys(KeyboardType type, ReturnKeyType returnKey);
    // The view that draws the keyboard while it is up, or null.
    static View* view();

    // Called by text inputs as they become and stop being first responder;
    // `input` is the view being edited (its window shows the keyboard).
    static void textInputDidBegin(View& input, KeyboardType type, ReturnKeyType returnKey);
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
    // A keyboard frame on the screen (as frame() and the notifications give
    // it) in the coordinates of `view`, which lies in a window; the frame as
    // it is when the view is in none.
    static Rect frameIn(const Rect& screenFrame, const View& view);
    static double animationDurationOf(const platform::Dictionary& userInfo, double fallback = kAnimationDuration);
    // Makes `observer` hear the will-show and will-hide notifications on the
    // default centre through these handlers only: what it observed of them
    // before is dropped, so a screen that builds its views again does not
    // hear each twice. The observer removes itself when it goes.
    static void observeWillShowAndHide(const void* observer, platform::NotificationCenter::Handler willShow,
                                       platform::NotificationCenter::Handler willHide);

    // A window heard of a new subview: the keyboard stays above it unless
    // it is an alert or an action sheet.
    static void windowDidAddSubview(Window& window, View* added);

    // Down, without notifications (test isolation).
    static void reset();
};

} // namespace ui
