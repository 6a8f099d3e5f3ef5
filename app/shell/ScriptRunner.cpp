/*
 * Plays scripted steps against the running application's interface. start reads all scripts,
 * expands environment references and parses each line into a Step before anything is played, so
 * one bad line keeps the whole run from starting. From then on State::run plays the step at `next`
 * on a pass of the main loop; advance moves to the following step and posts another pass, while
 * retry looks at the same step again until its deadline. A step that fails is printed and counted,
 * and the play goes on. Posted tasks hold the State weakly, so they end quietly once the runner is
 * gone.
 */
#include "app/shell/ScriptRunner.h"

#include "app/shell/RootViewController.h"
#include "logic/core/StyledJson.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/net/UrlConnection.h"
#include "platform/services/PaymentClient.h"
#include "platform/text/QueryBuilder.h"
#include "platform/text/CalendarDate.h"
#include "platform/core/Value.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextRange.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <typeinfo>

namespace {

// Where `pay` finds the development server's payment simulator.
constexpr const char* kPaymentSimulatorVariable = "CORVELA_PAYMENT_SIMULATOR_URL";

// Seconds that a step waiting for something to appear keeps looking; only expect-screen lets the
// script name another length.
constexpr double kDefaultTimeout = 10;
// Seconds between two looks, so a step with the default timeout looks about 200 times before it
// fails.
constexpr double kPollInterval = 0.05;

// A new operation needs a branch in parse and a case in run, and a place in the check at the end
// of parse when it takes no target.
enum class Op { Hold, LongPress, Swipe, SwipeWindow, ScrollTo, CalendarEvent, Wait, Tap, Type, PressAlert, PressSheet, Return, SwipeDelete, ScrollEnd, ScrollTop, Reveal, Push, ExpectScreen, Shot, Present, Dismiss, Back, Pay, PickDate };

// One parsed script line. Fields that the operation does not use keep their defaults; `script` and
// `line` serve the failure messages.
struct Step {
    Op op;
    // Also holds the whole argument of swipe-window, pick-date and pay, which is checked by parse
    // and read again when the step plays.
    std::string target;   // tap target, field, screen name, shot name
    std::string text;     // typed text
    double seconds { 0 }; // wait length or timeout
    // The button that press-alert and press-sheet press.
    int index { 0 };
    // Counted from 1, with blank and comment lines included.
    int line { 0 };
    std::size_t script { 0 }; // which of the scripts
};

// "${NAME}" and "${NAME:-default}" from the environment.
std::string expand(const std::string& line)
{
    // With BTN unset, "tap ${BTN:-OK} now" becomes "tap OK now": the text between the braces is
    // "BTN:-OK", which splits at ":-" into the name BTN and the fallback OK.
    std::string out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t open = line.find("${", pos);
        // The first "}" ends the reference, so a fallback cannot contain one.
        const std::size_t close = open == std::string::npos ? open : line.find('}', open);
        if (open == std::string::npos || close == std::string::npos) {
            // No reference is left, or one is never closed: the rest of the line is copied as it
            // stands.
            out += line.substr(pos);
            break;
        }
        out += line.substr(pos, open - pos);
        std::string name = line.substr(open + 2, close - open - 2);
        std::string fallback;
        if (auto dash = name.find(":-"); dash != std::string::npos) {
            fallback = name.substr(dash + 2);
            name.resize(dash);
        }
        const char* value = std::getenv(name.c_str());
        // A variable that is set but empty counts as unset and gives the fallback; without a
        // fallback the reference vanishes.
        out += value && *value ? std::string(value) : fallback;
        // The search goes on behind the reference in the original line, so a "${" inside a
        // variable's value is not expanded again.
        pos = close + 1;
    }
    return out;
}

// The whole text as a number of zero or more, else none.
std::optional<double> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod leaves `end` at the first character it did not use, so "2s" is refused for its tail
    // and "abc" because nothing was read.
    if (*end || value < 0)
        return std::nullopt;
    return value;
}

// The first visible view with `tag`; hidden ones (a bar waiting below the
// screen's edge keeps its tags) are passed over.
// The visible view with `tag` that comes first in reading order (top to
// bottom, then left to right), so that rows sharing a tag are taken as they
// show, whatever order their cells were made in.
ui::View* visibleWithTag(ui::View& root, int tag)
{
    ui::View* first = nullptr;
    ui::Point firstAt;
    for (ui::View* view : ui::Driver::findAll<ui::View>(root)) {
        if (view->tag() != tag || !ui::Driver::isVisible(*view))
            continue;
        // Views with different parents can only be compared in one coordinate system, here the
        // root's.
        const ui::Point at = view->convertPointToView({ 0, 0 }, &root);
        // Of views at (200, 40), (10, 40) and (10, 90) this keeps the one at (10, 40). At equal
        // positions the one found first stays.
        if (!first || at.y < firstAt.y || (at.y == firstAt.y && at.x < firstAt.x)) {
            first = view;
            firstAt = at;
        }
    }
    return first;
}

// A shot name is one plain file name component.
bool isPlainName(const std::string& name)
{
    // The length is given because the third character is a NUL, which would otherwise end the list
    // early. Without separators and dot names a shot stays inside the screens folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// A calendar event from "<days> <HH:mm> <HH:mm> <title>[ | <place>[ | <notes>]]",
// its day counted from today on the run loop's clock.
std::optional<platform::Event> calendarEventOf(const std::string& text)
{
    std::istringstream in(text);
    long days = 0;
    std::string from, to;
    if (!(in >> days >> from >> to))
        return std::nullopt;
    // Minutes since midnight: "09:30" gives 570. Hour 24 is let through, so an event may end at
    // 24:00, which is 1440.
    auto minutes = [](const std::string& hhmm) -> std::optional<int> {
        int h = 0, m = 0;
        char colon = 0;
        std::istringstream t(hhmm);
        if (!(t >> h >> colon >> m) || colon != ':' || h < 0 || h > 24 || m < 0 || m > 59)
            return std::nullopt;
        return h * 60 + m;
    };
    std::string rest;
    std::getline(in >> std::ws, rest);
    std::vector<std::string> parts;
    // Splits only at a bar with a space on both sides, so "a|b" stays one title. At least one part
    // is always pushed, possibly an empty one, which makes parts.front() below valid.
    for (std::size_t start = 0;;) {
        const std::size_t bar = rest.find(" | ", start);
        parts.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 3;
    }
    const auto start = minutes(from);
    const auto end = minutes(to);
    const auto today = platform::text::calendarDateOf(platform::Clock::now());
    // An event may end when it starts but not before; a missing title or a fourth part is refused.
    if (!start || !end || *end < *start || parts.front().empty() || parts.size() > 3 || !today)
        return std::nullopt;
    const auto midnight = platform::text::secondsOf({ today->year, today->month, today->day, 0, 0, 0, 0 });
    if (!midnight)
        return std::nullopt;
    platform::Event event;
    event.title = parts[0];
    event.location = parts.size() > 1 ? parts[1] : std::string();
    event.notes = parts.size() > 2 ? parts[2] : std::string();
    event.startDate = *midnight + days * 86400.0 + *start * 60;
    event.endDate = *midnight + days * 86400.0 + *end * 60;
    return event;
}

// "<fingers> <way>" of a swipe across the window: the finger count (1 to 5)
// and the stroke's direction as a unit vector.
struct WindowSwipe {
    int fingers;
    ui::Point direction;
};

std::optional<WindowSwipe> windowSwipeOf(const std::string& text)
{
    std::istringstream in(text);
    int fingers = 0;
    std::string way, tail;
    // A third word refuses the text, so "2 left now" is no swipe, while "2 left" gives two fingers
    // and (-1, 0).
    if (!(in >> fingers >> way) || (in >> tail) || fingers < 1 || fingers > 5)
        return std::nullopt;
    // y grows downwards, so up is the negative direction.
    static const std::pair<const char*, ui::Point> ways[] {
        { "left", { -1, 0 } }, { "right", { 1, 0 } }, { "up", { 0, -1 } }, { "down", { 0, 1 } },
    };
    for (const auto& [name, direction] : ways)
        if (way == name)
            return WindowSwipe { fingers, direction };
    return std::nullopt;
}

// "<days> <HH:mm>": that time of the day `days` from today on the run
// loop's clock, in the local zone.
std::optional<double> dayTimeOf(const std::string& text)
{
    std::istringstream in(text);
    long days = 0;
    int hour = 0, minute = 0;
    char colon = 0;
    std::string tail;
    // The bounds on `days`, about a hundred years either way, also keep the later conversion to
    // int in range.
    if (!(in >> days >> hour >> colon >> minute) || colon != ':' || (in >> tail) || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || days < -36500 || days > 36500)
        return std::nullopt;
    // Starts from the current moment, whose hour, minute and second are all overwritten below.
    auto day = platform::text::calendarDateOf(platform::Clock::now());
    if (!day)
        return std::nullopt;
    // Counted on the calendar, so a change of summer time moves no hour.
    day->day += int(days);
    day->hour = hour;
    day->minute = minute;
    day->second = 0;
    return platform::text::secondsOf(*day);
}

// Turns one line, already expanded and without leading blanks, into a Step; on none, `error` says
// why. What can be judged without a screen is judged here, so that a mistyped argument shows up
// before the play starts and not in the middle of it.
std::optional<Step> parse(const std::string& raw, int lineNumber, std::string& error)
{
    std::istringstream in(raw);
    std::string command;
    in >> command;
    std::string rest;
    // The rest of the line stays one string, so a target such as a button's title may contain
    // spaces.
    std::getline(in >> std::ws, rest);
    // Trailing blanks would spoil the exact text comparison; a carriage return is left over from
    // Windows line ends.
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
        rest.pop_back();
    // Wait is only the starting value: the branches of the other commands set their own operation.
    // start fills in the script.
    Step step { Op::Wait, {}, {}, 0, 0, lineNumber };
    if (command == "wait") {
        auto seconds = number(rest);
        if (!seconds) {
            error = "wait needs a number of seconds";
            return std::nullopt;
        }
        step.seconds = *seconds;
    } else if (command == "tap") {
        step.op = Op::Tap;
        step.target = rest;
    } else if (command == "hold" || command == "long-press") {
        step.op = command == "hold" ? Op::Hold : Op::LongPress;
        // The last space separates the seconds, so "hold Save draft 1.5" holds "Save draft" for
        // 1.5 seconds.
        const std::size_t space = rest.rfind(' ');
        const auto seconds = space == std::string::npos ? std::nullopt : number(rest.substr(space + 1));
        if (!seconds || *seconds < 0) {
            error = command + " needs a target and seconds";
            return std::nullopt;
        }
        step.target = rest.substr(0, space);
        step.seconds = *seconds;
    } else if (command == "type") {
        step.op = Op::Type;
        // Here the first space separates: "type #12 hello world" types "hello world" into the
        // field tagged 12. With no text the step just empties the field.
        const auto space = rest.find(' ');
        step.target = rest.substr(0, space);
        step.text = space == std::string::npos ? std::string() : rest.substr(space + 1);
    } else if (command == "press-alert" || command == "press-sheet") {
        step.op = command == "press-alert" ? Op::PressAlert : Op::PressSheet;
        auto index = number(rest);
        if (!index) {
            error = command + " needs a button index";
            return std::nullopt;
        }
        step.index = static_cast<int>(*index);
        // The alert or sheet may still be on its way when the step begins, so run waits this long
        // for it.
        step.seconds = kDefaultTimeout;
    } else if (command == "return") {
        step.op = Op::Return;
        step.target = rest;
    } else if (command == "swipe") {
        step.op = Op::Swipe;
        step.target = rest;
    } else if (command == "scroll-to") {
        step.op = Op::ScrollTo;
        step.target = rest;
        step.seconds = kDefaultTimeout;
    } else if (command == "swipe-window") {
        step.op = Op::SwipeWindow;
        // run uses the parsed swipe without testing it, so text that does not parse must not get
        // past this point.
        if (!windowSwipeOf(rest)) {
            error = "swipe-window needs <fingers> left|right|up|down";
            return std::nullopt;
        }
        step.target = rest;
    } else if (command == "calendar-event") {
        step.op = Op::CalendarEvent;
        // Only checked here; run builds the event again, so its day counts from the moment the
        // step plays.
        if (!calendarEventOf(rest)) {
            error = "calendar-event needs <days> <HH:mm> <HH:mm> <title>";
            return std::nullopt;
        }
        step.text = rest;
    } else if (command == "pick-date") {
        step.op = Op::PickDate;
        // As with calendar-event, only the form is checked; the date itself is worked out when the
        // step plays.
        if (!dayTimeOf(rest)) {
            error = "pick-date needs <days> <HH:mm>";
            return std::nullopt;
        }
        step.target = rest;
    } else if (command == "swipe-delete") {
        step.op = Op::SwipeDelete;
        step.target = rest;
    } else if (command == "scroll-end" || command == "scroll-top") {
        step.op = command == "scroll-end" ? Op::ScrollEnd : Op::ScrollTop;
        if (!rest.empty()) {
            error = command + " takes nothing";
            return std::nullopt;
        }
    } else if (command == "reveal") {
        step.op = Op::Reveal;
        step.target = rest;
        step.seconds = kDefaultTimeout;
    } else if (command == "pay") {
        step.op = Op::Pay;
        // Checked here; the simulator takes the text as it stands.
        if (!number(rest)) {
            error = "pay needs a status number";
            return std::nullopt;
        }
        step.target = rest;
    } else if (command == "push") {
        step.op = Op::Push;
        step.target = rest;
    } else if (command == "expect-screen") {
        step.op = Op::ExpectScreen;
        std::istringstream words(rest);
        std::string timeout;
        // Split at blanks, so the expected name is a single word; "expect-screen Home 30" waits up
        // to 30 seconds for Home.
        words >> step.target >> timeout;
        step.seconds = kDefaultTimeout;
        if (!timeout.empty()) {
            auto seconds = number(timeout);
            if (!seconds) {
                error = "expect-screen takes a number of seconds";
                return std::nullopt;
            }
            step.seconds = *seconds;
        }
    } else if (command == "present") {
        step.op = Op::Present;
        step.target = rest;
    } else if (command == "dismiss") {
        step.op = Op::Dismiss;
        if (!rest.empty()) {
            error = "dismiss takes nothing";
            return std::nullopt;
        }
    } else if (command == "back") {
        step.op = Op::Back;
        if (!rest.empty()) {
            error = "back takes nothing";
            return std::nullopt;
        }
    } else if (command == "shot") {
        step.op = Op::Shot;
        step.target = rest;
        // The name becomes a file in the screens folder, so it must not lead out of it.
        if (!isPlainName(rest)) {
            error = "shot needs a plain file name";
            return std::nullopt;
        }
    } else {
        error = "unknown command \"" + command + "\"";
        return std::nullopt;
    }
    // The operations listed work without a target; any other with an empty one would search for
    // views showing no text. One that takes no target must be added here, or parse refuses it.
    if (step.op != Op::Wait && step.op != Op::PressAlert && step.op != Op::PressSheet && step.op != Op::Dismiss
        && step.op != Op::Back && step.op != Op::CalendarEvent && step.op != Op::ScrollEnd
        && step.op != Op::ScrollTop
        && step.target.empty()) {
        error = command + " needs a target";
        return std::nullopt;
    }
    return step;
}

// Swipes left to right from the middle of `view`.
bool swipeAcross(ui::View& view)
{
    // The stroke is given in the root's coordinates: a view with its middle at (160, 200) is
    // swiped from there to (240, 200).
    ui::View& root = view.root();
    const ui::Point middle = view.convertPointToView(view.bounds().center(), &root);
    return ui::Driver::swipe(root, middle, { middle.x + 80, middle.y }) != nullptr;
}

// Seconds since the epoch. Deadlines are set from this and compared with it, so both must keep
// using the same clock.
double now()
{
    return platform::Date::now().secondsSinceEpoch;
}

// The bare class name, as scripts write it: everything up to the last "::" is dropped, so a class
// in a namespace is named without it.
std::string demangled(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    // When demangling fails the raw type name is used, so the result is never empty for that
    // reason.
    std::string text = status == 0 && name ? name.get() : type.name();
    if (auto colon = text.rfind("::"); colon != std::string::npos)
        text = text.substr(colon + 2);
    return text;
}

// The key window as the shared_ptr that Driver needs for hit-testing.
std::shared_ptr<ui::View> keyWindow()
{
    ui::Window* window = ui::Window::keyWindow();
    // Null when there is no key window; the steps that need one test for it and fail with a
    // message.
    return window ? window->shared_from_this() : nullptr;
}

// The text must match in full and the view must be visible. A button wins over other views showing
// the same words, wherever it comes in the search, so a tap reaches the control and not a caption.
ui::View* findByText(ui::View& root, const std::string& text)
{
    ui::View* fallback = nullptr;
    for (ui::View* view : ui::Driver::findAll<ui::View>(root)) {
        if (!ui::Driver::isVisible(*view) || ui::Driver::shownText(*view) != text)
            continue;
        if (dynamic_cast<ui::Button*>(view))
            return view;
        if (!fallback)
            fallback = view;
    }
    return fallback;
}

ui::TextField* findField(ui::View& root, const std::string& target)
{
    // A tag that belongs to some other kind of view gives null. A lone "#" has no number and is
    // taken as a placeholder.
    if (target.size() > 1 && target[0] == '#')
        return dynamic_cast<ui::TextField*>(ui::Driver::findByTag(root, std::atoi(target.c_str() + 1)));
    for (ui::TextField* field : ui::Driver::findAll<ui::TextField>(root))
        if (ui::Driver::isVisible(*field) && field->placeholder() == target)
            return field;
    return nullptr;
}

// The text input a "type" step names: "#<tag>" (a field or a text view),
// "@<x>,<y>" (the one under that point of `root`), "focus" (the one being
// edited), or a field's placeholder.
ui::View* findTextInput(ui::View& root, const std::string& target)
{
    if (target.size() > 1 && target[0] == '@') {
        double x = 0, y = 0;
        if (std::sscanf(target.c_str() + 1, "%lf,%lf", &x, &y) != 2)
            return nullptr;
        // The point may hit a view inside the input, so the search climbs from the hit view to the
        // nearest text field or text view around it.
        for (ui::View* view = root.hitTest({ x, y }, nullptr); view; view = view->superview())
            if (dynamic_cast<ui::TextField*>(view) || dynamic_cast<ui::TextView*>(view))
                return view;
        return nullptr;
    }
    if (target.size() > 1 && target[0] == '#') {
        ui::View* view = ui::Driver::findByTag(root, std::atoi(target.c_str() + 1));
        // Accepts a text view as well, which findField would turn away.
        return dynamic_cast<ui::TextField*>(view) || dynamic_cast<ui::TextView*>(view) ? view : nullptr;
    }
    if (target == "focus") {
        // Text views are asked first, then text fields; null when neither kind is being edited.
        for (ui::TextView* view : ui::Driver::findAll<ui::TextView>(root))
            if (view->isFirstResponder())
                return view;
        for (ui::TextField* field : ui::Driver::findAll<ui::TextField>(root))
            if (field->isFirstResponder())
                return field;
        return nullptr;
    }
    return findField(root, target);
}

// Deletes the first visible row of a visible table that shows `text`.
bool swipeDeleteRow(ui::View& root, const std::string& text)
{
    for (ui::TableView* table : ui::Driver::findAll<ui::TableView>(root)) {
        if (!ui::Driver::isVisible(*table))
            continue;
        // Two lists read side by side: texts[i] belongs to rows[i]. The loop stops at the shorter
        // one.
        const auto rows = ui::ScreenDriver::visibleRows(*table);
        const auto texts = ui::ScreenDriver::visibleRowTexts(*table);
        for (std::size_t i = 0; i < rows.size() && i < texts.size(); ++i) {
            if (texts[i] == text)
                return ui::ScreenDriver::swipeToDelete(*table, rows[i]);
        }
    }
    return false;
}

// Scrolls the table holding `view` until the view's top is at the table's
// top (as far as the content allows), clear of bars laid over the table's
// bottom; false when no table holds it.
bool revealInScroller(ui::View& view)
{
    // Climbs from the parent outwards, so the innermost scroll view that may scroll does the
    // moving.
    for (ui::View* up = view.superview(); up; up = up->superview()) {
        auto* scroller = dynamic_cast<ui::ScrollView*>(up);
        // One that does not scroll under a finger is moved by an outer one.
        if (!scroller || !scroller->isScrollEnabled())
            continue;
        // The view's frame in the table's content; the view itself may be a
        // reused cell's and go once the table scrolls.
        const ui::Rect frame = view.convertRectToView(view.bounds(), scroller);
        if (auto* table = dynamic_cast<ui::TableView*>(scroller)) {
            ui::ScreenDriver::scrollTable(*table, frame.y());
            return true;
        }
        // Any other scroll view (a path bar, a form) moves as a drag would,
        // just enough for all of the view to show: above the keyboard, where
        // it covers the scroll view's foot.
        ui::Rect shown = scroller->bounds();
        // Only a keyboard edge that falls inside the scroll view cuts it. With 0 to 400 showing
        // and the keyboard's top at 250, only 0 to 250 counts as visible.
        if (ui::Keyboard::isVisible() && scroller->window()) {
            const double top = ui::Keyboard::frameIn(ui::Keyboard::frame(), *scroller).minY();
            if (top > shown.minY() && top < shown.maxY())
                shown.size.height = top - shown.minY();
        }
        ui::Point offset = scroller->contentOffset();
        // `shown` and `frame` are both in content coordinates, so their edges compare directly.
        // Each axis moves only when an edge is out of sight.
        if (frame.minX() < shown.minX())
            offset.x = frame.minX();
        else if (frame.maxX() > shown.maxX())
            offset.x = frame.maxX() - shown.width();
        // A view from 380 to 420, with 0 to 250 visible, moves the offset to 420 - 250 = 170,
        // which puts its foot at the visible part's foot.
        if (frame.minY() < shown.minY())
            offset.y = frame.minY();
        else if (frame.maxY() > shown.maxY())
            offset.y = frame.maxY() - shown.height();
        scroller->setContentOffset(offset);
        return true;
    }
    return false;
}

// The first visible table of the screen, or null.
ui::TableView* firstVisibleTable(ui::View& root)
{
    for (ui::TableView* table : ui::Driver::findAll<ui::TableView>(root))
        if (ui::Driver::isVisible(*table))
            return table;
    return nullptr;
}

// Scrolls the first visible table of the screen to its last row, or to its
// first, as a flick would.
bool scrollTable(ui::View& root, bool toEnd)
{
    ui::TableView* table = firstVisibleTable(root);
    if (!table)
        return false;
    // The end is where the last screenful begins: content 1000 high in a table 400 high scrolls to
    // 600.
    ui::ScreenDriver::scrollTable(*table, toEnd ? table->contentSize().height - table->bounds().height() : 0);
    return true;
}

} // namespace

// The play itself, kept apart from ScriptRunner because tasks on the main loop may come due after
// the runner is destroyed. They reach it through weak pointers, so it must be owned by a
// shared_ptr.
struct ScriptRunner::State : std::enable_shared_from_this<State> {
    std::vector<std::string> scriptPaths;
    std::string screensDir;
    // Not changed once the play has started, so run may keep a reference to a step while it
    // advances.
    std::vector<Step> steps;
    // Index of the step being played; the play is over when it reaches the number of steps.
    std::size_t next { 0 };
    // When the current step gives up, or 0 while it has not had to wait. retry sets it and advance
    // clears it.
    double deadline { 0 };
    bool started { false };
    // Set by run when no step is left, however many of them failed.
    bool finished { false };
    // Set by the runner's destructor. Callbacks test it as well as the weak pointer, because the
    // State can outlive the runner while something still holds it.
    bool stopped { false };
    int failures { 0 };

    // The payment simulator's answer to the order the payment client was
    // last asked for: the return URL, handed to the application.
    struct Payment : platform::UrlConnectionDelegate {
        // Weak because the State owns this object; a strong pointer would keep both alive for
        // good.
        std::weak_ptr<State> state;
        Step step;
        // The answer may come in several chunks, so it is gathered here and parsed only when the
        // connection has finished.
        std::string body;
        int status { 0 };
        std::unique_ptr<platform::UrlConnection> connection;
        void connectionDidReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& r) override
        {
            status = r.statusCode;
        }
        void connectionDidReceiveData(platform::UrlConnection&, const platform::Data& chunk) override
        {
            body.append(chunk.begin(), chunk.end());
        }
        // A status other than 200 takes the same way as a broken connection: an empty URL, which
        // done reports as a failure.
        void connectionDidFinishLoading(platform::UrlConnection&) override { done(status == 200 ? returnURL() : ""); }
        void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError&) override { done(""); }
        // The string at "url" inside the object "zumet" of the JSON answer. An answer of any other
        // shape gives an empty string.
        std::string returnURL() const
        {
            Json::Value root;
            if (!logic::parseJson(body, root) || !root.isObject())
                return {};
            const Json::Value& zumet = root["zumet"];
            return zumet.isObject() && zumet["url"].isString() ? zumet["url"].asString() : std::string();
        }
        // The single end of a payment, good or bad. Both ways lead to advance, unless the runner
        // is gone, when nothing more may happen.
        void done(const std::string& url)
        {
            auto self = state.lock();
            if (!self || self->stopped)
                return;
            if (url.empty())
                self->fail(step, "the payment simulator did not answer a return URL");
            else
                ui::Application::shared().openURLFromOtherApplication(url);
            // The connection goes on a later pass, not inside its own callback.
            std::shared_ptr<Payment> keep = std::move(self->payment);
            // The task does nothing when it runs; its copy of the pointer is what keeps this
            // object and its connection alive until then.
            platform::RunLoop::main().post([keep] { });
            self->advance();
        }
    };
    std::shared_ptr<Payment> payment;

    // Sends the latest order the application asked to have paid to the simulator. run returns
    // straight after calling this, so each way out must lead to advance: at once when the order
    // cannot be sent, otherwise through Payment::done.
    void pay(const Step& step)
    {
        const auto requests = platform::PaymentClient::shared().requests();
        const char* simulator = std::getenv(kPaymentSimulatorVariable);
        if (requests.empty() || !simulator || !*simulator) {
            fail(step, requests.empty() ? "no payment was asked for" : "no payment simulator ($CORVELA_PAYMENT_SIMULATOR_URL)");
            advance();
            return;
        }
        payment = std::make_shared<Payment>();
        payment->state = weak_from_this();
        payment->step = step;
        const std::string form = platform::text::QueryBuilder { { "order_string", requests.back().orderString },
                                                                { "scheme", requests.back().urlScheme },
                                                                { "status", step.target } }
                                     .str();
        platform::UrlRequest request;
        request.url = simulator;
        request.method = "POST";
        request.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
        request.body = platform::Data(form.begin(), form.end());
        // The connection is given a plain pointer to its delegate, so the Payment owns the
        // connection and must stay in place while it runs.
        payment->connection = std::make_unique<platform::UrlConnection>(std::move(request), payment.get());
        payment->connection->start();
    }

    // Only counts and prints, as "script:line: reason". It does not end the step; the caller still
    // has to see that the play moves on.
    void fail(const Step& step, const std::string& why)
    {
        ++failures;
        std::cerr << scriptPaths[step.script] << ":" << step.line << ": " << why << "\n";
    }

    // Puts the next call of run on the main loop and never makes it directly. The application's
    // own events and layout get their turn between steps, and a long script does not recurse.
    void schedule(double delay = 0)
    {
        std::weak_ptr<State> weak = weak_from_this();
        auto task = [weak] {
            if (auto self = weak.lock(); self && !self->stopped)
                self->run();
        };
        if (delay > 0)
            platform::RunLoop::main().performAfterDelay(delay, task);
        else
            platform::RunLoop::main().post(task);
    }

    // Ends the current step. Clearing the deadline gives the next step its own full time.
    void advance()
    {
        ++next;
        deadline = 0;
        schedule();
    }

    // Polls again soon, or fails the step when its time is up.
    void retry(const Step& step, const std::string& why)
    {
        // The first miss starts the clock: a step of 10 seconds first looked at when now() is 100
        // gives up at 110. With 0 seconds the first look is also the last.
        if (deadline == 0)
            deadline = now() + step.seconds;
        if (now() >= deadline) {
            fail(step, why);
            // The step is ended here, so a caller must return after retry; breaking out of run's
            // switch would advance twice.
            advance();
            return;
        }
        schedule(kPollInterval);
    }

    // Plays one step. A case that breaks out of the switch is finished, failed or not, and reaches
    // the shared advance at the end. A case that returns has arranged its own way on: a delay, a
    // further look or an answer from the network. Mixing the two would skip a step or stall the
    // script.
    void run()
    {
        // Scripts without any steps finish here on the first pass.
        if (next >= steps.size()) {
            finished = true;
            return;
        }
        const Step& step = steps[next];
        // Holding the window by shared_ptr keeps it alive for this pass even if the step makes the
        // application drop it.
        auto window = keyWindow();
        switch (step.op) {
        case Op::Wait:
            // Moves on first, so that the delayed pass finds the following step. No deadline needs
            // clearing, since a wait never calls retry.
            ++next;
            schedule(step.seconds);
            return;
        case Op::Hold: {
            // Only a control can be held, because the touch is sent as control events; any other
            // view fails the step.
            auto* control = dynamic_cast<ui::Control*>(window ? viewNamed(*window, step.target) : nullptr);
            if (!control) {
                fail(step, "nothing to hold for \"" + step.target + "\"");
                break;
            }
            // The finger stays down while the loop runs, then lifts inside.
            std::weak_ptr<ui::View> held = control->weak_from_this();
            ui::Driver::sendControlEvent(*control, ui::TouchDown);
            std::weak_ptr<State> weak = weak_from_this();
            platform::RunLoop::main().performAfterDelay(step.seconds, [weak, held] {
                auto self = weak.lock();
                if (!self || self->stopped)
                    return;
                if (auto view = held.lock())
                    if (auto* control = dynamic_cast<ui::Control*>(view.get()))
                        ui::Driver::sendControlEvent(*control, ui::TouchUpInside);
                self->advance();
            });
            return;
        }
        case Op::LongPress: {
            ui::View* view = window ? viewNamed(*window, step.target) : nullptr;
            if (!view) {
                fail(step, "nothing to long-press for \"" + step.target + "\"");
                break;
            }
            // A finger held on the view's middle while the loop runs (its
            // recognisers see the time pass), then lifted.
            const ui::Point middle = view->convertPointToView(view->bounds().center(), window.get());
            // The delayed task shares the finger and so keeps it alive until it is lifted.
            auto finger = std::make_shared<ui::TouchDispatcher>(*window);
            finger->begin({ middle });
            std::weak_ptr<State> weak = weak_from_this();
            platform::RunLoop::main().performAfterDelay(step.seconds, [weak, finger] {
                // Lifted before asking whether the runner is still there, so no touch stays down
                // when the script is stopped in between.
                finger->end();
                auto self = weak.lock();
                if (!self || self->stopped)
                    return;
                self->advance();
            });
            return;
        }
        case Op::Tap:
            if (!window) {
                fail(step, "no key window");
            } else if (const std::string why = tap(*window, step.target); !why.empty()) {
                fail(step, why);
            }
            break;
        case Op::Type: {
            ui::View* input = window ? findTextInput(*window, step.target) : nullptr;
            std::size_t typed = 0;
            if (auto* field = dynamic_cast<ui::TextField*>(input)) {
                // Emptied first, so the typed text replaces what was there.
                field->setText({});
                typed = ui::Driver::typeText(*field, step.text);
            } else if (auto* textView = dynamic_cast<ui::TextView*>(input)) {
                textView->setText({});
                typed = ui::Driver::typeText(*textView, step.text);
            } else {
                fail(step, "no text field \"" + step.target + "\"");
                break;
            }
            // Counted in characters, as typeText counts, because the string's size is in bytes.
            if (typed != ui::characterCount(step.text))
                fail(step, "the field refused some of the text");
            break;
        }
        case Op::PressAlert:
            // A missing alert is waited for, but once one is up a wrong button index fails at
            // once.
            if (!ui::ScreenDriver::presentedAlert()) {
                retry(step, "no alert to press");
                return;
            }
            if (!ui::ScreenDriver::pressAlertButton(step.index))
                fail(step, "the alert has no button " + std::to_string(step.index));
            break;
        case Op::PressSheet:
            // Waits for the sheet in the same way as for an alert.
            if (!ui::ScreenDriver::presentedSheet()) {
                retry(step, "no action sheet to press");
                return;
            }
            if (!ui::ScreenDriver::pressSheetButton(step.index))
                fail(step, "the action sheet has no button " + std::to_string(step.index));
            break;
        case Op::Return: {
            // A text view found here fails the cast: only a text field has a return to press.
            auto* field = dynamic_cast<ui::TextField*>(window ? findTextInput(*window, step.target) : nullptr);
            if (!field)
                fail(step, "no text field \"" + step.target + "\"");
            else
                field->pressReturn();
            break;
        }
        case Op::Swipe: {
            ui::View* view = window ? viewNamed(*window, step.target) : nullptr;
            if (!view || !swipeAcross(*view))
                fail(step, "nothing to swipe for \"" + step.target + "\"");
            break;
        }
        case Op::SwipeWindow: {
            // A stroke through the window's middle, long enough for any
            // swipe recogniser, whatever view lies under the fingers.
            const auto swipe = windowSwipeOf(step.target);
            constexpr double kHalfStroke = 60;
            const ui::Point middle = window ? window->bounds().center() : ui::Point {};
            // In a window of 320 x 480, "left" runs from (220, 240) to (100, 240): 60 points to
            // either side of the middle.
            const ui::Point from { middle.x - swipe->direction.x * kHalfStroke, middle.y - swipe->direction.y * kHalfStroke };
            const ui::Point to { middle.x + swipe->direction.x * kHalfStroke, middle.y + swipe->direction.y * kHalfStroke };
            if (!window || !ui::Driver::swipe(*window, from, to, swipe->fingers))
                fail(step, "nothing under the fingers to swipe");
            break;
        }
        case Op::CalendarEvent: {
            auto event = calendarEventOf(step.text);
            std::string why;
            // saveEvent puts its reason into `why`, which ends the message.
            if (!event || !platform::EventStore().saveEvent(*event, platform::EventSpan::ThisEvent, &why))
                fail(step, "the calendar event was not saved: " + why);
            break;
        }
        case Op::PickDate: {
            ui::DatePicker* picker = nullptr;
            if (window)
                for (ui::DatePicker* shown : ui::Driver::findAll<ui::DatePicker>(*window))
                    if (ui::Driver::isVisible(*shown)) {
                        // The first visible picker is taken; a script has no way to name another.
                        picker = shown;
                        break;
                    }
            const auto date = dayTimeOf(step.target);
            if (!picker || !date)
                fail(step, "no date picker to set");
            else
                picker->spinToDate({ *date });
            break;
        }
        case Op::SwipeDelete:
            if (!window || !swipeDeleteRow(*window, step.target))
                fail(step, "no row \"" + step.target + "\" to delete");
            break;
        case Op::ScrollEnd:
        case Op::ScrollTop:
            if (!window || !scrollTable(*window, step.op == Op::ScrollEnd))
                fail(step, "no table to scroll");
            break;
        case Op::ScrollTo: {
            // A row made for the text (shown, or among the few made around
            // the shown ones) is revealed; else the table moves on a
            // screenful, and the next pass looks again once its rows are
            // filled.
            if (ui::View* view = window ? findByText(*window, step.target) : nullptr) {
                // The whole row at the table's top, not only the text.
                ui::View* row = view;
                for (ui::View* up = view; up; up = up->superview())
                    if (dynamic_cast<ui::TableViewCell*>(up)) {
                        row = up;
                        break;
                    }
                // Text that lies in no scrolling view does not end the step; the search goes on in
                // the first visible table.
                if (revealInScroller(*row))
                    break;
            }
            ui::TableView* table = window ? firstVisibleTable(*window) : nullptr;
            // The table may not be on the screen yet, so its absence is retried until the timeout.
            if (!table) {
                retry(step, "no table to scroll to \"" + step.target + "\"");
                return;
            }
            const double before = table->contentOffset().y;
            // Moves by four fifths of the height, 320 points for a table of 400, so neighbouring
            // looks overlap and a row cut off at the edge is seen whole the next time.
            ui::ScreenDriver::dragTable(*table, table->bounds().height() * 0.8);
            // An offset that did not change means the table is at its end. The search only goes
            // forward, so a row above the starting place is not found.
            if (table->contentOffset().y == before) {
                fail(step, "no row of the table shows \"" + step.target + "\"");
                break;
            }
            // Looks at the same step again without advancing. The table's end bounds this search,
            // not the deadline.
            schedule(kPollInterval);
            return;
        }
        case Op::Reveal: {
            ui::View* view = window ? viewNamed(*window, step.target) : nullptr;
            // The view may still be to come, so this waits; a view that is there but cannot be
            // scrolled to fails at once below.
            if (!view) {
                retry(step, "nothing to reveal for \"" + step.target + "\"");
                return;
            }
            if (!revealInScroller(*view))
                fail(step, "\"" + step.target + "\" lies in no scrolling view");
            break;
        }
        case Op::Push: {
            ui::ViewController* top = window ? ui::ScreenDriver::visibleScreen(*ui::Window::keyWindow()) : nullptr;
            ui::NavigationController* navigation = top ? top->navigationController() : nullptr;
            if (!navigation) {
                fail(step, "no navigation controller to push on");
                break;
            }
            // "push <class> [argument]": the argument goes to the class's script factory.
            const std::size_t space = step.target.find(' ');
            // Without a space the whole target is the class name; with one, everything behind it
            // is the argument, further spaces included.
            const std::string className = step.target.substr(0, space);
            const std::string argument = space == std::string::npos ? std::string() : step.target.substr(space + 1);
            std::shared_ptr<ui::ViewController> screen = ui::ScreenRegistry::createForScript(className, argument);
            if (!screen)
                fail(step, "no screen is registered as \"" + step.target + "\"");
            else
                navigation->pushViewController(std::move(screen), false);
            break;
        }
        case Op::ExpectScreen: {
            ui::Window* key = ui::Window::keyWindow();
            const std::string shown = key ? visibleName(*key) : std::string();
            // `shown` is empty when there is no key window, so this test also keeps matches from
            // being called with a null one.
            if (shown.empty() || !matches(*key, step.target)) {
                retry(step, "the screen is \"" + shown + "\", not \"" + step.target + "\"");
                return;
            }
            break;
        }
        case Op::Present:
            // present, like dismiss below, reports its own failure and leaves the advance to the
            // end of run.
            present(step);
            break;
        case Op::Dismiss:
            dismiss(step);
            break;
        case Op::Pay:
            pay(step);
            return;
        case Op::Back: {
            ui::ViewController* top = window ? ui::ScreenDriver::visibleScreen(*ui::Window::keyWindow()) : nullptr;
            ui::NavigationController* navigation = top ? top->navigationController() : nullptr;
            // The first screen of a navigation controller has nothing beneath it, so at least two
            // are needed.
            if (!navigation || navigation->viewControllers().size() < 2)
                fail(step, "nothing to go back from");
            else
                navigation->popViewControllerAnimated(false);
            break;
        }
        case Op::Shot: {
            std::error_code error;
            // The error is not examined: a folder that could not be made shows up as a picture
            // that cannot be written.
            std::filesystem::create_directories(screensDir, error);
            const std::string path = (std::filesystem::path(screensDir) / (step.target + ".png")).string();
            if (!window || !ui::renderToPNG(*window, path))
                fail(step, "cannot write " + path);
            break;
        }
        }
        // Reached by the cases that broke out of the switch, after a success and a failure alike.
        advance();
    }

    // A screen made by class name, as the root of a navigation controller
    // of its own, presented from the visible screen.
    void present(const Step& step)
    {
        ui::Window* key = ui::Window::keyWindow();
        ui::ViewController* visible = key ? ui::ScreenDriver::visibleScreen(*key) : nullptr;
        // Unlike push, present passes no argument, so the whole target is the class name.
        std::shared_ptr<ui::ViewController> screen = ui::ScreenRegistry::create(step.target);
        if (!screen) {
            fail(step, "no screen class \"" + step.target + "\"");
            return;
        }
        if (!visible) {
            fail(step, "no screen to present from");
            return;
        }
        // The navigation controller around the screen gives later push and back steps something to
        // work on.
        visible->presentViewController(ui::NavigationController::initWithRootViewController(std::move(screen)), true);
    }

    // Closes the screen presented on top.
    void dismiss(const Step& step)
    {
        ui::Window* key = ui::Window::keyWindow();
        ui::ViewController* root = key ? ui::ViewController::rootViewController(*key) : nullptr;
        ui::ViewController* top = root ? ui::ScreenDriver::presentedScreen(*root) : nullptr;
        // Without a presented screen the step fails; the window's root screen is never dismissed.
        if (!top) {
            fail(step, "nothing is presented");
            return;
        }
        top->dismissViewControllerAnimated(true);
    }

    // The visible view a tap or swipe step names, or null ("@x,y" names
    // the view hit there).
    static ui::View* viewNamed(ui::View& window, const std::string& name)
    {
        // "#<tag>" takes the first visible view in reading order. A lone "#" or "@" has nothing
        // behind it and is looked up as text.
        if (name.size() > 1 && name[0] == '#')
            return visibleWithTag(window, std::atoi(name.c_str() + 1));
        if (name.size() > 1 && name[0] == '@') {
            double x = 0, y = 0;
            if (std::sscanf(name.c_str() + 1, "%lf,%lf", &x, &y) != 2)
                return nullptr;
            return window.hitTest({ x, y }, nullptr);
        }
        return findByText(window, name);
    }

    // Taps as a finger would: on the middle of what shows of the target
    // above the keyboard. Empty when done, else why not.
    static std::string tap(ui::View& window, const std::string& target)
    {
        const ui::View* keyboard = ui::Keyboard::view();
        // The keyboard's place in the window, or an empty rectangle when it is not in this window;
        // then nothing counts as covered.
        const ui::Rect keys = keyboard && keyboard->window() == &window
            ? keyboard->convertRectToView(keyboard->bounds(), nullptr)
            : ui::Rect {};
        if (target.size() > 1 && target[0] == '@') {
            double x = 0, y = 0;
            if (std::sscanf(target.c_str() + 1, "%lf,%lf", &x, &y) != 2)
                return "nothing to tap for \"" + target + "\"";
            // A finger at this point would press a key and not the view beneath, so the tap is
            // refused.
            if (keys.contains(ui::Point { x, y }))
                return "the keyboard covers " + target;
            return ui::Driver::tap(window, { x, y }) ? std::string() : "nothing to tap for \"" + target + "\"";
        }
        ui::View* view = target.size() > 1 && target[0] == '#' ? visibleWithTag(window, std::atoi(target.c_str() + 1))
                                                                : findByText(window, target);
        if (!view)
            return "nothing to tap for \"" + target + "\"";
        ui::Rect shown = view->convertRectToView(view->bounds(), nullptr);
        // The keyboard's own views lie inside its rectangle by nature and must stay tappable,
        // hence the descendant test.
        if (!keys.isEmpty() && !view->isDescendantOf(keyboard) && shown.intersects(keys)) {
            // The keyboard spans the screen's width at its bottom.
            shown.size.height = std::max(0.0, keys.minY() - shown.minY());
            if (shown.height() < 1)
                return "the keyboard covers \"" + target + "\"";
        }
        return ui::Driver::tap(window, shown.center()) ? std::string() : "nothing to tap for \"" + target + "\"";
    }

    // The class name of the visible screen without its namespace, or empty when there is no
    // screen. It serves both the test for a screen and the failure message.
    static std::string visibleName(const ui::Window& window)
    {
        ui::ViewController* screen = ui::ScreenDriver::visibleScreen(window);
        return screen ? demangled(typeid(*screen)) : std::string();
    }

    static bool matches(const ui::Window& window, const std::string& name)
    {
        ui::ViewController* screen = ui::ScreenDriver::visibleScreen(window);
        if (!screen)
            return false;
        // A script may name a screen by its class or by its title.
        if (demangled(typeid(*screen)) == name || screen->title() == name)
            return true;
        // Screens built on RootViewController show their title in a label of their own, so that
        // text counts too. The label is null until the view has been loaded.
        auto* root = dynamic_cast<RootViewController*>(screen);
        return root && root->navigationTitleLabel && root->navigationTitleLabel->text() == name;
    }
};

ScriptRunner::ScriptRunner(std::string scriptPath, std::string screensDir)
    : ScriptRunner(std::vector<std::string> { std::move(scriptPath) }, std::move(screensDir))
{
}

ScriptRunner::ScriptRunner(std::vector<std::string> scriptPaths, std::string screensDir)
    : m_state(std::make_shared<State>())
{
    // Their order is the order of play, and Step::script is an index into this list.
    m_state->scriptPaths = std::move(scriptPaths);
    m_state->screensDir = std::move(screensDir);
}

ScriptRunner::~ScriptRunner()
{
    // Tasks already on the loop find this flag, or find the State gone, and do nothing.
    m_state->stopped = true;
}

// Parses all scripts into one list of steps and starts the play. False, with nothing started, when
// there is no script, one cannot be read, a line does not parse, or the play was started before.
bool ScriptRunner::start()
{
    if (m_state->started || m_state->scriptPaths.empty())
        return false;
    std::vector<Step> steps;
    for (std::size_t script = 0; script < m_state->scriptPaths.size(); ++script) {
        const std::string& path = m_state->scriptPaths[script];
        std::ifstream in(path);
        if (!in) {
            std::cerr << path << ": cannot read the script\n";
            return false;
        }
        std::string line;
        // Blank and comment lines are counted too, so the number in a message is the one an editor
        // shows.
        for (int number = 1; std::getline(in, line); ++number) {
            // Expanded before the test for blanks and comments, so a line made only of an empty
            // variable drops out.
            const std::string text = expand(line);
            const auto first = text.find_first_not_of(" \t\r");
            // "#" opens a comment only at the start of a line, so "tap #12" keeps its tag.
            if (first == std::string::npos || text[first] == '#')
                continue;
            std::string error;
            auto step = parse(text.substr(first), number, error);
            if (!step) {
                std::cerr << path << ":" << number << ": " << error << "\n";
                return false;
            }
            step->script = script;
            steps.push_back(*step);
        }
    }
    // Stored only after the last line has parsed; an attempt that failed leaves the State as it
    // was, and start may be called again.
    m_state->steps = std::move(steps);
    m_state->started = true;
    // The first step plays on a later pass of the main loop, not inside this call, so that loop
    // has to be running.
    m_state->schedule();
    return true;
}

// Says only that the last step is behind; whether the steps worked is for failures() to tell.
bool ScriptRunner::isFinished() const
{
    return m_state->finished;
}

int ScriptRunner::failures() const
{
    // Steps that failed up to now, final once isFinished is true. Lines refused by start are not
    // counted.
    return m_state->failures;
}
