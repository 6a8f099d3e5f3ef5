/*
 * Runs one io_context on a dedicated thread that can be stopped and started again. requestStop()
 * only raises a flag; the thread is joined later, by ensureRunning(), runSync() or shutdown().
 * runSync() returns once its task has run, on that thread or in the caller when none is running.
 */
#include "platform/net/ListenerThread.h"

#include "platform/core/Semaphore.h"

#include <asio/post.hpp>

#include <pthread.h>

namespace platform {

namespace {

constexpr auto kSlice = std::chrono::milliseconds(100);

// Joins the thread before the rest of the process is torn down.
struct ShutdownAtExit {
    ~ShutdownAtExit() { ListenerThread::shared().shutdown(); }
};

} // namespace

ListenerThread& ListenerThread::shared()
{
    // Never destroyed: sockets that outlive static destruction still need
    // their io_context.
    static ListenerThread* instance = new ListenerThread;
    static ShutdownAtExit shutdownAtExit;
    return *instance;
}

// The work guard keeps run_for() waiting while nothing is queued; otherwise the context would stop
// and body() would spin.
ListenerThread::ListenerThread()
    : m_workGuard(asio::make_work_guard(m_context))
{
}

void ListenerThread::body(std::shared_ptr<std::atomic<bool>> stop)
{
    // Stored here and in ensureRunning(), so isCurrentThread() is right whichever gets there
    // first.
    m_threadId = std::this_thread::get_id();
    pthread_setname_np(pthread_self(), "listener thread");
    while (!stop->load())
        m_context.run_for(kSlice);
}

bool ListenerThread::isRunningLocked() const
{
    // A thread asked to stop counts as not running, though it may still be finishing its slice.
    return m_thread.joinable() && m_stop && !m_stop->load();
}

void ListenerThread::ensureRunning()
{
    std::lock_guard lock(m_mutex);
    if (isRunningLocked())
        return;
    // Assigning over a joinable std::thread would terminate the process.
    if (m_thread.joinable())
        m_thread.join();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread(&ListenerThread::body, this, m_stop);
    m_threadId = m_thread.get_id();
}

void ListenerThread::requestStop()
{
    std::lock_guard lock(m_mutex);
    if (isRunningLocked())
        m_stop->store(true);
}

bool ListenerThread::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return isRunningLocked();
}

bool ListenerThread::isCurrentThread() const
{
    return m_threadId.load() == std::this_thread::get_id();
}

void ListenerThread::runSync(const std::function<void()>& task)
{
    // Posting and waiting here would block the thread that has to run the task.
    if (isCurrentThread())
        return task();
    std::unique_lock lock(m_mutex);
    if (isRunningLocked()) {
        lock.unlock();
        Semaphore done;
        asio::post(m_context, [&] {
            task();
            done.signal();
        });
        done.wait();
        return;
    }
    // Nothing else runs the context now; after a stopping thread has left,
    // the task may run here.
    if (m_thread.joinable())
        m_thread.join();
    // The system may reuse a joined thread's id.
    m_threadId = std::thread::id();
    lock.unlock();
    task();
}

void ListenerThread::shutdown()
{
    std::lock_guard lock(m_mutex);
    if (m_stop)
        m_stop->store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_threadId = std::thread::id();
}

} // namespace platform
