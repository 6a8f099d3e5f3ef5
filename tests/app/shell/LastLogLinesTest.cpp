// The lines logged just before a crash or a stop reach the log file, also in
// a release build's configuration, where INFO lines wait for a writer thread.
// Each case runs the small program in a process of its own.

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>

#include "tests/support/ChildProgram.h"
#include "tests/support/TestSupport.h"

namespace {

// Runs the program on `folder`; in "stop" mode sends `signalNumber` once it
// is ready.
test::ChildRun runProgram(const std::string& folder, const char* mode, int signalNumber = 0)
{
    return test::runChildProgram({ LOG_THEN_END_PROGRAM, folder, mode }, signalNumber);
}

std::size_t positionOf(const std::string& log, const std::string& text)
{
    return log.find(text);
}

TEST(LastLogLines, ACrashLogsTheWaitingLinesBeforeItsStack)
{
    test::TempDir logs;
    const test::ChildRun run = runProgram(logs.path(), "crash");
    ASSERT_NE(run.status, -1) << run.output;
    ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) << run.status;

    const std::string log = test::logFileText(logs.path());
    const std::size_t fatal = positionOf(log, "[FATAL:]");
    ASSERT_NE(fatal, std::string::npos) << log;
    std::size_t previous = 0;
    for (const char* line : { "line 1 before the end", "line 2 before the end", "line 3 before the end" }) {
        SCOPED_TRACE(line);
        const std::size_t at = positionOf(log, line);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_LT(at, fatal);
        EXPECT_GE(at, previous);
        previous = at;
        // Whole lines, each once.
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
        EXPECT_NE(test::lineHolding(log, line).find("[INFO:]"), std::string::npos);
    }
    // The console hears them too.
    EXPECT_NE(run.output.find("line 3 before the end"), std::string::npos) << run.output;
}

TEST(LastLogLines, AStopBySignalLogsEveryLineBeforeTheProcessEnds)
{
    for (const int signalNumber : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signalNumber);
        test::TempDir logs;
        const test::ChildRun run = runProgram(logs.path(), "stop", signalNumber);
        ASSERT_NE(run.status, -1) << run.output;
        ASSERT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << run.status;

        const std::string log = test::logFileText(logs.path());
        const std::string stopped = "stopped by signal " + std::to_string(signalNumber);
        for (const std::string& line : { std::string("line 1 before the end"), std::string("line 3 before the end"),
                                          stopped }) {
            SCOPED_TRACE(line);
            EXPECT_NE(log.find(line), std::string::npos) << log;
        }
        EXPECT_LT(log.find("line 3 before the end"), log.find(stopped));
        EXPECT_NE(run.output.find(stopped), std::string::npos) << run.output;
    }
}

} // namespace
