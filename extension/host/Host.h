#pragma once
// The ringward-host program: plays the home screen, loads the extension the
// way the phone would, feeds it call events from a script or the command
// line and records what it does.
//
//   ringward-host --device-root DIR [--script FILE | --call NUMBER
//       [--duration SECONDS] | --dial NUMBER] [--events FILE] [--screens DIR]
//       [--virtual-clock] [--telephony-thread] [--extension FILE]
//
// A script holds one timed event per line, "<seconds> <event> [argument]",
// seconds counted from the start, never decreasing. Blank lines and lines
// starting with "#" are skipped. Events:
//   incoming <number>   a call rings in
//   withheld            a call rings in without a number
//   dial <number>       an outgoing call
//   answer              the call is connected
//   end                 the call ends
//   press-alert <index> presses a button of the newest alert
//   shot <name>         saves the screen as "ringward-<name>.png" in --screens
//   expect <log text>   the system log holds a line with that text by then
//   post <name>         posts a notification of another name
//   home-alert <text>   the home screen shows an alert of its own (buttons
//                       "取消" and "好"), the application object its delegate
//   launch              launches the home screen here (otherwise it launches
//                       right after the extension was loaded)
//   other-screen <kind> a full-screen alert that is no incoming call: "lcd"
//                       for a controller that shows a caller, else one that
//                       does not
//   await <name>        waits (real time, at most 30 s) until a file of that
//                       name is in the device root: another process playing
//                       the application says so that it has done its part

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace homescreen {

struct ScriptEvent {
    double at { 0 };
    std::string kind;
    std::string argument;
    int line { 0 };
};

struct ScriptError {
    int line { 0 };
    std::string message;
};

std::variant<std::vector<ScriptEvent>, ScriptError> parseScript(const std::string& text);

struct HostOptions {
    std::string deviceRoot;
    std::string script;
    std::optional<std::string> call;
    double duration { 10 };
    std::optional<std::string> dial;
    std::string events;
    std::string screens;
    bool virtualClock { false };
    bool telephonyThread { false };
    std::string extension;
};

std::variant<HostOptions, std::string> parseHostOptions(int argc, const char* const* argv);

// The events of --call or --dial as a script.
std::vector<ScriptEvent> scriptForOptions(const HostOptions& options);

// Runs the host; the process's exit status.
int runHost(const HostOptions& options);

} // namespace homescreen
