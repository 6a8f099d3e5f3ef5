/*
 * Changes state outside the test, on disk or in the process environment, and puts it back in the
 * destructors. PinnedTimeZone builds on ScopedEnv and calls tzset after each change of TZ. Guards
 * on the same variable must end in reverse order, since each restores the value it found.
 */
#include "tests/support/Fixtures.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace test {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvela-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so `pattern` then holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory from " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    if (const char* old = std::getenv(name)) {
        // Tells a variable set to an empty string from one that was not set.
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

PinnedTimeZone::PinnedTimeZone(const char* zone)
{
    m_zone.emplace("TZ", zone);
    ::tzset();
}

PinnedTimeZone::~PinnedTimeZone()
{
    // Reset by hand because tzset must read the restored TZ; the member itself would be destroyed
    // only after this body.
    m_zone.reset();
    ::tzset();
}

std::string middayTimeZone()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    ::gmtime_r(&now, &utc);
    // Etc/GMT-N is N hours east of Greenwich; 12 - hour stays within -11..12.
    const int east = 12 - utc.tm_hour;
    if (east == 0)
        return "Etc/GMT";
    // At 03 h UTC, east is 9 and "Etc/GMT-9" reads 12 h; at 20 h it is -8, giving "Etc/GMT+8".
    return east > 0 ? "Etc/GMT-" + std::to_string(east) : "Etc/GMT+" + std::to_string(-east);
}

} // namespace test
