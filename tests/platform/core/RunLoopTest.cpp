/*
 * Exercises the main run loop: posted tasks, timers, worker jobs, calls handed to the main thread,
 * socket I/O and reset, along with the semaphore used to line threads up. The loop tests share one
 * loop and turn it from the test's own thread, by single passes, by run, or by pumping until a
 * condition holds. Timer tests mostly move a virtual clock with advance or runVirtualUntil, so
 * minutes pass without waiting and firing times can be compared exactly. Tests that switch to the
 * real clock check delays and wake-ups with generous limits instead.
 */
#include "platform/core/RunLoop.h"
#include "platform/core/Semaphore.h"
#include "tests/support/TestSupport.h"

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using platform::Clock;
using platform::RunLoop;

namespace {

RunLoop& loop()
{
    return RunLoop::main();
}

// Real seconds one pass took that may wait up to `maxWait` for work.
double secondsForOnePass(double maxWait)
{
    // Measured with steady_clock because the platform Clock may be virtual, and would then show no
    // time passing during a real wait.
    const auto start = std::chrono::steady_clock::now();
    loop().runOnce(maxWait);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tasks run in the order they were posted, and a pass takes only those queued before it began.
// That is why the task posted by "first" comes after "second" and needs a pass of its own; a task
// that re-posts itself therefore cannot keep one pass going for good.
TEST(RunLoopPost, RunsOnTheNextPassNeverInsidePost)
{
    std::vector<std::string> order;
    loop().post([&] {
        order.push_back("first");
        loop().post([&] { order.push_back("posted by first"); });
    });
    loop().post([&] { order.push_back("second"); });
    EXPECT_TRUE(order.empty());

    loop().runOnce();
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second" }));

    loop().runOnce();
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second", "posted by first" }));
}

TEST(RunLoopPost, PostFromAnotherThreadWakesAWaitingLoop)
{
    std::atomic<bool> ran { false };
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop().post([&] { ran = true; });
    });
    // The pass waits for work, so only the post can end it early.
    EXPECT_LT(secondsForOnePass(60), 30);
    poster.join();
    // An early end of the pass shows only that the loop woke, so pumping goes on until the task
    // itself has run.
    EXPECT_TRUE(test::pumpUntil([&] { return ran.load(); }));
}

TEST(RunLoopThreads, MainThreadIsTheThreadRunningTheLoop)
{
    EXPECT_TRUE(RunLoop::isMainThread());
    // Starts as true, so the expected false can only come from the other thread. The join orders
    // that write before the read, which is why a plain bool is enough.
    bool otherIsMain = true;
    std::thread other([&] { otherIsMain = RunLoop::isMainThread(); });
    other.join();
    EXPECT_FALSE(otherIsMain);
}

TEST(RunLoopStop, RunReturnsAfterStop)
{
    int ticks = 0;
    loop().post([&] { ++ticks; });
    // Posted behind the tick, so the tick has already run when the loop is told to stop.
    loop().post([&] { loop().stop(); });
    loop().run();
    EXPECT_EQ(ticks, 1);
}

TEST(RunLoopStop, StopFromAnotherThreadEndsRun)
{
    std::thread stopper([] {
        // Gives run() time to start waiting, so that the stop usually has to wake a loop that is
        // already blocked.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop().stop();
    });
    loop().run(); // would block for good without the stop
    stopper.join();
}

// Times in these tests count in seconds from test::kVirtualEpoch. The absolute values expected
// below hold only if the clock stands at that epoch when a test starts.
class VirtualTimerTest : public testing::Test {
protected:
    double elapsed() const { return Clock::now() - test::kVirtualEpoch; }
};

TEST_F(VirtualTimerTest, RepeatingTimerFiresTwelveTimesInTwoMinutesAndACancelledTimerNever)
{
    std::vector<double> ticks;
    int cancelledFired = 0;
    loop().scheduleTimer(10, [&] { ticks.push_back(elapsed()); }, true);
    const auto cancelled = loop().scheduleTimer(10, [&] { ++cancelledFired; }, true);
    // Stops at 5, before either timer is due at 10, so the cancelled one has had no chance to
    // fire.
    loop().advance(5);
    loop().cancel(cancelled);

    // Goes from 5 to 120. The tick due exactly at the end of the window counts, which makes
    // twelve: 10, 20, up to 120.
    loop().advance(115);

    ASSERT_EQ(ticks.size(), 12u);
    // Each callback must see the clock at its own due time, not at the end of the window that
    // advance was asked to cover.
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_DOUBLE_EQ(ticks[i], 10.0 * static_cast<double>(i + 1));
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_DOUBLE_EQ(elapsed(), 120);
}

TEST_F(VirtualTimerTest, TimersFireInTimeOrderIncludingOnesScheduledWithinTheWindow)
{
    std::vector<std::pair<std::string, double>> fired;
    auto record = [&](std::string name) { fired.emplace_back(std::move(name), elapsed()); };
    loop().performAfterDelay(3, [&] { record("c"); });
    loop().performAfterDelay(1, [&] {
        record("a");
        // Due at 1 + 1.5 = 2.5, so it must overtake "c" at 3, although "c" was scheduled earlier
        // and the window was already being worked through.
        loop().performAfterDelay(1.5, [&] { record("b, scheduled by a"); });
        loop().performAfterDelay(10, [&] { record("beyond the window"); });
    });

    loop().advance(4);

    const std::vector<std::pair<std::string, double>> expected { { "a", 1 }, { "b, scheduled by a", 2.5 }, { "c", 3 } };
    EXPECT_EQ(fired, expected);
    // Moves from 4 to 11, exactly the due time of the timer that "a" set at 1 with a delay of 10.
    loop().advance(7);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired.back(), std::make_pair(std::string("beyond the window"), 11.0));
}

TEST_F(VirtualTimerTest, TasksPostedByATimerRunBeforeTheNextTimer)
{
    std::vector<std::string> order;
    // One advance covers both timers, yet the task posted at 1 has to run before the clock moves
    // on to 2. Running posted tasks only after the whole window would reverse the order.
    loop().performAfterDelay(1, [&] { loop().post([&] { order.push_back("posted at 1"); }); });
    loop().performAfterDelay(2, [&] { order.push_back("timer at 2"); });
    loop().advance(2);
    EXPECT_EQ(order, (std::vector<std::string> { "posted at 1", "timer at 2" }));
}

TEST_F(VirtualTimerTest, PerformAfterDelayCancelledBeforeItsTimeNeverRuns)
{
    int cancelledRuns = 0;
    int keptRuns = 0;
    const auto cancelled = loop().performAfterDelay(2, [&] { ++cancelledRuns; });
    // Shares its due time with the cancelled timer, which shows that cancel goes by id and leaves
    // a neighbour at the same moment alone.
    loop().performAfterDelay(2, [&] { ++keptRuns; });
    // Ends just short of 2, where the timer is still pending and can still be cancelled.
    loop().advance(1.999);
    EXPECT_TRUE(loop().isScheduled(cancelled));
    loop().cancel(cancelled);
    EXPECT_FALSE(loop().isScheduled(cancelled));

    loop().advance(10);

    EXPECT_EQ(cancelledRuns, 0);
    EXPECT_EQ(keptRuns, 1);
}

TEST_F(VirtualTimerTest, CancellingUnknownOrFiredTimersIsHarmless)
{
    int runs = 0;
    const auto id = loop().performAfterDelay(1, [&] { ++runs; });
    loop().advance(1);
    // Three ids with no pending timer behind them: one that has already fired, zero, and one far
    // above the id just handed out.
    loop().cancel(id);
    loop().cancel(0);
    loop().cancel(id + 1000);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(loop().isScheduled(id));
}

TEST_F(VirtualTimerTest, RepeatingTimerCanCancelItselfFromItsCallback)
{
    int ticks = 0;
    // Declared before the timer is made and captured by reference, because the callback needs the
    // id that scheduleTimer only returns afterwards.
    platform::TimerId id = 0;
    id = loop().scheduleTimer(1, [&] {
        if (++ticks == 3)
            loop().cancel(id);
    }, true);
    // Leaves room for ten ticks, so a count of three shows that the cancel made inside the
    // callback also stopped the next repetition.
    loop().advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(loop().isScheduled(id));
}

TEST_F(VirtualTimerTest, ZeroDelayAndImmediateFirstTickFireOnTheNextPass)
{
    int delayed = 0;
    std::vector<double> ticks;
    loop().performAfterDelay(0, [&] { ++delayed; });
    // The last two arguments ask for repetition and for a first tick at once. The interval counts
    // from that tick at 0, giving 120 and 240 next.
    loop().scheduleTimer(120, [&] { ticks.push_back(elapsed()); }, true, true);
    EXPECT_EQ(delayed, 0);
    EXPECT_TRUE(ticks.empty());

    // The clock does not move here; a plain pass is enough to fire what is already due.
    loop().runOnce();
    EXPECT_EQ(delayed, 1);
    EXPECT_EQ(ticks, std::vector<double> { 0 });

    loop().advance(240);
    EXPECT_EQ(ticks, (std::vector<double> { 0, 120, 240 }));
}

TEST_F(VirtualTimerTest, TimersDoNotFireByRealTime)
{
    bool fired = false;
    loop().performAfterDelay(0.01, [&] { fired = true; });
    // Waits 0.2 real seconds, twenty times the timer's delay, and expects to time out because the
    // virtual clock stands still.
    EXPECT_FALSE(test::pumpUntil([&] { return fired; }, 0.2));
    loop().advance(0.01);
    EXPECT_TRUE(fired);
}

TEST_F(VirtualTimerTest, SwitchingToTheRealClockKeepsTheRemainingDelay)
{
    bool fired = false;
    // After 3600 virtual seconds 0.05 are left, and only those may be waited for in real time. A
    // switch that restarted the full delay would run past the limit of 5 seconds below.
    loop().performAfterDelay(3600.05, [&] { fired = true; });
    loop().advance(3600);
    loop().useRealClock();
    EXPECT_TRUE(test::pumpUntil([&] { return fired; }, 5));
}

// While a worker job or outside work is under way the clock stands still, so
// its result comes before a timer due meanwhile; the clock then stops on the
// timer. The work is let go only after the loop has come back idle a few
// times, when a clock that did not wait would have moved on.
TEST_F(VirtualTimerTest, RunVirtualUntilWaitsForWorkersAndOutsideWorkBeforeMovingTheClock)
{
    // Each case starts one kind of work that blocks on `release` and then has `done` run on the
    // loop.
    struct Case {
        const char* name;
        std::function<void(platform::Semaphore& release, std::function<void()> done)> begin;
    };
    std::thread outside;
    const Case cases[] = {
        { "worker",
          [](platform::Semaphore& release, std::function<void()> done) {
              loop().runOnWorker([&release] { release.wait(); }, std::move(done));
          } },
        { "outside work",
          [&outside](platform::Semaphore& release, std::function<void()> done) {
              loop().beginOutsideWork();
              outside = std::thread([&release, done = std::move(done)] {
                  release.wait();
                  // The result is posted while the outside work still counts as under way. Ending
                  // the work first would leave a moment in which the loop looks idle and the clock
                  // could jump to the timer at 2.
                  loop().post(done);
                  loop().endOutsideWork();
              });
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Semaphore release;
        std::vector<std::pair<std::string, double>> fired;
        const double start = elapsed();
        c.begin(release, [&] { fired.emplace_back("result", elapsed() - start); });
        loop().performAfterDelay(2, [&] { fired.emplace_back("timer", elapsed() - start); });
        int checks = 0;
        ASSERT_TRUE(loop().runVirtualUntil(
            [&] {
                // The condition counts its own checks and releases the work at the fifth. Testing
                // for equality makes that happen once, however often the condition is asked
                // afterwards.
                if (++checks == 5)
                    release.signal();
                return fired.size() == 2;
            },
            60));
        const std::vector<std::pair<std::string, double>> expected { { "result", 0 }, { "timer", 2 } };
        EXPECT_EQ(fired, expected);
        EXPECT_DOUBLE_EQ(elapsed() - start, 2);
        // Only the second case starts this thread. It has to be joined before `release` goes out
        // of scope, and destroying a std::thread that is still joinable would end the program.
        if (outside.joinable())
            outside.join();
    }
}

TEST_F(VirtualTimerTest, RunVirtualUntilFiresTimersInOrderWithoutRealWaits)
{
    std::vector<std::pair<std::string, double>> fired;
    auto record = [&](std::string name) { fired.emplace_back(std::move(name), elapsed()); };
    // Scheduled first but due last, so the expected order can come only from the due times.
    loop().performAfterDelay(30, [&] { record("c"); });
    loop().performAfterDelay(10, [&] {
        record("a");
        // Has to run while the clock still reads 10, before it jumps to the timer at 15.
        loop().post([&] { record("posted by a"); });
        loop().performAfterDelay(5, [&] { record("b, scheduled by a"); });
    });
    // Far more virtual time than the real guard: the clock jumps.
    ASSERT_TRUE(loop().runVirtualUntil([&] { return fired.size() == 4; }, 20));
    const std::vector<std::pair<std::string, double>> expected {
        { "a", 10 }, { "posted by a", 10 }, { "b, scheduled by a", 15 }, { "c", 30 }
    };
    EXPECT_EQ(fired, expected);
    // Nothing left to wait for and nothing to fire: the guard ends it.
    EXPECT_FALSE(loop().runVirtualUntil([] { return false; }, 0.05));
    // With no timer pending the clock stays at the last one fired, even though the real guard ran
    // out.
    EXPECT_DOUBLE_EQ(elapsed(), 30);
}

TEST(RealTimer, OneShotFiresOnceAfterItsDelay)
{
    loop().useRealClock();
    int fired = 0;
    // Taken before the timer is scheduled, so the measured span can only be longer than the true
    // delay and the lower bound of 50 ms holds.
    const auto start = Clock::monotonic();
    Clock::Duration firedAfter {};
    loop().performAfterDelay(0.05, [&] {
        ++fired;
        firedAfter = Clock::monotonic() - start;
    });
    EXPECT_TRUE(test::pumpUntil([&] { return fired > 0; }, 5));
    // Waits up to twice the delay again, so that a timer which wrongly repeated would have time to
    // show itself.
    loop().runOnce(0.1);
    EXPECT_EQ(fired, 1);
    EXPECT_GE(firedAfter, std::chrono::milliseconds(50));
}

TEST(RealTimer, TimerScheduledFromAnotherThreadWakesTheLoop)
{
    loop().useRealClock();
    std::atomic<bool> fired { false };
    std::thread scheduler([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop().performAfterDelay(0.01, [&] { fired = true; });
    });
    // The pass began its wait before the timer existed, so scheduling has to wake it; otherwise it
    // would sit out the 60 seconds.
    EXPECT_LT(secondsForOnePass(60), 30);
    scheduler.join();
    EXPECT_TRUE(test::pumpUntil([&] { return fired.load(); }, 5));
}

TEST(RunLoopWorker, WorkRunsInTheBackgroundAndItsResultComesBackOnMain)
{
    const auto mainId = std::this_thread::get_id();
    std::thread::id workId;
    bool workOnMain = true;
    std::thread::id doneId;
    std::optional<int> result;
    // What the first callback returns on the worker becomes the argument of the second on the main
    // thread. The ids are plain variables because `result` is set last, after the worker has
    // written its part.
    loop().runOnWorkerWithResult(
        [&] {
            workId = std::this_thread::get_id();
            workOnMain = RunLoop::isMainThread();
            return 42;
        },
        [&](int value) {
            doneId = std::this_thread::get_id();
            result = value;
        });

    ASSERT_TRUE(test::pumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_NE(workId, mainId);
    EXPECT_FALSE(workOnMain);
    EXPECT_EQ(doneId, mainId);
}

TEST(RunLoopWorker, DoneRunsOnlyAfterWorkAndOnlyThroughTheLoop)
{
    platform::Semaphore workDone;
    std::atomic<bool> done { false };
    loop().runOnWorker([&] { workDone.signal(); }, [&] { done = true; });
    ASSERT_TRUE(workDone.waitFor(5));
    // The worker has finished, but nothing runs on main until the loop turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load());
    EXPECT_TRUE(test::pumpUntil([&] { return done.load(); }));
}

TEST(RunLoopMainSync, RunsInlineOnMainAndWaitsFromAWorker)
{
    int inlineRuns = 0;
    // On the main thread the call has to run in place: posting the task and waiting for it would
    // block the very thread that must run it.
    loop().runOnMainSync([&] { ++inlineRuns; });
    EXPECT_EQ(inlineRuns, 1);

    std::atomic<bool> sawResult { false };
    bool ranOnMain = false;
    loop().runOnWorker([&] {
        loop().runOnMainSync([&] { ranOnMain = RunLoop::isMainThread(); });
        sawResult = ranOnMain; // visible only because the worker waited
    });
    EXPECT_TRUE(test::pumpUntil([&] { return sawResult.load(); }));
}

TEST(RunLoopMainSync, AWaitingThreadIsReleasedWhenTheLoopIsReset)
{
    platform::Semaphore started;
    std::atomic<bool> returned { false };
    std::thread waiter([&] {
        // Signalled before the call, since the call itself blocks until the main thread acts.
        started.signal();
        loop().runOnMainSync([] {});
        returned = true;
    });
    ASSERT_TRUE(started.waitFor(5));
    // Gives the waiter time to post, so that reset usually drops its task;
    // either way it must come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    loop().reset();
    // Pumps instead of only waiting, because a waiter that posted after the reset still needs the
    // loop to run its task.
    EXPECT_TRUE(test::pumpUntil([&] { return returned.load(); }));
    waiter.join();
}

TEST(Semaphore, WaitForTimesOutWithoutASignalAndReturnsOnOne)
{
    platform::Semaphore semaphore;
    EXPECT_FALSE(semaphore.waitFor(0.01));
    std::thread signaller([&] { semaphore.signal(); });
    EXPECT_TRUE(semaphore.waitFor(5));
    signaller.join();

    // Starts with a count of two. Two waits take one each without blocking, and the third finds
    // none left.
    platform::Semaphore counted(2);
    EXPECT_TRUE(counted.waitFor(0));
    EXPECT_TRUE(counted.waitFor(0));
    EXPECT_FALSE(counted.waitFor(0));
}

TEST(RunLoopIo, LoopbackSocketWorksWhileTheClockIsVirtual)
{
    ASSERT_TRUE(Clock::isVirtual());
    using asio::ip::tcp;
    // Port 0 lets the system pick a free port; the client learns it from local_endpoint below.
    tcp::acceptor acceptor(loop().context(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    tcp::socket server(loop().context());
    tcp::socket client(loop().context());
    // async_read completes once its buffer is full, so the size has to match the four bytes of
    // "ping".
    std::string received(4, '\0');
    bool done = false;
    std::thread::id handlerThread;

    acceptor.async_accept(server, [&](std::error_code error) {
        ASSERT_FALSE(error);
        asio::async_read(server, asio::buffer(received), [&](std::error_code readError, std::size_t) {
            EXPECT_FALSE(readError);
            handlerThread = std::this_thread::get_id();
            done = true;
        });
    });
    client.async_connect(acceptor.local_endpoint(), [&](std::error_code error) {
        ASSERT_FALSE(error);
        // The view points to a string literal, which outlives the asynchronous write. A local
        // string could be gone before the bytes are sent.
        asio::async_write(client, asio::buffer(std::string_view("ping")), [](std::error_code, std::size_t) {});
    });

    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    EXPECT_EQ(received, "ping");
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(RunLoopReset, DropsPendingTasksAndTimers)
{
    bool ran = false;
    loop().post([&] { ran = true; });
    const auto id = loop().performAfterDelay(1, [&] { ran = true; });
    loop().reset();
    // Goes well past the timer's due time of 1, and turns the loop, so either callback would run
    // had the reset kept it.
    loop().advance(5);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(loop().isScheduled(id));
}

} // namespace
