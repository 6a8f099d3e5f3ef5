#pragma once
// View animations and transitions, headless: the changes apply at once, the
// animation is recorded (name, duration, delay, curve, transition) for tests
// to read, and its completion runs when delay + duration have passed on the
// main run loop's clock (virtual in tests). Both the block form and the
// begin/commit form of the phone are offered. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// Whole-view transitions: the phone's view transitions and layer transitions.
enum class ViewTransition {
    None,
    FlipFromLeft,
    FlipFromRight,
    CurlUp,
    CurlDown,
    CrossDissolve,
    FlipFromTop,
    FlipFromBottom,
    Fade,
    PushFromTop,
    PushFromBottom,
    PushFromLeft,
    PushFromRight,
};

struct AnimationRecord {
    std::string name; // the begin/commit name; empty for the block form
    double duration { 0.2 };
    double delay { 0 };
    AnimationCurve curve { AnimationCurve::EaseInOut };
    ViewTransition transition { ViewTransition::None };
    std::weak_ptr<View> transitionView;
    bool beginsFromCurrentState { false };
    double committedAt { 0 }; // the run loop clock's date at commit
};

class Animation {
public:
    using Changes = std::function<void()>;
    using Completion = std::function<void(bool finished)>;
    using DidStop = std::function<void(const std::string& name, bool finished)>;

    static constexpr double kDefaultDuration = 0.2;

    static void animate(double duration, const Changes& changes, Completion completion = {});
    static void animate(
        double duration, double delay, AnimationCurve curve, const Changes& changes, Completion completion = {});
    static void transition(
        View& view, double duration, ViewTransition transition, const Changes& changes, Completion completion = {});

    // Begin/commit: settings made between them apply to the innermost open
    // animation; outside one they are ignored.
    static void begin(std::string name = {});
    static void setDuration(double seconds);
    static void setDelay(double seconds);
    static void setCurve(AnimationCurve curve);
    static void setBeginsFromCurrentState(bool fromCurrent);
    static void setTransition(ViewTransition transition, View& view);
    // The phone's "did stop" delegate selector: called with the name.
    static void setDidStop(DidStop didStop);
    static void commit();
    static bool isOpen();

    // Every committed animation, oldest first.
    static const std::vector<AnimationRecord>& records();
    // Committed animations whose completion has not run yet.
    static int runningCount();
    // Forgets records and open animations (test isolation).
    static void reset();
};

} // namespace ui
