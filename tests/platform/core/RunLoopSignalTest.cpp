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

extern char** environ;

namespace {

constexpr int kGuardMilliseconds = 10000; // against a hang only

struct Outcome {
    bool ready = false;
    int status = -1; // the wait status, -1 when the program hung
    std::string output;
};

// Reads what the program wrote until `until` shows up or it closed its end.
bool readUntil(int fd, std::string& output, const std::string& until)
{
    while (output.find(until) == std::string::npos) {
        pollfd waiting { fd, POLLIN, 0 };
        if (poll(&waiting, 1, kGuardMilliseconds) <= 0)
            return false;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Starts the busy loop, sends `signalNumber` once it runs, waits for the end.
Outcome stopWith(const char* mode, int signalNumber)
{
    Outcome outcome;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    char program[] = STOP_SIGNAL_PROGRAM;
    std::string modeText = mode;
    char* argv[] = { program, modeText.data(), nullptr };
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return outcome;
    }

    outcome.ready = readUntil(pipeEnds[0], outcome.output, "ready\n");
    kill(pid, signalNumber);
    readUntil(pipeEnds[0], outcome.output, "\nstopped");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMilliseconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(pipeEnds[0]);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string rest;
    readUntil(pipeEnds[0], rest, "\n");
    outcome.output += rest;
    close(pipeEnds[0]);
    outcome.status = status;
    return outcome;
}

TEST(RunLoopStopSignals, EverySignalStopsABusyLoopAndTheProcessEndsByIt)
{
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        const char* mode = round % 2 == 0 ? "run" : "until";
        const int signalNumber = round % 3 == 0 ? SIGINT : SIGTERM;
        const Outcome outcome = stopWith(mode, signalNumber);
        ASSERT_TRUE(outcome.ready) << "round " << round << ": " << outcome.output;
        ASSERT_NE(outcome.status, -1) << "round " << round << " (" << mode << ") hung: " << outcome.output;
        ASSERT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == signalNumber)
            << "round " << round << " status " << outcome.status << ": " << outcome.output;
        ASSERT_NE(outcome.output.find("stopped " + std::to_string(signalNumber) + "\n"), std::string::npos)
            << "round " << round << ": " << outcome.output;
    }
}

} // namespace
