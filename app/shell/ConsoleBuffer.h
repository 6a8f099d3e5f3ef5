#pragma once
// The text the hidden console screen shows: the most recent console-log
// lines (at most kMaxLines) since start-up or the last clear, in the order
// the main thread received them, so that a long session's memory does not
// grow with its log. Main thread only; NSLogEx carries lines from other
// threads here.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

class ConsoleBuffer {
public:
    static constexpr std::size_t kMaxLines = 5000;

    // Made on first use, exactly once, and kept for the whole process.
    static ConsoleBuffer& shareSingleton();

    ConsoleBuffer(const ConsoleBuffer&) = delete;
    ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

    // REQUIRES: main thread. `line` is one finished log line; the oldest
    // line goes once kMaxLines are kept.
    void appendMsg(std::string_view line);
    void clearConsole();
    // The kept lines joined, oldest first; valid until the next change.
    const std::string& text() const;
    std::size_t lineCount() const { return m_lines.size(); }

private:
    ConsoleBuffer() = default;

    std::deque<std::string> m_lines;
    // The joined text, made again on the first read after a change.
    mutable std::string m_text;
    mutable bool m_textCurrent { true };
};
