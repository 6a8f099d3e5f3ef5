#pragma once
// The text the hidden console screen shows: every console-log line since
// start-up or the last clear, in the order the main thread received them.
// Main thread only; NSLogEx carries lines from other threads here.

#include <string>
#include <string_view>

class ConsoleBuffer {
public:
    // Made on first use, exactly once, and kept for the whole process.
    static ConsoleBuffer& shareSingleton();

    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

    // REQUIRES: main thread.
    void appendMsg(std::string_view line);
    void clearConsole();
    const std::string& text() const { return m_msg; }

private:
    ConsoleBuffer() = default;

    std::string m_msg;
};
