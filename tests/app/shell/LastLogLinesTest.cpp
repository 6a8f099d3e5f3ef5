// The lines logged just before a crash or a stop reach the log file, also in
// a release build's configuration, where INFO lines wait for a writer thread.
// Each case runs the small program in a process of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

constexpr int kGuardMilliseconds = 10000; // against a hang only

struct ProgramRun {
    int status = -1; // the wait status; -1 when the program hung or did not start
    std::string output;
};

bool readUntil(int fd, std::string& output, const std::string& until)
{
    while (output.find(until) == std::string::npos) {
        pollfd waiting { fd, POLLIN, 0 };
        if (poll(&waiting, 1, kGuardMilliseconds) <= 0)
            return false;
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Runs the program on `folder`; in "stop" mode sends `signalNumber` once it
// is ready.
ProgramRun runProgram(const std::string& folder, const char* mode, int signalNumber = 0)
{
    ProgramRun run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    char program[] = LOG_THEN_END_PROGRAM;
    std::string folderText = folder;
    std::string modeText = mode;
    char* argv[] = { program, folderText.data(), modeText.data(), nullptr };
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    if (signalNumber != 0 && readUntil(pipeEnds[0], run.output, "ready\n"))
        kill(pid, signalNumber);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMilliseconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(pipeEnds[0]);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    readUntil(pipeEnds[0], run.output, "\x01"); // the rest, until the end closes
    close(pipeEnds[0]);
    run.status = status;
    return run;
}

std::size_t positionOf(const std::string& log, const std::string& text)
{
    return log.find(text);
}

TEST(LastLogLines, ACrashLogsTheWaitingLinesBeforeItsStack)
{
    test::TempDir logs;
    const ProgramRun run = runProgram(logs.path(), "crash");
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
        const ProgramRun run = runProgram(logs.path(), "stop", signalNumber);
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
