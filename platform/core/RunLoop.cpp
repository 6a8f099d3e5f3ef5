#include "platform/core/RunLoop.h"

#include "platform/core/Semaphore.h"

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/signal_set.hpp>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kWorkerThreads = 4;
// Bounds one poll() so a task that keeps re-posting itself cannot hang it.
constexpr int kMaxPollPasses = 1000;
// Longest single wait inside run(); the loop simply waits again.
constexpr Clock::Duration kLongestWait = std::chrono::hours(1);
constexpr Clock::Duration kMinimumRepeatInterval = std::chrono::milliseconds(1);
constexpr double kWorkerDrainSeconds = 30;
constexpr Clock::Duration kPredicateCheckInterval = std::chrono::milliseconds(10);
// While work keeps a pass from waiting, the sockets are still looked at
// this often (real time, whatever the loop's clock).
constexpr std::chrono::steady_clock::duration kIoCheckInterval = std::chrono::microseconds(100);

bool onLoopThread(const std::atomic<bool>& claimed, const std::atomic<std::thread::id>& thread)
{
    return claimed.load() && thread.load() == std::this_thread::get_id();
}

bool onProcessMainThread()
{
    return gettid() == getpid();
}

// Signals when the last copy of the task that holds it goes away, whether the
// task ran or was dropped, so that a waiting thread never hangs on a loop
// that was reset.
class SignalOnRelease {
public:
    explicit SignalOnRelease(Semaphore& semaphore) : m_semaphore(semaphore) {}
    SignalOnRelease(const SignalOnRelease&) = delete;
    SignalOnRelease& operator=(const SignalOnRelease&) = delete;
    ~SignalOnRelease() { m_semaphore.signal(); }

private:
    Semaphore& m_semaphore;
};

} // namespace

// A fixed set of background threads, started on first use.
class WorkerPool {
public:
    WorkerPool() = default;
    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    void submit(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_threads.empty()) {
                for (std::size_t i = 0; i < kWorkerThreads; ++i)
                    m_threads.emplace_back([this] { workerMain(); });
            }
            m_jobs.push_back(std::move(job));
        }
        m_changed.notify_one();
    }

    bool isIdle()
    {
        std::lock_guard lock(m_mutex);
        return m_jobs.empty() && m_running == 0;
    }

    bool waitIdle(double seconds)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                  [this] { return m_jobs.empty() && m_running == 0; });
    }

private:
    void workerMain()
    {
        pthread_setname_np(pthread_self(), "worker");
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            auto job = std::move(m_jobs.front());
            m_jobs.pop_front();
            ++m_running;
            lock.unlock();
            job();
            job = nullptr;
            lock.lock();
            --m_running;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_running { 0 };
    bool m_stopping { false };
    std::vector<std::thread> m_threads;
};

RunLoop& RunLoop::main()
{
    // Never destroyed: other singletons may still cancel timers or post while
    // the process exits.
    static RunLoop* loop = new RunLoop;
    return *loop;
}

bool RunLoop::isMainThread()
{
    RunLoop& loop = main();
    if (!loop.m_mainThreadClaimed.load())
        return onProcessMainThread();
    return loop.m_mainThread.load() == std::this_thread::get_id();
}

struct RunLoop::Asio {
    asio::io_context context;
    // When a pass last looked at the sockets; the loop's own thread only.
    std::chrono::steady_clock::time_point lastIoCheck {};
    asio::executor_work_guard<asio::io_context::executor_type> workGuard { asio::make_work_guard(context) };
    std::unique_ptr<asio::signal_set> stopSignals;
    std::function<void(int)> onStopSignal;

    void waitForStopSignal(RunLoop& loop)
    {
        stopSignals->async_wait([this, &loop](const std::error_code& error, int signalNumber) {
            if (error)
                return;
            if (onStopSignal)
                onStopSignal(signalNumber);
            loop.stop();
            waitForStopSignal(loop);
        });
    }
};

RunLoop::RunLoop()
    : m_asio(std::make_unique<Asio>())
    , m_workers(std::make_unique<WorkerPool>())
{
}

asio::io_context& RunLoop::context()
{
    return m_asio->context;
}

RunLoop::~RunLoop() = default;

void RunLoop::claimMainThread()
{
    if (!m_mainThreadClaimed.load()) {
        m_mainThread.store(std::this_thread::get_id());
        m_mainThreadClaimed.store(true);
    }
}

void RunLoop::wake()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_wakePending)
            return;
        m_wakePending = true;
    }
    asio::post(m_asio->context, [this] {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
    });
}

void RunLoop::post(Task task)
{
    if (!task)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // A pass never blocks while work waits, so the loop's own thread finds
    // it without a wake-up; waking costs the reactor a system call and an
    // extra turn, once per answer on the command path.
    if (!onLoopThread(m_mainThreadClaimed, m_mainThread))
        wake();
}

void RunLoop::runOnMainSync(const Task& task)
{
    if (isMainThread()) {
        task();
        return;
    }
    Semaphore done;
    auto signal = std::make_shared<SignalOnRelease>(done);
    post([&task, signal] { task(); });
    signal.reset();
    done.wait();
}

void RunLoop::runOnWorker(Task work, Task doneOnMain)
{
    m_workers->submit([this, work = std::move(work), doneOnMain = std::move(doneOnMain)]() mutable {
        if (work)
            work();
        if (doneOnMain)
            post(std::move(doneOnMain));
    });
}

TimerId RunLoop::performAfterDelay(double seconds, Task task)
{
    return scheduleTimer(seconds, std::move(task), false);
}

TimerId RunLoop::scheduleTimer(double seconds, Task task, bool repeats, bool fireImmediately)
{
    if (!task)
        return 0;
    const Clock::Duration interval = std::max(Clock::fromSeconds(seconds), Clock::Duration::zero());
    const Clock::Duration now = Clock::monotonic();
    Timer timer;
    timer.repeats = repeats;
    timer.interval = repeats ? std::max(interval, kMinimumRepeatInterval) : interval;
    timer.due = fireImmediately ? now : now + std::min(interval, Clock::Duration::max() - now);
    timer.task = std::make_shared<Task>(std::move(task));
    TimerId id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = ++m_lastTimerId;
        timer.sequence = ++m_lastSequence;
        m_timerQueue.emplace(TimerKey { timer.due, timer.sequence }, id);
        m_timers.emplace(id, std::move(timer));
    }
    if (!isMainThread())
        wake(); // the main thread may be waiting for a later timer
    return id;
}

void RunLoop::cancel(TimerId id)
{
    std::shared_ptr<Task> released; // destroyed outside the lock
    std::lock_guard lock(m_mutex);
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    m_timerQueue.erase(TimerKey { found->second.due, found->second.sequence });
    released = std::move(found->second.task);
    m_timers.erase(found);
}

bool RunLoop::isScheduled(TimerId id) const
{
    std::lock_guard lock(m_mutex);
    return m_timers.count(id) != 0;
}

std::optional<Clock::Duration> RunLoop::nextTimerDue() const
{
    std::lock_guard lock(m_mutex);
    if (m_timerQueue.empty())
        return std::nullopt;
    return m_timerQueue.begin()->first.first;
}

bool RunLoop::hasReadyWork() const
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_tasks.empty() || m_stopRequested)
            return true;
    }
    auto due = nextTimerDue();
    return due && *due <= Clock::monotonic();
}

std::size_t RunLoop::runPostedTasks()
{
    std::deque<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks) {
        task();
        task = nullptr; // release what it holds before the next one runs
    }
    return tasks.size();
}

bool RunLoop::fireEarliestTimerDueBy(Clock::Duration limit, std::uint64_t sequenceLimit)
{
    std::shared_ptr<Task> task;
    {
        std::lock_guard lock(m_mutex);
        auto entry = m_timerQueue.begin();
        while (entry != m_timerQueue.end() && entry->first.first <= limit && entry->first.second >= sequenceLimit)
            ++entry;
        if (entry == m_timerQueue.end() || entry->first.first > limit)
            return false;
        const TimerId id = entry->second;
        m_timerQueue.erase(entry);
        auto found = m_timers.find(id);
        Timer& timer = found->second;
        task = timer.task;
        if (timer.repeats) {
            // A real clock that fell behind skips the missed ticks; the
            // virtual clock stands on each tick, so none is skipped there.
            const Clock::Duration now = Clock::monotonic();
            Clock::Duration next = timer.due + timer.interval;
            if (next <= now)
                next = timer.due + timer.interval * ((now - timer.due) / timer.interval + 1);
            timer.due = next;
            timer.sequence = ++m_lastSequence;
            m_timerQueue.emplace(TimerKey { timer.due, timer.sequence }, id);
        } else {
            m_timers.erase(found);
        }
    }
    (*task)();
    return true;
}

std::size_t RunLoop::fireDueTimers(std::uint64_t sequenceLimit)
{
    std::size_t fired = 0;
    while (fireEarliestTimerDueBy(Clock::monotonic(), sequenceLimit))
        ++fired;
    return fired;
}

std::size_t RunLoop::pass(std::optional<Clock::Duration> maxWait)
{
    claimMainThread();
    std::uint64_t sequenceLimit = 0;
    {
        std::lock_guard lock(m_mutex);
        sequenceLimit = m_lastSequence + 1; // timers made during this pass wait for the next
    }
    std::size_t count = 0;
    const bool ready = hasReadyWork();
    if (maxWait && *maxWait > Clock::Duration::zero() && !ready) {
        Clock::Duration wait = std::min(*maxWait, kLongestWait);
        if (!Clock::isVirtual()) {
            if (auto due = nextTimerDue())
                wait = std::min(wait, std::max(*due - Clock::monotonic(), Clock::Duration::zero()));
        }
        count += m_asio->context.run_one_for(wait);
    }
    // Work that is ready runs without a look at the sockets when the last
    // look was a moment ago: that look is a system call, and a command's
    // answer and the next request would each pay for one that finds nothing.
    if (!ready || std::chrono::steady_clock::now() - m_asio->lastIoCheck >= kIoCheckInterval) {
        count += m_asio->context.poll();
        m_asio->lastIoCheck = std::chrono::steady_clock::now();
    }
    count += runPostedTasks();
    count += fireDueTimers(sequenceLimit);
    return count;
}

void RunLoop::run()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested) {
                m_stopRequested = false;
                return;
            }
        }
        pass(kLongestWait);
    }
}

void RunLoop::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    wake();
}

void RunLoop::stopOnSignals(std::initializer_list<int> signals, std::function<void(int)> onSignal)
{
    if (m_asio->stopSignals)
        m_asio->stopSignals->clear();
    m_asio->stopSignals = std::make_unique<asio::signal_set>(m_asio->context);
    for (int signalNumber : signals)
        m_asio->stopSignals->add(signalNumber);
    m_asio->onStopSignal = std::move(onSignal);
    m_asio->waitForStopSignal(*this);
}

std::size_t RunLoop::runOnce(double maxWaitSeconds)
{
    return pass(Clock::fromSeconds(maxWaitSeconds));
}

void RunLoop::poll()
{
    for (int i = 0; i < kMaxPollPasses; ++i) {
        if (pass(std::nullopt) == 0)
            return;
    }
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + Clock::fromSeconds(std::max(timeoutSeconds, 0.0));
    for (;;) {
        if (predicate())
            return true;
        const auto remaining = deadline - std::chrono::steady_clock::now();
        if (remaining <= Clock::Duration::zero())
            return false;
        // Short slices, so a predicate that another thread makes true
        // without posting anything is still seen soon.
        pass(std::min(std::chrono::duration_cast<Clock::Duration>(remaining), kPredicateCheckInterval));
    }
}

void RunLoop::useVirtualClock(double epochSeconds)
{
    claimMainThread();
    Clock::useVirtual(epochSeconds);
}

void RunLoop::useRealClock()
{
    if (!Clock::isVirtual())
        return;
    const Clock::Duration virtualNow = Clock::monotonic();
    Clock::useReal();
    const Clock::Duration shift = Clock::monotonic() - virtualNow;
    // Pending timers keep the delay they had left on the virtual clock.
    std::lock_guard lock(m_mutex);
    m_timerQueue.clear();
    for (auto& [id, timer] : m_timers) {
        timer.due += shift;
        m_timerQueue.emplace(TimerKey { timer.due, timer.sequence }, id);
    }
}

void RunLoop::advance(double seconds)
{
    if (!Clock::isVirtual())
        return;
    claimMainThread();
    const Clock::Duration target = Clock::monotonic() + std::max(Clock::fromSeconds(seconds), Clock::Duration::zero());
    poll();
    for (;;) {
        auto due = nextTimerDue();
        if (!due || *due > target)
            break;
        Clock::setVirtualMonotonic(*due);
        fireEarliestTimerDueBy(*due, std::numeric_limits<std::uint64_t>::max());
        poll();
    }
    Clock::setVirtualMonotonic(target);
    poll();
}

void RunLoop::beginOutsideWork()
{
    ++m_outsideWork;
}

void RunLoop::endOutsideWork()
{
    // A result handed back by post() is seen as ready work from here on;
    // the loop's own thread sees it without a wake-up.
    if (--m_outsideWork == 0 && !onLoopThread(m_mainThreadClaimed, m_mainThread))
        wake();
}

bool RunLoop::runVirtualUntil(const std::function<bool()>& predicate, double timeoutSeconds)
{
    if (!Clock::isVirtual())
        return runUntil(predicate, timeoutSeconds);
    claimMainThread();
    const auto deadline = std::chrono::steady_clock::now() + Clock::fromSeconds(std::max(timeoutSeconds, 0.0));
    for (;;) {
        if (predicate())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (pass(Clock::Duration::zero()) > 0)
            continue;
        auto due = nextTimerDue();
        if (!due || m_outsideWork.load() > 0 || !m_workers->isIdle()) {
            // Blocks on the loop's I/O; a worker's or another thread's result
            // arrives as a posted task, which wakes it.
            pass(kPredicateCheckInterval);
            continue;
        }
        if (*due > Clock::monotonic())
            Clock::setVirtualMonotonic(*due);
        fireEarliestTimerDueBy(*due, std::numeric_limits<std::uint64_t>::max());
    }
}

bool RunLoop::waitForWorkers(double seconds)
{
    return m_workers->waitIdle(seconds);
}

void RunLoop::reset()
{
    m_workers->waitIdle(kWorkerDrainSeconds);
    std::deque<Task> tasks;
    std::map<TimerId, Timer> timers;
    {
        std::lock_guard lock(m_mutex);
        tasks.swap(m_tasks);
        timers.swap(m_timers);
        m_timerQueue.clear();
        m_stopRequested = false;
    }
}

} // namespace platform
