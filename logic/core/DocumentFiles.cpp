#include "logic/core/DocumentFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"

namespace {

bool writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileToDocumentPath(std::string_view fileName, std::size_t length, const void* bytes)
{
    if (!platform::isPlainFileComponent(fileName) || (!bytes && length > 0))
        return false;
    const std::string directory = getDocumentDir();
    const std::string path = directory + "/" + std::string(fileName);
    // A temporary file beside the target, renamed over it once complete, so a
    // failed write never leaves a damaged file behind.
    std::string temporary = directory + "/." + std::string(fileName) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, static_cast<const char*>(bytes), length) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

std::string readFileFromDocumentPath(std::string_view fileName)
{
    if (!platform::isPlainFileComponent(fileName))
        return std::string();
    const std::string name(fileName);
    const std::string path = getDocumentDir() + "/" + name;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        RAVO_LOG_ERROR(">>>open file failed! file name = %s\n", name.c_str());
        return std::string();
    }
    std::string content;
    char chunk[512];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RAVO_LOG_ERROR(">>>read file failed! file name = %s\n", name.c_str());
            content.clear();
            break;
        }
        content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}
