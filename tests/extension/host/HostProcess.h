#pragma once
// Runs ringward-host as a process of its own, as each scenario needs (the
// extension's values live as long as the process), and reads back its
// event log.

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

namespace hosttest {

struct HostRun {
    int status { -1 }; // exit status, or 128 + signal
    std::string out;
    std::string err;
    std::string eventsText;
    std::vector<Json::Value> events;
};

// `arguments` follow "--device-root <root> --events <file>"; a non-empty
// `script` is written to a file and passed as --script.
HostRun runHost(const std::string& root, const std::vector<std::string>& arguments, const std::string& script = {});

// Starts the host with `arguments` and the script, waits until it recorded
// its launch, sends it `signal` and waits for it to end.
HostRun runHostAndSignal(const std::string& root, const std::vector<std::string>& arguments, const std::string& script,
                         int signal);

// Starts the host with `arguments` and the script, waits until it recorded
// its launch, runs `afterLaunch` here (the script may "await" what it does)
// and waits for the host to end.
HostRun runHostWhile(const std::string& root, const std::vector<std::string>& arguments, const std::string& script,
                     const std::function<void()>& afterLaunch);

std::vector<Json::Value> eventsOfKind(const std::vector<Json::Value>& events, const std::string& kind);
// The index of the first event of `kind` (with `member` equal to `value`
// when given), or -1.
int indexOf(const std::vector<Json::Value>& events, const std::string& kind, const std::string& member = {},
            const std::string& value = {});
// The system-log lines the host recorded, in order.
std::vector<std::string> logLines(const std::vector<Json::Value>& events);
// `event` without the members that differ between a post and its delivery
// ("event", "t", "thread").
Json::Value postContent(Json::Value event);

} // namespace hosttest
