#include "tests/support/ChildProgram.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test {
namespace {

constexpr int kGuardMilliseconds = 10000; // against a hang only

// Reads until `until` shows up; false when the program closed its end or
// wrote nothing for the guard's time.
bool readUntil(int fd, std::string& output, const std::string& until)
{
    while (until.empty() || output.find(until) == std::string::npos) {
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

} // namespace

ChildRun runChildProgram(const std::vector<std::string>& arguments, int signalNumber)
{
    ChildRun run;
    if (arguments.empty())
        return run;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return run;
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return run;
    }
    if (signalNumber != 0) {
        run.ready = readUntil(pipeEnds[0], run.output, "ready\n");
        kill(pid, signalNumber);
    }

    // The pipe is read while waiting, so that a program writing more than
    // it holds is not left blocked on a full pipe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMilliseconds);
    int status = 0;
    bool open = true;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(pipeEnds[0]);
            return run;
        }
        if (!open) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd waiting { pipeEnds[0], POLLIN, 0 };
        if (poll(&waiting, 1, 1) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = read(pipeEnds[0], buffer, sizeof(buffer));
        if (n > 0)
            run.output.append(buffer, static_cast<std::size_t>(n));
        else
            open = false; // the program closed its end; wait for its status
    }
    readUntil(pipeEnds[0], run.output, ""); // the rest, until the end closes
    close(pipeEnds[0]);
    run.status = status;
    return run;
}

} // namespace test
