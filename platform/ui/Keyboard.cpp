/*
 * Runs the one on-screen keyboard: a text input's begin puts its view into a window, its end takes
 * it out unless another text input takes over, and both post a will notification at once and a did
 * notification after the animation time. The static state holds the visible flag, the view and the
 * timer for the pending did; the flag is set before posting, so observers read the new state. Key
 * frames are computed apart and handed to the view when it is made. Helpers let observers read the
 * posted frame and duration.
 */
#include "platform/ui/Keyboard.h"

#include <memory>

#include "platform/core/NotificationCenter.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

const Color kBackgroundTop = Color::fromRGB255(166, 171, 181);
const Color kBackgroundBottom = Color::fromRGB255(120, 127, 139);
const Color kLetterKey = Color::fromRGB255(250, 250, 251);
const Color kFunctionKey = Color::fromRGB255(136, 143, 156);
const Color kKeyShadow = Color::fromRGB255(72, 76, 84);
const Color kLetterTitle = Color::black();
const Color kFunctionTitle = Color::white();

std::string returnKeyTitle(ReturnKeyType type)
{
    switch (type) {
    case ReturnKeyType::Go:
        return "前往";
    case ReturnKeyType::Google:
    case ReturnKeyType::Yahoo:
    case ReturnKeyType::Search:
        return "搜索";
    case ReturnKeyType::Join:
        return "加入";
    case ReturnKeyType::Next:
        return "下一项";
    case ReturnKeyType::Route:
        return "路线";
    case ReturnKeyType::Send:
        return "发送";
    case ReturnKeyType::Done:
        return "完成";
    case ReturnKeyType::EmergencyCall:
        return "紧急";
    case ReturnKeyType::Default:
        break;
    }
    return "换行";
}

bool isDigitPad(KeyboardType type)
{
    return type == KeyboardType::NumberPad || type == KeyboardType::PhonePad;
}

// Draws the keys; holds every touch that lands on it, so nothing under the
// keyboard is reached through it.
class KeyboardView : public View {
public:
    KeyboardView(KeyboardType type, ReturnKeyType returnKey)
        : m_keys(Keyboard::keys(type, returnKey))
        , m_digits(isDigitPad(type))
    {
        setOpaque(true);
    }

    void drawRect(gfx::DrawingContext& context, const Rect&) override
    {
        const Rect area = bounds();
        if (m_digits) {
            // A grid of white keys parted by thin dark lines.
            context.fillRect(area, kKeyShadow);
        } else {
            // The phone's keyboard fades from light to dark grey-blue.
            const int bands = 24;
            for (int i = 0; i < bands; ++i) {
                // Runs from 0 in the first band to 1 in the last, since i ends at bands - 1, so
                // both end colours appear exactly.
                const double t = double(i) / (bands - 1);
                const Color band(kBackgroundTop.r() + (kBackgroundBottom.r() - kBackgroundTop.r()) * t,
                    kBackgroundTop.g() + (kBackgroundBottom.g() - kBackgroundTop.g()) * t,
                    kBackgroundTop.b() + (kBackgroundBottom.b() - kBackgroundTop.b()) * t);
                const double top = area.height() * i / bands;
                // One extra point of height closes the seam between bands at fractional positions;
                // the next band paints over it.
                context.fillRect({ 0, top, area.width(), area.height() / bands + 1 }, band);
            }
        }
        for (const auto& key : m_keys)
            drawKey(context, key);
    }

    void touchesBegan(const TouchSet&, const Event&) override { }
    void touchesMoved(const TouchSet&, const Event&) override { }
    void touchesEnded(const TouchSet&, const Event&) override { }
    void touchesCancelled(const TouchSet&, const Event&) override { }

private:
    void drawKey(gfx::DrawingContext& context, const Keyboard::Key& key) const
    {
        const Rect& f = key.frame;
        const Color face = key.function ? kFunctionKey : kLetterKey;
        const Color ink = key.function ? kFunctionTitle : kLetterTitle;
        if (m_digits) {
            context.fillRect(f, face);
        } else {
            context.fillRoundedRect(f.offsetBy(0, 1), 5, kKeyShadow);
            context.fillRoundedRect(f, 5, face);
        }
        // These two titles are names for drawn shapes, not text; they must match what
        // Keyboard::keys puts in.
        if (key.title == "shift") {
            drawShift(context, f, ink);
            return;
        }
        if (key.title == "delete") {
            drawDelete(context, f, m_digits ? kLetterTitle : ink);
            return;
        }
        // The size is in bytes: one ASCII letter, digit or sign gets the large font, while a
        // longer title such as .com or a Chinese word gets the small bold one.
        const bool letter = !key.function && key.title.size() == 1;
        const Font font = letter ? Font::system(m_digits ? 26 : 22) : Font::boldSystem(15);
        const Size size = gfx::TextLayout::measure(key.title, font, { f.width(), 0 });
        context.drawText(key.title, { f.x(), f.y() + (f.height() - size.height) / 2, f.width(), size.height }, font,
            ink, TextAlignment::Center, LineBreakMode::Clip, 1);
    }

    static void drawShift(gfx::DrawingContext& context, const Rect& f, const Color& ink)
    {
        // An outlined arrow pointing up.
        const double cx = f.midX(), top = f.midY() - 9, mid = f.midY() + 1, bottom = f.midY() + 9;
        const Point outline[] = { { cx, top }, { cx + 10, mid }, { cx + 5, mid }, { cx + 5, bottom }, { cx - 5, bottom },
            { cx - 5, mid }, { cx - 10, mid } };
        const std::size_t n = std::size(outline);
        for (std::size_t i = 0; i < n; ++i)
            context.strokeLine(outline[i], outline[(i + 1) % n], 1.5, ink);
    }

    static void drawDelete(gfx::DrawingContext& context, const Rect& f, const Color& ink)
    {
        // A tag pointing left with a cross in it.
        const double cx = f.midX() + 2, cy = f.midY();
        // The tag reaches 14 points left and 11 right of cx, so cx lies 2 points right of the
        // key's middle to balance it.
        const Point outline[] = { { cx - 14, cy }, { cx - 6, cy - 8 }, { cx + 11, cy - 8 }, { cx + 11, cy + 8 },
            { cx - 6, cy + 8 } };
        const std::size_t n = std::size(outline);
        for (std::size_t i = 0; i < n; ++i)
            context.strokeLine(outline[i], outline[(i + 1) % n], 1.5, ink);
        context.strokeLine({ cx - 3, cy - 4 }, { cx + 5, cy + 4 }, 1.5, ink);
        context.strokeLine({ cx - 3, cy + 4 }, { cx + 5, cy - 4 }, 1.5, ink);
    }

    std::vector<Keyboard::Key> m_keys;
    bool m_digits;
};

struct KeyboardState {
    bool visible { false };
    platform::TimerId pendingDid { 0 };
    std::shared_ptr<KeyboardView> view;
};

KeyboardState& keyboardState()
{
    static KeyboardState s;
    return s;
}

void announce(const char* will, const char* did, const Rect& from, const Rect& to)
{
    KeyboardState& s = keyboardState();
    // Drops a did still waiting from the last change, so a quick hide and show ends with one did,
    // for the show.
    platform::RunLoop::main().cancel(s.pendingDid);
    platform::Dictionary info {
        { Keyboard::kFrameBeginUserInfoKey, Keyboard::valueFromRect(from) },
        { Keyboard::kFrameEndUserInfoKey, Keyboard::valueFromRect(to) },
        { Keyboard::kAnimationDurationUserInfoKey, Keyboard::kAnimationDuration },
        { Keyboard::kAnimationCurveUserInfoKey, static_cast<int>(AnimationCurve::EaseInOut) },
    };
    // Scheduled before the will is posted: an observer may start another change from inside that
    // post, and must find this timer to cancel it. Only the pointer did is captured, so the text
    // must outlive the delay.
    s.pendingDid = platform::RunLoop::main().performAfterDelay(Keyboard::kAnimationDuration, [did, info] {
        // Cleared before posting, so a change started by an observer keeps the timer id it stores.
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
    // Goes by the flag, not by the view, so it holds even when no window could take the keyboard.
    return isVisible() ? shownFrame() : hiddenFrame();
}

namespace {

void takeViewAway()
{
    // The state lets go first, and the local pointer keeps the view alive while it leaves its
    // window.
    if (auto view = std::exchange(keyboardState().view, nullptr))
        view->removeFromSuperview();
}

void putViewUp(View& input, KeyboardType type, ReturnKeyType returnKey)
{
    takeViewAway();
    Window* window = input.window();
    if (!window)
        window = Window::keyWindow();
    // Without a window there is no view, yet the caller still marks the keyboard visible and posts
    // its notifications.
    if (!window)
        return;
    auto view = std::make_shared<KeyboardView>(type, returnKey);
    // The window's own coordinates are the screen's less its origin.
    view->setFrame(Keyboard::shownFrame().offsetBy(-window->frame().minX(), -window->frame().minY()));
    // Stored before the view is added, so windowDidAddSubview can recognise it and leave it alone.
    keyboardState().view = view;
    window->addSubview(view);
}

} // namespace

std::vector<Keyboard::Key> Keyboard::keys(KeyboardType type, ReturnKeyType returnKey)
{
    std::vector<Key> keys;
    const double width = shownFrame().width();
    if (isDigitPad(type)) {
        // Four rows of three, parted by one-point lines.
        const double keyWidth = (width - 2) / 3, keyHeight = (kHeight - 4) / 4;
        const char* titles[] = { "1", "2", "3", "4", "5", "6", "7", "8", "9",
            type == KeyboardType::PhonePad ? "+*#" : "", "0", "delete" };
        // On a 320-point screen keys are 106 wide at x 0, 107 and 214, the last ending at 320;
        // each row has one point above it, so the fourth ends at kHeight.
        for (int i = 0; i < 12; ++i) {
            const int row = i / 3, column = i % 3;
            const bool function = i == 9 || i == 11;
            keys.push_back({ titles[i],
                { column * (keyWidth + 1), 1 + row * (keyHeight + 1), keyWidth, keyHeight }, function });
        }
        return keys;
    }
    // Rows as the phone lays them out on a 320-point screen: keys 26 wide on
    // a 32-point pitch, rows 54 apart.
    const double pitch = width / 10, keyWidth = pitch - 6, keyHeight = 42, rowPitch = kHeight / 4;
    auto rowTop = [&](int row) { return 6 + row * rowPitch; };
    // A row of equal keys, centred; `wide` keys take `span` pitches each.
    auto addRow = [&](int row, const std::vector<std::string>& titles, double span) {
        // Each key has 3 points free on both sides. At 320 points the pitch is 32: ten keys start
        // at x 3, nine letters at (320 - 288) / 2 + 3 = 19.
        const double left = (width - titles.size() * span * pitch) / 2 + 3;
        for (std::size_t i = 0; i < titles.size(); ++i)
            keys.push_back({ titles[i], { left + i * span * pitch, rowTop(row), span * pitch - 6, keyHeight } });
    };
    const bool punctuation = type == KeyboardType::NumbersAndPunctuation;
    if (punctuation) {
        // The phone's page of digits and signs.
        addRow(0, { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" }, 1);
        addRow(1, { "-", "/", ":", ";", "(", ")", "$", "&", "@", "\"" }, 1);
        // Five signs at 1.4 pitches fill 7 pitches, as the seven letters of the other page do, and
        // so fit between the same side keys.
        addRow(2, { ".", ",", "?", "!", "'" }, 1.4);
    } else {
        const char* rows[] = { "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM" };
        for (int row = 0; row < 3; ++row) {
            std::vector<std::string> titles;
            for (const char letter : std::string(rows[row]))
                titles.emplace_back(1, letter);
            addRow(row, titles, 1);
        }
    }
    // At a pitch of 32 this is 42: the left key covers x 3 to 42 and delete x 278 to 317, clear of
    // the row's other keys, which run from 51 to 269.
    const double sideWidth = 1.5 * pitch - 6;
    keys.push_back({ punctuation ? "#+=" : "shift", { 3, rowTop(2), sideWidth - 3, keyHeight }, true });
    keys.push_back({ "delete", { width - sideWidth, rowTop(2), sideWidth - 3, keyHeight }, true });
    // The bottom row: the page key, then what the type asks for between it
    // and the return key (the e-mail keyboard's "@" and ".", the address
    // keyboard's "." "/" ".com" in place of the space bar).
    const double returnWidth = 2.5 * pitch - 6;
    // At 320 points the return key is 74 wide, from x 243 to 317, and the page key ends at 37, six
    // points before left.
    const double returnLeft = width - returnWidth - 3;
    keys.push_back({ punctuation ? "ABC" : "123", { 3, rowTop(3), 1.25 * pitch - 6, keyHeight }, true });
    double left = 1.25 * pitch + 3;
    std::vector<std::string> after;
    if (type == KeyboardType::EmailAddress)
        after = { "@", "." };
    if (type == KeyboardType::URL) {
        const double each = (returnLeft - 3 - left) / 3;
        for (const char* title : { ".", "/", ".com" }) {
            keys.push_back({ title, { left, rowTop(3), each - 6, keyHeight } });
            left += each;
        }
    } else {
        // The space bar takes what is left: at 320 points it ends at 237, or at 173 when the two
        // e-mail keys need 64 points after it.
        const double spaceRight = returnLeft - 6 - after.size() * pitch;
        keys.push_back({ "空格", { left, rowTop(3), spaceRight - left, keyHeight } });
        left = spaceRight + 6;
        for (const std::string& title : after) {
            keys.push_back({ title, { left, rowTop(3), keyWidth, keyHeight } });
            left += pitch;
        }
    }
    keys.push_back({ returnKeyTitle(returnKey), { returnLeft, rowTop(3), returnWidth, keyHeight }, true });
    return keys;
}

View* Keyboard::view()
{
    return keyboardState().view.get();
}

void Keyboard::textInputDidBegin(View& input, KeyboardType type, ReturnKeyType returnKey)
{
    // Read before the flag changes: below the screen when the keyboard comes up, the shown frame
    // when focus passes from one field to another.
    Rect from = frame();
    keyboardState().visible = true;
    putViewUp(input, type, returnKey);
    announce(kWillShowNotification, kDidShowNotification, from, shownFrame());
}

void Keyboard::textInputDidEnd()
{
    // When the next first responder wants the keyboard too, it stays up and the coming
    // textInputDidBegin swaps the view, with no hide posted in between.
    Responder* incoming = Responder::incomingFirstResponder();
    if (!isVisible() || (incoming && incoming->wantsKeyboard()))
        return;
    keyboardState().visible = false;
    takeViewAway();
    announce(kWillHideNotification, kDidHideNotification, shownFrame(), hiddenFrame());
}

void Keyboard::textInputDestroyed()
{
    reset();
}

void Keyboard::windowDidAddSubview(Window& window, View* added)
{
    View* keyboard = keyboardState().view.get();
    if (!keyboard || added == keyboard || keyboard->superview() != &window || dynamic_cast<PopupPanel*>(added))
        return;
    // Above the new view, below any alert or sheet shown already.
    window.bringSubviewToFront(keyboard);
    // Gathered first, because raising a view reorders the list being walked. Raising them in list
    // order keeps theirs: keyboard, A, B, new becomes new, keyboard, A, B.
    std::vector<const View*> panels;
    for (const auto& subview : window.subviews()) {
        if (dynamic_cast<const PopupPanel*>(subview.get()))
            panels.push_back(subview.get());
    }
    for (const View* panel : panels)
        window.bringSubviewToFront(panel);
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
    // The fallback serves only a missing entry; an entry that is not a dictionary gives the empty
    // rectangle of rectFromValue.
    return found == userInfo.end() ? fallback : rectFromValue(found->second);
}

double Keyboard::animationDurationOf(const platform::Dictionary& userInfo, double fallback)
{
    const auto found = userInfo.find(kAnimationDurationUserInfoKey);
    return found != userInfo.end() && found->second.isNumber() ? found->second.realValue() : fallback;
}

Rect Keyboard::frameIn(const Rect& screenFrame, const View& view)
{
    const Window* window = view.window();
    if (!window)
        return screenFrame;
    // From screen to window by taking off the window's origin, then from window to view; a view in
    // no window got the screen frame unchanged above.
    const Rect inWindow = screenFrame.offsetBy(-window->frame().minX(), -window->frame().minY());
    return window->convertRectToView(inWindow, &view);
}

void Keyboard::observeWillShowAndHide(const void* observer, platform::NotificationCenter::Handler willShow,
                                      platform::NotificationCenter::Handler willHide)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first lets an observer register again without being called twice; its other
    // notifications are untouched.
    center.removeObserver(observer, kWillShowNotification);
    center.removeObserver(observer, kWillHideNotification);
    center.addObserver(observer, kWillShowNotification, std::move(willShow));
    center.addObserver(observer, kWillHideNotification, std::move(willHide));
}

void Keyboard::reset()
{
    KeyboardState& s = keyboardState();
    // The timer and the view must go before the state is overwritten, since it holds the id to
    // cancel by and the pointer needed to take the view out. No notification is posted.
    platform::RunLoop::main().cancel(s.pendingDid);
    takeViewAway();
    s = KeyboardState();
}

} // namespace ui
