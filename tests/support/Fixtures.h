#pragma once
// Test fixtures that need nothing of the platform layer, so that the
// foundation tests and the development server's tests use them as well:
// temporary folders and pinned environment variables. Test thread only.

#include <optional>
#include <string>

namespace test {

// A directory made fresh under $TMPDIR and removed with all its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Sets (or with nullptr unsets) an environment variable until destroyed.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_oldValue;
    bool m_hadValue { false };
};

// Pins the local time zone (TZ) until destroyed; the default is UTC+8 with
// no daylight saving, so decoded fields do not depend on the host.
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* zone = "CST-8");
    ~PinnedTimeZone();
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<ScopedEnv> m_zone;
};

// A whole-hour zone ("Etc/GMT-3" and so on) in which it is now about noon,
// for runs whose demo data speaks of "later today" whatever the hour.
std::string middayTimeZone();

} // namespace test
