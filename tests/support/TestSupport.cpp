/*
 * Helpers that bring about a condition, wait for one, or look at what the code under test left
 * behind: files set aside, log lines, running threads. The lookups report absence as an empty
 * result, so a test sees a missing folder or log as nothing found. NoFreeDescriptors affects the
 * whole process while it lives, so whatever needs a descriptor must be opened before it.
 */
#include "tests/support/TestSupport.h"

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace test {

NoFreeDescriptors::NoFreeDescriptors()
{
    ::getrlimit(RLIMIT_NOFILE, &m_oldLimit);
    rlimit lowered = m_oldLimit;
    // Room above the descriptors a test process already holds.
    lowered.rlim_cur = std::min<rlim_t>(m_oldLimit.rlim_cur, 1024);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    // Each duplicate takes the lowest free number, so repeating until the call fails also fills
    // the gaps between descriptors already open.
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
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(entry.path().string());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    std::vector<std::string> contents;
    for (const std::string& name : names) {
        std::ifstream in(name, std::ios::binary);
        contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return contents;
}

bool pumpUntil(const std::function<bool()>& predicate, double seconds)
{
    return platform::RunLoop::main().runUntil(predicate, seconds);
}

std::string logFileText(const std::string& folder)
{
    return platform::Files::read(folder + "/ravo.log").value_or("");
}

std::string lineHolding(const std::string& text, const std::string& needle)
{
    const std::size_t at = text.find(needle);
    if (at == std::string::npos)
        return {};
    const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    // In "a\nbc\nd" the needle "c" is at 3, start is 2 and the next newline at 4, which gives
    // "bc". On a last line without a newline, the huge count from npos is cut at the end of the
    // text.
    return text.substr(start, text.find('\n', at) - start);
}

bool writeWav(const std::string& path, std::uint32_t samples, std::int16_t amplitude)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The bytes after this field: 4 for "WAVE", 24 for the format chunk, 8 for the data header,
    // then two per sample. 100 samples give 236 here and 200 in the data size. Integers go out in
    // the host's byte order, which fits WAV on a little-endian machine.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);    // format chunk size
    u16(1);     // PCM
    u16(1);     // mono
    u32(8000);  // samples per second
    u32(16000); // bytes per second
    u16(2);     // block size
    u16(16);    // bits per sample
    out.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(amplitude * std::sin(i * 0.3))));
    // Writes are buffered, so a full disk may show only at the flush; a failed open also ends here
    // as false.
    return static_cast<bool>(out.flush());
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
        // A thread may end between the listing and this read; its name then cannot be read and it
        // is skipped. Linux keeps at most 15 characters of a thread name, so a longer `name`
        // matches none.
        if (std::getline(comm, threadName) && threadName == name)
            found.insert(entry->d_name);
    }
    closedir(tasks);
    return found;
}

} // namespace test
