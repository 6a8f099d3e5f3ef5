#include "platform/core/Semaphore.h"

#include <algorithm>
#include <chrono>

namespace platform {

void Semaphore::signal()
{
    // Notified under the lock: a waiter that wakes may destroy the semaphore
    // as soon as the lock is free.
    std::lock_guard lock(m_mutex);
    ++m_count;
    m_signalled.notify_one();
}

void Semaphore::wait()
{
    std::unique_lock lock(m_mutex);
    m_signalled.wait(lock, [this] { return m_count > 0; });
    --m_count;
}

bool Semaphore::waitFor(double seconds)
{
    std::unique_lock lock(m_mutex);
    // Capped so the deadline arithmetic cannot overflow.
    const auto timeout = std::chrono::duration<double>(seconds > 0 ? std::min(seconds, 1.0e7) : 0);
    if (!m_signalled.wait_for(lock, timeout, [this] { return m_count > 0; }))
        return false;
    --m_count;
    return true;
}

} // namespace platform
