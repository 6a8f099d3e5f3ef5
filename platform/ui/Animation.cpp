/*
 * Keeps a stack of open animation blocks and a log of committed ones. begin pushes a block, the
 * setters change the innermost one, and commit pops it, logs it and schedules its callbacks on the
 * main run loop after delay plus duration. The block forms do the same through run, calling the
 * changes directly while the block is open. All of it shares one unlocked static state, so calls
 * must not overlap across threads.
 */
#include "platform/ui/Animation.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {
namespace {

struct OpenAnimation {
    AnimationRecord record;
    Animation::Completion completion;
    Animation::DidStop didStop;
};

struct State {
    std::vector<OpenAnimation> open;
    std::vector<AnimationRecord> records;
    int running { 0 };
    unsigned generation { 0 }; // completions of an earlier generation are dropped
};

State& state()
{
    static State s;
    return s;
}

void commitWith(Animation::Completion completion)
{
    State& s = state();
    // A commit without an open block does nothing.
    if (s.open.empty())
        return;
    OpenAnimation done = std::move(s.open.back());
    s.open.pop_back();
    if (completion)
        done.completion = std::move(completion);
    done.record.committedAt = platform::Clock::now();
    // The log takes a copy, since the record is still read below for the timing and the name. It
    // grows until reset.
    s.records.push_back(done.record);
    ++s.running;
    unsigned generation = s.generation;
    platform::RunLoop::main().performAfterDelay(done.record.delay + done.record.duration,
        [generation, name = done.record.name, completion = std::move(done.completion),
            didStop = std::move(done.didStop)] {
            State& now = state();
            // reset has already zeroed the running count, so a callback from before it must leave
            // without decrementing, or the count would go negative.
            if (now.generation != generation)
                return;
            // Counted down before the callbacks, so runningCount no longer includes this animation
            // when they ask.
            --now.running;
            if (completion)
                completion(true);
            if (didStop)
                didStop(name, true);
        });
}

void run(const std::string& name, double duration, double delay, AnimationCurve curve, ViewTransition transition,
    View* view, const Animation::Changes& changes, Animation::Completion completion)
{
    Animation::begin(name);
    Animation::setDuration(duration);
    Animation::setDelay(delay);
    Animation::setCurve(curve);
    if (view)
        Animation::setTransition(transition, *view);
    // The block is still open here, so the changes may adjust it with the setters. Blocks they
    // open themselves must be committed before they return, because the commit below takes the
    // innermost one.
    if (changes)
        changes();
    commitWith(std::move(completion));
}

} // namespace

void Animation::animate(double duration, const Changes& changes, Completion completion)
{
    run({}, duration, 0, AnimationCurve::EaseInOut, ViewTransition::None, nullptr, changes, std::move(completion));
}

void Animation::animate(
    double duration, double delay, AnimationCurve curve, const Changes& changes, Completion completion)
{
    run({}, duration, delay, curve, ViewTransition::None, nullptr, changes, std::move(completion));
}

void Animation::transition(
    View& view, double duration, ViewTransition transition, const Changes& changes, Completion completion)
{
    run({}, duration, 0, AnimationCurve::EaseInOut, transition, &view, changes, std::move(completion));
}

void Animation::begin(std::string name)
{
    OpenAnimation open;
    open.record.name = std::move(name);
    state().open.push_back(std::move(open));
}

namespace {

// The pointer goes into the vector, so it must not be kept across begin or commit. Null outside a
// block turns the setters into no-ops.
AnimationRecord* current()
{
    auto& open = state().open;
    return open.empty() ? nullptr : &open.back().record;
}

} // namespace

void Animation::setDuration(double seconds)
{
    if (auto* r = current())
        r->duration = seconds > 0 ? seconds : 0;
}

void Animation::setDelay(double seconds)
{
    if (auto* r = current())
        r->delay = seconds > 0 ? seconds : 0;
}

void Animation::setCurve(AnimationCurve curve)
{
    if (auto* r = current())
        r->curve = curve;
}

void Animation::setBeginsFromCurrentState(bool fromCurrent)
{
    if (auto* r = current())
        r->beginsFromCurrentState = fromCurrent;
}

void Animation::setTransition(ViewTransition transition, View& view)
{
    if (auto* r = current()) {
        r->transition = transition;
        // The weak reference lets the log outlive the view without keeping it alive.
        r->transitionView = view.weak_from_this();
    }
}

void Animation::setDidStop(DidStop didStop)
{
    if (!state().open.empty())
        state().open.back().didStop = std::move(didStop);
}

void Animation::commit()
{
    commitWith({});
}

bool Animation::isOpen()
{
    return !state().open.empty();
}

const std::vector<AnimationRecord>& Animation::records()
{
    return state().records;
}

int Animation::runningCount()
{
    return state().running;
}

void Animation::reset()
{
    State& s = state();
    s.open.clear();
    s.records.clear();
    s.running = 0;
    // Callbacks already scheduled cannot be recalled here; the new generation makes them drop out
    // when they fire.
    ++s.generation;
}

} // namespace ui
