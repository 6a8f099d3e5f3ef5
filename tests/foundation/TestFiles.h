#pragma once
// Captured standard output and small file helpers for the foundation tests,
// with the shared fixtures (temporary folders, pinned time zone). Test thread
// only.

#include "tests/support/Fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace foundation_test {

using test::TempDir;
using test::PinnedTimeZone;

// Sends everything written to file descriptor 1 into a file until destroyed.
class StdoutCapture {
public:
    explicit StdoutCapture(std::string path) : m_path(std::move(path))
    {
        std::fflush(stdout);
        m_saved = ::dup(1);
        int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~StdoutCapture()
    {
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string text() const;

private:
    std::string m_path;
    int m_saved = -1;
};

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string StdoutCapture::text() const
{
    std::fflush(stdout);
    return read_file(m_path);
}

}  // namespace foundation_test
