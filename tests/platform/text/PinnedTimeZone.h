#pragma once

// Pins the process time zone (TZ) for one test and puts the old value back.

#include <cstdlib>
#include <optional>
#include <string>

class PinnedTimeZone {
public:
  explicit PinnedTimeZone(const char* zone)
  {
    if (const char* old = std::getenv("TZ"))
      m_old = old;
    set(zone);
  }
  ~PinnedTimeZone()
  {
    if (m_old)
      set(m_old->c_str());
    else
      unsetenv("TZ");
  }
  PinnedTimeZone(const PinnedTimeZone&) = delete;
  PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

  static void set(const char* zone) { setenv("TZ", zone, 1); }

private:
  std::optional<std::string> m_old;
};
