/*
 * Plays user input into a view tree and reads its texts back. Strokes build a TouchDispatcher on
 * the root for the length of the call and feed it begin, move and end, so one gesture shares one
 * dispatcher. Typing splits the text into characters and offers them to the input one by one.
 * Reading walks the tree through collect and filters what it meets.
 */
#include "platform/ui/Driver.h"

#include "platform/core/RunLoop.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TouchDispatcher.h"

namespace ui {
namespace {

// Fingers side by side, 20 points apart, centred on `p`.
std::vector<Point> fingersAt(Point p, int fingers)
{
    std::vector<Point> points;
    // Offsets are symmetric around the middle: two fingers land at -10 and +10, three at -20, 0
    // and +20.
    for (int i = 0; i < fingers; ++i)
        points.push_back({ p.x + (i - (fingers - 1) / 2.0) * 20, p.y });
    return points;
}

// One character of UTF-8 text at a time.
template <class Type> std::size_t typeCharacters(std::string_view text, Type type)
{
    std::size_t accepted = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Steps by the decoded size in bytes, so a two-byte "é" reaches `type` whole and counts as
        // one. A refused character does not stop the ones after it.
        const std::size_t n = platform::text::decodeUtf8(text, i).size;
        if (type(text.substr(i, n)))
            ++accepted;
        i += n;
    }
    return accepted;
}

} // namespace

std::shared_ptr<View> Driver::tap(View& root, Point point, int taps)
{
    // One dispatcher serves all the taps, with `i` as the tap count, so a double tap is begin and
    // end with 1, then begin and end with 2. Zero or negative `taps` still taps once.
    TouchDispatcher dispatcher(root);
    std::shared_ptr<View> hit;
    for (int i = 1; i <= std::max(1, taps); ++i) {
        auto touched = dispatcher.begin({ point }, i);
        // Later taps may land on another view if the first one changed the tree; the caller gets
        // the first.
        if (i == 1)
            hit = touched;
        dispatcher.end();
    }
    return hit;
}

std::shared_ptr<View> Driver::tapView(View& view)
{
    View& root = view.root();
    // Hit-testing starts at the root, so the point must be in the root's coordinates, not the
    // view's.
    Point middle = view.convertPointToView(view.bounds().center(), &root);
    return tap(root, middle);
}

std::shared_ptr<View> Driver::longPress(View& root, Point point, double seconds)
{
    TouchDispatcher dispatcher(root);
    auto hit = dispatcher.begin({ point });
    // The clock moves while the finger is still down, so timers that fall due run before the lift.
    platform::RunLoop::main().advance(seconds);
    dispatcher.end();
    return hit;
}

std::shared_ptr<View> Driver::swipe(View& root, Point from, Point to, int fingers)
{
    TouchDispatcher dispatcher(root);
    auto hit = dispatcher.begin(fingersAt(from, fingers));
    constexpr int kSteps = 4;
    for (int step = 1; step <= kSteps; ++step) {
        // Four equal moves, the last exactly on `to`: a stroke from x 0 to 100 passes 25, 50, 75
        // and 100.
        Point p { from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps };
        dispatcher.move(fingersAt(p, fingers));
    }
    dispatcher.end();
    return hit;
}

void Driver::sendControlEvent(Control& control, ControlEvents events)
{
    control.sendActionsForControlEvents(events);
}

std::size_t Driver::typeText(TextField& field, std::string_view text)
{
    // An input already being edited keeps its session. If it refuses to become first responder,
    // nothing is typed and the count is 0.
    if (!field.isEditing() && !field.becomeFirstResponder())
        return 0;
    return typeCharacters(text, [&](std::string_view c) { return field.insertText(c); });
}

std::size_t Driver::typeText(TextView& view, std::string_view text)
{
    if (!view.isEditing() && !view.becomeFirstResponder())
        return 0;
    return typeCharacters(text, [&](std::string_view c) { return view.insertText(c); });
}

void Driver::drag(ScrollView& view, Point delta)
{
    view.dragBy(delta);
}

// Visits a view before its subviews. The copied list keeps the loop valid if a visit adds or
// removes subviews.
void Driver::collect(View& root, const std::function<void(View&)>& visit)
{
    visit(root);
    for (auto& child : std::vector(root.subviews()))
        collect(*child, visit);
}

View* Driver::findByTag(View& root, int tag)
{
    return root.viewWithTag(tag);
}

std::string Driver::shownText(const View& view)
{
    if (auto* label = dynamic_cast<const Label*>(&view))
        return label->text();
    if (auto* button = dynamic_cast<const Button*>(&view))
        return button->currentTitle();
    if (auto* field = dynamic_cast<const TextField*>(&view))
        return field->displayedText();
    if (auto* text = dynamic_cast<const TextView*>(&view))
        return text->text();
    return {};
}

// Checks the view and its ancestors up to the root, since a hidden or fully transparent ancestor
// hides what is inside it. Position and clipping are not considered.
bool Driver::isVisible(const View& view)
{
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0)
            return false;
    }
    return true;
}

std::vector<std::string> Driver::visibleTexts(View& root)
{
    std::vector<std::string> texts;
    // The walk also enters hidden branches, so visibility is checked for each view on its own.
    collect(root, [&](View& v) {
        // A button's title is its label's text; read it once, from the label.
        if (dynamic_cast<Button*>(&v) || !isVisible(v))
            return;
        std::string text = shownText(v);
        if (!text.empty())
            texts.push_back(std::move(text));
    });
    return texts;
}

} // namespace ui
