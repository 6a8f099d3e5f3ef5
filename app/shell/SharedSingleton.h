#pragma once
// A process-wide object made on first use and dropped on request. Holders of
// the shared pointer keep a dropped object alive until they let go, so a
// drop on one thread never pulls an object from under another. Any thread.

#include <memory>
#include <mutex>

template <class T>
class SharedSingleton {
public:
    std::shared_ptr<T> get()
    {
        std::lock_guard lock(m_mutex);
        if (!m_object)
            m_object = std::make_shared<T>();
        return m_object;
    }

    // The object when one exists; never makes one.
    std::shared_ptr<T> peek()
    {
        std::lock_guard lock(m_mutex);
        return m_object;
    }

    void reset()
    {
        std::shared_ptr<T> old;
        {
            std::lock_guard lock(m_mutex);
            old.swap(m_object);
        }
        // `old` goes out of scope here, outside the lock.
    }

private:
    std::mutex m_mutex;
    std::shared_ptr<T> m_object;
};
