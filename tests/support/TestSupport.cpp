#include "tests/support/TestSupport.h"

#include "platform/core/RunLoop.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace test {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvela-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

NoFreeDescriptors::NoFreeDescriptors()
{
    ::getrlimit(RLIMIT_NOFILE, &m_oldLimit);
    rlimit lowered = m_oldLimit;
    // Room above the descriptors a test process already holds.
    lowered.rlim_cur = std::min<rlim_t>(m_oldLimit.rlim_cur, 1024);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (;;) {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        m_taken.push_back(fd);
    }
}

NoFreeDescriptors::~NoFreeDescriptors()
{
    for (int fd : m_taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &m_oldLimit);
}

std::vector<std::string> setAsideContents(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".corrupt-";
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> contents;
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

std::string TempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        m_hadValue = true;
        m_oldValue = old;
    }
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadValue)
        ::setenv(m_name.c_str(), m_oldValue.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

bool pumpUntil(const std::function<bool()>& predicate, double seconds)
{
    return platform::RunLoop::main().runUntil(predicate, seconds);
}

std::set<std::string> threadsNamed(const std::string& name)
{
    std::set<std::string> found;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string threadName;
        if (std::getline(comm, threadName) && threadName == name)
            found.insert(entry->d_name);
    }
    closedir(tasks);
    return found;
}

} // namespace test
