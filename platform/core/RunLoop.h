#pragma once
// The main run loop: posted tasks, timers, a worker queue and the Asio
// io_context on which the network stand-ins register their I/O. Everything
// scheduled here runs on the main thread. post, runOnMainSync, runOnWorker,
// stop and the timer functions may be called from any thread; the run
// functions and the clock switches only from the main thread.

#include "platform/core/Clock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace asio {
class io_context;
}

namespace platform {

using TimerId = std::uint64_t; // 0 is never a timer

class WorkerPool;

class RunLoop {
public:
    using Task = std::function<void()>;

    // The process's one main loop. Its thread is the process's main thread,
    // or the thread that first runs it.
    static RunLoop& main();
    static bool isMainThread();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs `task` on a later pass of the loop, never inside post.
    void post(Task task);
    // On the main thread runs `task` at once; elsewhere posts it and waits.
    void runOnMainSync(const Task& task);
    // Runs `work` on a background thread, then `doneOnMain` on the main loop.
    void runOnWorker(Task work, Task doneOnMain = {});
    // As above, handing the work's result to `done` on the main loop.
    template <class Work, class Done>
    void runOnWorkerWithResult(Work work, Done done);

    // Timers. A delay of 0 or less fires on the next pass. A repeating timer
    // with fireImmediately first fires on the next pass, then every interval.
    TimerId performAfterDelay(double seconds, Task task);
    TimerId scheduleTimer(double seconds, Task task, bool repeats, bool fireImmediately = false);
    // Harmless for an unknown, fired or already cancelled id; a repeating
    // timer may cancel itself from its own callback.
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // Runs passes until stop() is called.
    void run();
    void stop();
    // Stops the loop when one of `signals` (such as SIGINT and SIGTERM)
    // arrives. The signal handler only wakes the loop through a self-pipe;
    // `onSignal` then runs on the main loop with the signal's number, before
    // stop(). A later call replaces the set. Main thread only.
    void stopOnSignals(std::initializer_list<int> signals, std::function<void(int)> onSignal = {});
    // One pass: ready I/O handlers, the tasks posted before the pass, due
    // timers. Waits up to maxWaitSeconds (real time) when nothing is ready.
    // Returns how many handlers, tasks and timers ran.
    std::size_t runOnce(double maxWaitSeconds = 0);
    // Runs passes until nothing is ready; never waits.
    void poll();
    // For tests: runs passes until `predicate` holds or `timeoutSeconds` of
    // real time have passed; checks it at least every 10 ms. Virtual timers
    // do not fire by waiting here.
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    // Virtual clock. Timers then fire only through advance(), which moves the
    // clock to each due timer in turn, fires it and runs the tasks it posted,
    // until `seconds` have passed. Timers scheduled meanwhile within the
    // window fire too. Posted tasks and I/O keep working in virtual mode.
    void useVirtualClock(double epochSeconds);
    void useRealClock();
    // REQUIRES: virtual clock; main thread; not from inside a callback of this loop.
    void advance(double seconds);

    // Work under way outside the loop that hands its result back to it by
    // itself, such as a network transfer. Any thread; the calls pair up.
    void beginOutsideWork();
    void endOutsideWork();
    // For tests on the virtual clock: runs passes until `predicate` holds or
    // `timeoutSeconds` of real time have passed. Whenever nothing is ready
    // and no worker job or outside work is under way, the clock moves to the
    // next timer and fires it; otherwise it waits for them in real time. So
    // timers cost no real time, yet a reply comes before any later timer.
    // On the real clock it is runUntil.
    // REQUIRES: main thread; not from inside a callback of this loop.
    bool runVirtualUntil(const std::function<bool()>& predicate, double timeoutSeconds);

    // For test isolation: waits for running worker jobs, then drops posted
    // tasks and timers and clears a pending stop.
    void reset();
    // For tests: waits up to `seconds` of real time until no worker job is
    // queued or running, running nothing of the loop meanwhile (what the
    // jobs posted waits for the next pass). True when they were done.
    bool waitForWorkers(double seconds);

    // Kept out of this header: Asio is heavy and few files need it.
    asio::io_context& context();

private:
    RunLoop();
    ~RunLoop();

    struct Timer {
        Clock::Duration due {};
        Clock::Duration interval {};
        bool repeats { false };
        std::uint64_t sequence { 0 };
        std::shared_ptr<Task> task;
    };
    using TimerKey = std::pair<Clock::Duration, std::uint64_t>; // due, sequence

    void claimMainThread();
    void wake();
    std::size_t pass(std::optional<Clock::Duration> maxWait);
    std::size_t runPostedTasks();
    // Fires timers due by now that were scheduled before `sequenceLimit`.
    std::size_t fireDueTimers(std::uint64_t sequenceLimit);
    bool fireEarliestTimerDueBy(Clock::Duration limit, std::uint64_t sequenceLimit);
    std::optional<Clock::Duration> nextTimerDue() const;
    bool hasReadyWork() const;

    struct Asio;
    std::unique_ptr<Asio> m_asio;
    std::atomic<std::thread::id> m_mainThread;
    std::atomic<bool> m_mainThreadClaimed { false };

    mutable std::mutex m_mutex; // guards everything below
    std::deque<Task> m_tasks;
    bool m_wakePending { false };
    bool m_stopRequested { false };
    std::map<TimerId, Timer> m_timers;
    std::map<TimerKey, TimerId> m_timerQueue;
    TimerId m_lastTimerId { 0 };
    std::uint64_t m_lastSequence { 0 };

    std::unique_ptr<WorkerPool> m_workers;
    std::atomic<int> m_outsideWork { 0 };
};

template <class Work, class Done>
void RunLoop::runOnWorkerWithResult(Work work, Done done)
{
    using Result = std::invoke_result_t<Work&>;
    auto result = std::make_shared<std::optional<Result>>();
    runOnWorker([result, work = std::move(work)]() mutable { result->emplace(work()); },
                [result, done = std::move(done)]() mutable { done(std::move(**result)); });
}

} // namespace platform
