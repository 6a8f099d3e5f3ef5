#include "tests/support/TestSupport.h"

#include "platform/core/RunLoop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <dirent.h>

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
