/*
 * Launches the host program as a child process and turns what it leaves behind into a HostRun.
 * start gives the run a folder of its own and spawns the child with its output and event log
 * directed there; finish waits for the end and only then reads those files back. The signalling
 * and callback variants put waitForLaunch between the two, and once that has reaped the child they
 * must not go on to finish. The remaining functions filter the parsed events and keep no state.
 */
#include "tests/extension/host/HostProcess.h"

#include "platform/core/Files.h"

#include <json/reader.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace hosttest {

namespace {

struct Started {
    // start returns only after a successful spawn has set this; waitpid would take -1 to mean any
    // child.
    pid_t pid { -1 };
    std::string folder;
};

Started start(const std::string& root, const std::vector<std::string>& arguments, const std::string& script)
{
    static std::atomic<int> counter { 0 };
    Started started;
    // Beside the root, not in it, so the run's own files stay off the device tree: /a/root gives
    // /a/host-run-1, then /a/host-run-2. A trailing slash on the root would put the folder inside
    // it.
    started.folder = std::filesystem::path(root).parent_path().string() + "/host-run-" + std::to_string(++counter);
    std::filesystem::create_directories(started.folder);
    std::vector<std::string> args { RINGWARD_HOST, "--device-root", root, "--events", started.folder + "/events.jsonl" };
    if (!script.empty()) {
        std::ofstream(started.folder + "/script.txt", std::ios::binary) << script;
        args.push_back("--script");
        args.push_back(started.folder + "/script.txt");
    }
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = started.folder + "/out.txt";
    const std::string err = started.folder + "/err.txt";
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&started.pid, RINGWARD_HOST, &actions, nullptr, argv.data(), environ);
    // Released before the check, so the throw below does not leak it. posix_spawn returns its
    // error number instead of setting errno.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start the host");
    return started;
}

HostRun finish(const Started& started)
{
    HostRun run;
    int status = 0;
    // A signal to this process can interrupt the wait; without the retry, status would be read
    // before the host ended.
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A host killed by SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = platform::Files::read(started.folder + "/out.txt").value_or("");
    run.err = platform::Files::read(started.folder + "/err.txt").value_or("");
    run.eventsText = platform::Files::read(started.folder + "/events.jsonl").value_or("");
    std::istringstream lines(run.eventsText);
    std::string line;
    while (std::getline(lines, line)) {
        Json::Value event;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(line);
        // A line that is not valid JSON, such as one cut off by a kill, is left out of events but
        // stays in eventsText.
        if (Json::parseFromStream(builder, in, &event, &errors))
            run.events.push_back(event);
    }
    return run;
}

} // namespace

HostRun runHost(const std::string& root, const std::vector<std::string>& arguments, const std::string& script)
{
    return finish(start(root, arguments, script));
}

namespace {

// Waits until the host recorded its launch; false (with `early` filled) when
// it ended before.
bool waitForLaunch(const Started& started, HostRun& early)
{
    // A guard against a host that never launches, not a timing expectation.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // Matches the raw text, so the host has to write this member without a space after the colon.
    while (platform::Files::read(started.folder + "/events.jsonl").value_or("").find("\"event\":\"launched\"") == std::string::npos
           && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG gives 0 while the host runs. Once the pid comes back the child is reaped, so
        // this is the only place its status can be taken.
        if (::waitpid(started.pid, &status, WNOHANG) == started.pid) {
            early.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            early.err = platform::Files::read(started.folder + "/err.txt").value_or("");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

HostRun runHostAndSignal(const std::string& root, const std::vector<std::string>& arguments, const std::string& script,
                         int signal)
{
    // Until finish reaps the child its pid cannot be reused, so the signal cannot hit another
    // process.
    const Started started = start(root, arguments, script);
    HostRun early;
    if (!waitForLaunch(started, early))
        return early;
    ::kill(started.pid, signal);
    return finish(started);
}

HostRun runHostWhile(const std::string& root, const std::vector<std::string>& arguments, const std::string& script,
                     const std::function<void()>& afterLaunch)
{
    const Started started = start(root, arguments, script);
    HostRun early;
    if (!waitForLaunch(started, early))
        return early;
    afterLaunch();
    return finish(started);
}

std::vector<Json::Value> eventsOfKind(const std::vector<Json::Value>& events, const std::string& kind)
{
    std::vector<Json::Value> out;
    for (const Json::Value& event : events) {
        if (event["event"].asString() == kind)
            out.push_back(event);
    }
    return out;
}

int indexOf(const std::vector<Json::Value>& events, const std::string& kind, const std::string& member,
            const std::string& value)
{
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i]["event"].asString() != kind)
            continue;
        // An empty member accepts the first event of the kind. Values are compared as text, so a
        // number 5 matches "5".
        if (member.empty() || events[i][member].asString() == value)
            return int(i);
    }
    return -1;
}

std::vector<std::string> logLines(const std::vector<Json::Value>& events)
{
    std::vector<std::string> lines;
    for (const Json::Value& event : eventsOfKind(events, "log"))
        lines.push_back(event["line"].asString());
    return lines;
}

Json::Value postContent(Json::Value event)
{
    // event is a copy, so the caller's log keeps these members.
    event.removeMember("event");
    event.removeMember("t");
    event.removeMember("thread");
    return event;
}

} // namespace hosttest
