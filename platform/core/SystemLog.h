#pragma once
// The phone's system log, as code running inside the home screen sees it:
// one line per call, appended to "<device root>/var/log/system.log" (0600,
// folder 0700). A test can capture the lines written while it looks.
// Callers keep secrets (tokens, keys, decrypted records) out of their lines.
// Any thread.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SystemLog {
public:
    SystemLog() = delete;

    // Appends `line` and a line feed; a line that cannot be written is lost.
    static void write(std::string_view line);

    // The log file of the current device root.
    static std::string path();

    // Tests: keep every line written from now on until endCapture().
    static void beginCapture();
    static void endCapture();
    // The lines kept since beginCapture(), in order.
    static std::vector<std::string> captured();
};

} // namespace platform
