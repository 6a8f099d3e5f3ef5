#pragma once
// Acts on a view tree as a user would, and reads back what it shows: for
// tests and for the application's scripted driver. Taps go through
// hit-testing and gesture recognisers; typing goes through the text input's
// delegate checks; time-based gestures advance the run loop's (virtual)
// clock. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Types.h"

namespace ui {

class Button;
class ScrollView;
class TextField;
class TextView;
class View;

class Driver {
public:
    Driver() = delete;

    // Taps at `point` in `root`'s coordinates (`root` must be held by a
    // shared_ptr, normally the window); `taps` quick taps in one place.
    // Returns the view that was hit, or null.
    static std::shared_ptr<View> tap(View& root, Point point, int taps = 1);
    // Taps the middle of `view`, from the root of its tree (whatever lies on
    // top there gets the tap).
    static std::shared_ptr<View> tapView(View& view);
    // Holds a finger at `point` for `seconds` (advancing the run loop's
    // clock), then lifts it.
    static std::shared_ptr<View> longPress(View& root, Point point, double seconds);
    // A straight stroke from `from` to `to` with `fingers` fingers side by side.
    static std::shared_ptr<View> swipe(View& root, Point from, Point to, int fingers = 1);

    static void sendControlEvent(Control& control, ControlEvents events);

    // Makes the input first responder if it is not (asking its delegate),
    // then types `text` one character at a time; "\n" presses return in a
    // text field. Returns how many characters were accepted.
    static std::size_t typeText(TextField& field, std::string_view text);
    static std::size_t typeText(TextView& view, std::string_view text);

    // Drags the content of `view` by `delta` (see ScrollView::dragBy).
    static void drag(ScrollView& view, Point delta);

    // Views of the tree below and including `root`, depth first in subview order.
    static View* findByTag(View& root, int tag);
    template <class T> static std::vector<T*> findAll(View& root);
    template <class T> static T* findFirst(View& root)
    {
        auto all = findAll<T>(root);
        return all.empty() ? nullptr : all.front();
    }

    // What a view shows as text: a label's text, a button's current title, a
    // text field's text (or placeholder), a text view's text; else "".
    static std::string shownText(const View& view);
    // Visible on screen: it and its ancestors are not hidden and not
    // transparent.
    static bool isVisible(const View& view);
    // The texts of every visible label, button, field and text view, in
    // drawing order.
    static std::vector<std::string> visibleTexts(View& root);

private:
    static void collect(View& root, const std::function<void(View&)>& visit);
};

template <class T> std::vector<T*> Driver::findAll(View& root)
{
    std::vector<T*> found;
    collect(root, [&](View& v) {
        if (auto* t = dynamic_cast<T*>(&v))
            found.push_back(t);
    });
    return found;
}

} // namespace ui
