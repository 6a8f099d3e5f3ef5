#include "platform/core/Files.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {


void Files::syncDirectory(const std::string& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool Files::makeDirectories(const std::string& directory, mode_t mode)
{
    std::error_code error;
    if (std::filesystem::is_directory(directory, error))
        return true;
    const std::filesystem::path parent = std::filesystem::path(directory).parent_path();
    if (!parent.empty() && parent != std::filesystem::path(directory) && !makeDirectories(parent.string(), mode))
        return false;
    // mkdir's mode passes the umask; a private folder must not depend on it.
    if (::mkdir(directory.c_str(), mode) == 0)
        return ::chmod(directory.c_str(), mode) == 0;
    return errno == EEXIST && std::filesystem::is_directory(directory, error);
}

bool Files::makePrivateDirectory(const std::string& directory, mode_t mode)
{
    struct stat info {};
    if (!makeDirectories(directory, mode) || ::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return (info.st_mode & 07777) == mode || ::chmod(directory.c_str(), mode) == 0;
}

std::optional<std::string> Files::read(const std::string& path, int* error)
{
    int ignored = 0;
    int& reason = error ? *error : ignored;
    reason = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file on the way where a folder should be: no such file either.
        reason = errno == ENOTDIR ? ENOENT : errno;
        return std::nullopt;
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

std::optional<std::string> Files::setAside(const std::string& path)
{
    const std::string stem = path + ".corrupt-" + std::to_string(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        // Never over an earlier one.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        // A file system without the flag: link refuses an existing name too.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(path.c_str(), aside.c_str()) == 0) {
            ::unlink(path.c_str());
            return aside;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool Files::writeAtomically(const std::string& path, std::string_view contents, mode_t mode, Parent parent,
                            Durability durability)
{
    const bool synced = durability == Durability::Synced;
    const std::filesystem::path target(path);
    if (parent == Parent::MakePrivate && target.has_parent_path()
        && !makePrivateDirectory(target.parent_path().string()))
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, contents) && (!synced || ::fsync(fd) == 0);
    if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (synced)
        syncDirectory(target.has_parent_path() ? target.parent_path().string() : std::string("."));
    return true;
}

bool Files::writeAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace platform
