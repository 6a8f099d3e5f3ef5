#pragma once
// Observers registered by name; a post is delivered synchronously on the main
// thread, in the order the observers registered. A post from another thread
// is carried to the main loop and delivered there. Observers may be added and
// removed from any thread, also from inside a delivery: an observer removed
// during a delivery is not called afterwards in it, one added is not called
// until the next post.

#include "platform/core/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    Dictionary userInfo;
    const void* sender { nullptr };
};

using ObserverToken = std::uint64_t;

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // REQUIRES: a centre of one's own outlives the posts made to it from
    // other threads (they are delivered later, on the main loop).
    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // `observer` is only a key for removal; it is never dereferenced. The
    // same observer may register for a name more than once.
    ObserverToken addObserver(const void* observer, std::string name, Handler handler);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void removeObserver(ObserverToken token);

    void post(std::string name, Dictionary userInfo = {}, const void* sender = nullptr);

    // Drops every observer (test isolation).
    void reset();

private:
    struct Registration {
        ObserverToken token { 0 };
        const void* observer { nullptr };
        std::string name;
        Handler handler;
        bool removed { false }; // guarded by m_mutex
    };

    void deliver(const Notification& notification);
    template <class Predicate>
    void removeWhere(Predicate matches);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Registration>> m_registrations;
    ObserverToken m_lastToken { 0 };
};

} // namespace platform
