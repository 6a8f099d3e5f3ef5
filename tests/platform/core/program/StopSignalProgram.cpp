// A busy main loop that SIGINT or SIGTERM must stop: a repeating timer, a task
// that re-posts itself and a thread that keeps posting. Prints "ready" once
// the loop runs and "stopped <signal>" after it has ended, then ends by the
// signal as the application does.
//
//   stop_signal_program run|until

#include "platform/core/RunLoop.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

int main(int argc, char** argv)
{
    const bool until = argc > 1 && std::strcmp(argv[1], "until") == 0;
    platform::RunLoop& loop = platform::RunLoop::main();
    int stopSignal = 0;
    loop.stopOnSignals({ SIGINT, SIGTERM }, [&stopSignal](int signalNumber) { stopSignal = signalNumber; });

    std::atomic<bool> ended = false;
    loop.scheduleTimer(0, [] {}, true, true);
    std::function<void()> again = [&loop, &again] { loop.post(again); };
    loop.post(again);
    std::thread poster([&loop, &ended] {
        while (!ended) {
            loop.post([] {});
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    loop.post([] {
        std::puts("ready");
        std::fflush(stdout);
    });

    if (until)
        loop.runUntil([&stopSignal] { return stopSignal != 0; }, 600);
    else
        loop.run();
    ended = true;
    poster.join();

    std::printf("stopped %d\n", stopSignal);
    std::fflush(stdout);
    if (stopSignal != 0) {
        std::signal(stopSignal, SIG_DFL);
        std::raise(stopSignal);
    }
    return 1;
}
