#pragma once
// A counting semaphore for handing a result from one thread to another.
// Waits are in real time, never on the virtual clock. Any thread.

#include <condition_variable>
#include <mutex>

namespace platform {

class Semaphore {
public:
    explicit Semaphore(int initialCount = 0) : m_count(initialCount) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void signal();
    void wait();
    // False when the timeout passed without a signal.
    bool waitFor(double seconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    int m_count { 0 };
};

} // namespace platform
