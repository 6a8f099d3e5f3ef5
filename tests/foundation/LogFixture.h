#pragma once
// A fixture for tests of the process-wide log: a temporary log folder,
// captured standard output, a pinned time zone, and a shutdown of the
// foundation before and after each test so no state crosses tests.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ravo_os_unix.h"
#include "tests/foundation/TestFiles.h"

namespace foundation_test {

// One log line taken apart; the time fields as written (year to milliseconds).
struct LogLine {
    std::string level;
    std::array<std::string, 7> time;
    std::string thread;
    std::string file;
    std::string line;
    std::string func;
    std::string message;
};

// Parses "[LEVEL:]Y-M-D h:m:s:ms threadid(N) [file:line func] message" (the
// line without its CR LF); nothing when any part is missing or malformed.
inline std::optional<LogLine> parseLogLine(const std::string& text)
{
    LogLine out;
    size_t pos = text.find(":]");
    if (text.empty() || text[0] != '[' || pos == std::string::npos)
        return std::nullopt;
    out.level = text.substr(0, pos + 2);
    pos += 2;
    auto digits = [&](std::string& into, size_t max) {
        size_t start = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) && pos - start < max)
            ++pos;
        into = text.substr(start, pos - start);
        return !into.empty();
    };
    auto literal = [&](const char* expected) {
        std::string want(expected);
        if (text.compare(pos, want.size(), want) != 0)
            return false;
        pos += want.size();
        return true;
    };
    const char* separators[] = {"-", "-", " ", ":", ":", ":", " "};
    for (size_t i = 0; i < out.time.size(); ++i) {
        if (!digits(out.time[i], i == 0 ? 4 : 3) || !literal(separators[i]))
            return std::nullopt;
    }
    if (!literal("threadid(") || !digits(out.thread, 10) || !literal(") ["))
        return std::nullopt;
    size_t close = text.find("] ", pos);
    if (close == std::string::npos)
        return std::nullopt;
    std::string inside = text.substr(pos, close - pos);
    size_t space = inside.find(' ');
    size_t colon = inside.rfind(':', space);
    if (space == std::string::npos || colon == std::string::npos)
        return std::nullopt;
    out.file = inside.substr(0, colon);
    out.line = inside.substr(colon + 1, space - colon - 1);
    out.func = inside.substr(space + 1);
    out.message = text.substr(close + 2);
    if (out.line.empty() || out.line.find_first_not_of("-0123456789") != std::string::npos)
        return std::nullopt;
    return out;
}

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ravo_foundation_shutdown();
        m_logDir = m_root.file("log");
        ASSERT_EQ(::mkdir(m_logDir.c_str(), 0700), 0);
        m_capture = std::make_unique<StdoutCapture>(m_root.file("stdout.txt"));
    }
    void TearDown() override
    {
        ravo_foundation_shutdown();
        // Failure messages went to the captured output too; show them.
        std::string captured = m_capture->text();
        m_capture.reset();
        if (HasFailure()) {
            constexpr size_t kShown = 16384;
            if (captured.size() > kShown)
                captured = "...\n" + captured.substr(captured.size() - kShown);
            std::fwrite(captured.data(), 1, captured.size(), stdout);
        }
    }

    // The folder as the caller passes it, with the final "/".
    std::string logDir() const { return m_logDir + "/"; }
    std::string logFile(const std::string& name) const { return m_logDir + "/" + name; }
    std::string livePath() const { return logFile("ravo.log"); }
    std::string console() const { return m_capture->text(); }

    // Splits text into the lines that end in CR LF.
    static std::vector<std::string> crlfLines(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    PinnedTimeZone m_zone;
    TempDir m_root;
    std::string m_logDir;
    std::unique_ptr<StdoutCapture> m_capture;
};

}  // namespace foundation_test
