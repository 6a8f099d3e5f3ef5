#pragma once
// The process's one socket I/O thread, named "listener thread". It runs the
// sockets' io_context in 0.1 s slices and checks its own stop flag after each,
// so a stop takes effect within about 0.1 s; the next connection then starts a
// new thread. The io_context lives for the whole process. Any thread.

// A standard header first: Asio picks its allocator from libstdc++'s macros,
// and every translation unit must pick the same one.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <asio/io_context.hpp>

namespace platform {

class ListenerThread {
public:
    static ListenerThread& shared();

    asio::io_context& context() { return m_context; }

    // Starts a thread unless one is running (a stopping one is replaced).
    void ensureRunning();
    // The running thread leaves its loop at the end of its current slice.
    void requestStop();
    bool isRunning() const;
    bool isCurrentThread() const;

    // Runs `task` on the I/O thread and waits for it. On the I/O thread, or
    // when no thread runs (a stopping one is first waited for), runs it here.
    void runSync(const std::function<void()>& task);

    // Stops and joins the thread; for the end of the process.
    void shutdown();

private:
    ListenerThread();

    void body(std::shared_ptr<std::atomic<bool>> stop);
    bool isRunningLocked() const;

    asio::io_context m_context;
    asio::executor_work_guard<asio::io_context::executor_type> m_workGuard;
    mutable std::mutex m_mutex; // guards m_thread and m_stop
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop; // the running thread's own flag
    std::atomic<std::thread::id> m_threadId {};
};

} // namespace platform
