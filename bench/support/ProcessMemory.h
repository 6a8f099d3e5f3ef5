#pragma once
// The process's own memory figures, as the kernel reports them.

#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// A "Vm..." field of /proc/self/status in kilobytes ("VmRSS", "VmHWM");
// -1 when it cannot be read.
inline long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

} // namespace bench
