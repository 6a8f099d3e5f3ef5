/*
 * Appends lines to the log file under the current device root and, while a capture is on, also
 * keeps them in memory. One mutex covers both the capture state and the file append, so captured
 * lines and file records come in the same order.
 */
#include "platform/core/SystemLog.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"

#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex gLogMutex;
bool gLogCapturing = false;             // guarded by gLogMutex
std::vector<std::string> gLogCaptured;  // guarded by gLogMutex

} // namespace

std::string SystemLog::path()
{
    return DeviceRoot::path() + "/var/log/system.log";
}

void SystemLog::write(std::string_view line)
{
    std::string record(line);
    record.push_back('\n');
    const std::string file = path();
    std::lock_guard<std::mutex> lock(gLogMutex);
    // Captured before the file is touched, so a test still sees a line whose folder or file cannot
    // be opened. The captured copy has no line feed.
    if (gLogCapturing)
        gLogCaptured.emplace_back(line);
    if (!Files::makeDirectories(file.substr(0, file.rfind('/'))))
        return;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    Files::writeAll(fd, record);
    ::close(fd);
}

void SystemLog::beginCapture()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogCapturing = true;
    gLogCaptured.clear();
}

void SystemLog::endCapture()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    gLogCapturing = false;
    gLogCaptured.clear();
}

std::vector<std::string> SystemLog::captured()
{
    std::lock_guard<std::mutex> lock(gLogMutex);
    return gLogCaptured;
}

} // namespace platform
