#include "platform/ui/Keyboard.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

struct KeyboardState {
    bool visible { false };
    platform::TimerId pendingDid { 0 };
};

KeyboardState& keyboardState()
{
    static KeyboardState s;
    return s;
}

void announce(const char* will, const char* did, const Rect& from, const Rect& to)
{
    KeyboardState& s = keyboardState();
    platform::RunLoop::main().cancel(s.pendingDid);
    platform::Dictionary info {
        { Keyboard::kFrameBeginUserInfoKey, Keyboard::valueFromRect(from) },
        { Keyboard::kFrameEndUserInfoKey, Keyboard::valueFromRect(to) },
        { Keyboard::kAnimationDurationUserInfoKey, Keyboard::kAnimationDuration },
        { Keyboard::kAnimationCurveUserInfoKey, static_cast<int>(AnimationCurve::EaseInOut) },
    };
    s.pendingDid = platform::RunLoop::main().performAfterDelay(Keyboard::kAnimationDuration, [did, info] {
        keyboardState().pendingDid = 0;
        platform::NotificationCenter::defaultCenter().post(did, info);
    });
    platform::NotificationCenter::defaultCenter().post(will, info);
}

} // namespace

bool Keyboard::isVisible()
{
    return keyboardState().visible;
}

Rect Keyboard::shownFrame()
{
    Rect screen = Screen::main().bounds();
    return { 0, screen.height() - kHeight, screen.width(), kHeight };
}

Rect Keyboard::hiddenFrame()
{
    Rect screen = Screen::main().bounds();
    return { 0, screen.height(), screen.width(), kHeight };
}

Rect Keyboard::frame()
{
    return isVisible() ? shownFrame() : hiddenFrame();
}

void Keyboard::textInputDidBegin()
{
    Rect from = frame();
    keyboardState().visible = true;
    announce(kWillShowNotification, kDidShowNotification, from, shownFrame());
}

void Keyboard::textInputDidEnd()
{
    Responder* incoming = Responder::incomingFirstResponder();
    if (!isVisible() || (incoming && incoming->wantsKeyboard()))
        return;
    keyboardState().visible = false;
    announce(kWillHideNotification, kDidHideNotification, shownFrame(), hiddenFrame());
}

void Keyboard::textInputDestroyed()
{
    reset();
}

platform::Value Keyboard::valueFromRect(const Rect& rect)
{
    return platform::Dictionary {
        { "x", rect.x() },
        { "y", rect.y() },
        { "width", rect.width() },
        { "height", rect.height() },
    };
}

Rect Keyboard::rectFromValue(const platform::Value& value)
{
    if (!value.isDictionary())
        return {};
    return { value["x"].realValue(), value["y"].realValue(), value["width"].realValue(), value["height"].realValue() };
}

Rect Keyboard::endFrameOf(const platform::Dictionary& userInfo, const Rect& fallback)
{
    const auto found = userInfo.find(kFrameEndUserInfoKey);
    return found == userInfo.end() ? fallback : rectFromValue(found->second);
}

double Keyboard::animationDurationOf(const platform::Dictionary& userInfo, double fallback)
{
    const auto found = userInfo.find(kAnimationDurationUserInfoKey);
    return found != userInfo.end() && found->second.isNumber() ? found->second.realValue() : fallback;
}

void Keyboard::reset()
{
    KeyboardState& s = keyboardState();
    platform::RunLoop::main().cancel(s.pendingDid);
    s = KeyboardState();
}

} // namespace ui
