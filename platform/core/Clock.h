#pragma once
// The process's notion of time: the current date (seconds since the Unix
// epoch) and a monotonic time for timers. Real in the application; tests
// switch it to virtual through RunLoop::useVirtualClock, after which it only
// moves when the main run loop is advanced. Any thread may read it.

#include <chrono>

namespace platform {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    // The current date, in seconds since 1970-01-01T00:00:00Z.
    static double now();
    // Time for timers; only differences are meaningful. Never goes back.
    static Duration monotonic();
    static bool isVirtual();

    // Whole nanoseconds, so that repeated intervals add up exactly.
    static Duration fromSeconds(double seconds);
    static double toSeconds(Duration duration);

    Clock() = delete;

private:
    friend class RunLoop;
    // Keeps the monotonic time where it is and sets the date.
    static void useVirtual(double epochSeconds);
    static void useReal();
    // REQUIRES: virtual mode; `to` not earlier than the current virtual time.
    static void setVirtualMonotonic(Duration to);
};

} // namespace platform
