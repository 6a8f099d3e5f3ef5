#include "tests/support/TestSupport.h"

#include "platform/core/RunLoop.h"

#include <fstream>

#include <dirent.h>

namespace test {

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
