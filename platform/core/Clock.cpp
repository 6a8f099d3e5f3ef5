#include "platform/core/Clock.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

std::atomic<bool> gVirtual { false };
// Virtual mode: monotonic time in ns, and the date at monotonic time zero.
std::atomic<std::int64_t> gVirtualNanos { 0 };
std::atomic<double> gVirtualEpochAtZero { 0 };

Clock::Duration realMonotonic()
{
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

double Clock::now()
{
    if (gVirtual.load())
        return gVirtualEpochAtZero.load() + toSeconds(Duration(gVirtualNanos.load()));
    return toSeconds(std::chrono::system_clock::now().time_since_epoch());
}

Clock::Duration Clock::monotonic()
{
    return gVirtual.load() ? Duration(gVirtualNanos.load()) : realMonotonic();
}

bool Clock::isVirtual()
{
    return gVirtual.load();
}

Clock::Duration Clock::fromSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return seconds > 0 ? Duration::max() : Duration::zero();
    // Clamp to about 290 years so the conversion never overflows.
    constexpr double limit = 9.0e9;
    if (seconds > limit)
        seconds = limit;
    if (seconds < -limit)
        seconds = -limit;
    return Duration(std::llround(seconds * 1e9));
}

double Clock::toSeconds(Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void Clock::useVirtual(double epochSeconds)
{
    const Duration at = monotonic();
    gVirtualNanos.store(at.count());
    gVirtualEpochAtZero.store(epochSeconds - toSeconds(at));
    gVirtual.store(true);
}

void Clock::useReal()
{
    gVirtual.store(false);
}

void Clock::setVirtualMonotonic(Duration to)
{
    if (to.count() > gVirtualNanos.load())
        gVirtualNanos.store(to.count());
}

} // namespace platform
