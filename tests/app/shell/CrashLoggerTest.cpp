#include "app/shell/CrashLogger.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

#include "foundation/ravo_log.h"
#include "tests/support/TestSupport.h"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int linesFrom(const std::string& log, const std::string& function)
{
    int count = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(" " + function + "] ") != std::string::npos)
            ++count;
    return count;
}

// Deep enough that the backtrace is cut at its limit.
[[gnu::noinline]] int recurseThenSignal(int depth, int signalNumber)
{
    if (depth == 0) {
        raise(signalNumber);
        return 0;
    }
    volatile int keep = recurseThenSignal(depth - 1, signalNumber);
    return keep + 1;
}

class CrashLoggerTest : public testing::Test {
protected:
    // The forked child shares the fixture's folder ("fast" style, no re-run).
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    std::string logPath() const { return logs.path() + "/ravo.log"; }
    void startLog() const
    {
        ravo_log_init(logs.path().c_str());
        installCrashLogger();
    }

    test::TempDir logs;
};

TEST_F(CrashLoggerTest, FaultSignalLogsTheStackAndEndsTheProcessBySignal)
{
    EXPECT_EXIT(
        {
            startLog();
            raise(SIGSEGV);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const std::string log = readFile(logPath());
    EXPECT_GT(linesFrom(log, "stacktrace"), 0) << log;
}

TEST_F(CrashLoggerTest, PipeAndAlarmAreLoggedAndTheProcessContinues)
{
    for (int signalNumber : { SIGPIPE, SIGALRM }) {
        EXPECT_EXIT(
            {
                startLog();
                raise(signalNumber);
                std::_Exit(7);
            },
            testing::ExitedWithCode(7), "")
            << signalNumber;
        EXPECT_GT(linesFrom(readFile(logPath()), "stacktrace"), 0);
        std::remove(logPath().c_str());
    }
}

TEST_F(CrashLoggerTest, DeepStackIsCutAtTheFrameLimit)
{
    EXPECT_EXIT(
        {
            startLog();
            recurseThenSignal(200, SIGALRM);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(linesFrom(readFile(logPath()), "stacktrace"), kCrashBacktraceFrames);
}

TEST_F(CrashLoggerTest, UncaughtExceptionIsNamedThenItsAbortIsLogged)
{
    EXPECT_EXIT(
        {
            startLog();
            // The parent matches the child's standard error.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            // Escaping a thread's function goes straight to the terminate handler.
            std::thread([] { throw std::runtime_error("disk gone"); }).join();
        },
        testing::KilledBySignal(SIGABRT), "uncaught std::runtime_error: disk gone");
    EXPECT_GT(linesFrom(readFile(logPath()), "stacktrace"), 0);
}

TEST_F(CrashLoggerTest, RestoringPutsThePreviousHandlerBack)
{
    const std::terminate_handler before = std::get_terminate();
    installCrashLogger();
    EXPECT_NE(std::get_terminate(), before);
    restoreUncaughtExceptionHandler();
    EXPECT_EQ(std::get_terminate(), before);
    for (int signalNumber : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS, SIGPIPE, SIGALRM, SIGQUIT,
                              SIGXCPU, SIGXFSZ })
        std::signal(signalNumber, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace
