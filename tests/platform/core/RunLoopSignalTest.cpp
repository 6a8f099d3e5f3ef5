/*
 * Runs a child program whose main loop is kept busy, signals it, and checks that it stops and then
 * dies by that same signal. Each round goes through stopWith, and its outcome is judged in order:
 * the child got ready, it ended, the right signal killed it, and it printed its last line.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>

#include "tests/support/ChildProgram.h"

namespace {

// Starts the busy loop, sends `signalNumber` once it runs, waits for the end.
test::ChildRun stopWith(const char* mode, int signalNumber)
{
    return test::runChildProgram({ STOP_SIGNAL_PROGRAM, mode }, signalNumber);
}

TEST(RunLoopStopSignals, EverySignalStopsABusyLoopAndTheProcessEndsByIt)
{
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        // Modulo 2 picks the mode and modulo 3 the signal, so rounds 0 to 3 already cover the four
        // pairs: run/SIGINT, until/SIGTERM, run/SIGTERM, until/SIGINT.
        const char* mode = round % 2 == 0 ? "run" : "until";
        const int signalNumber = round % 3 == 0 ? SIGINT : SIGTERM;
        const test::ChildRun outcome = stopWith(mode, signalNumber);
        ASSERT_TRUE(outcome.ready) << "round " << round << ": " << outcome.output;
        ASSERT_NE(outcome.status, -1) << "round " << round << " (" << mode << ") hung: " << outcome.output;
        ASSERT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signalNumber)
            << "round " << round << " status " << outcome.status << ": " << outcome.output;
        ASSERT_NE(outcome.output.find("stopped " + std::to_string(signalNumber) + "\n"), std::string::npos)
            << "round " << round << ": " << outcome.output;
    }
}

} // namespace
