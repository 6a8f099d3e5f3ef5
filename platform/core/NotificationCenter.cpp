#include "platform/core/NotificationCenter.h"

#include "platform/core/RunLoop.h"

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still unregister while the process exits.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserver(const void* observer, std::string name, Handler handler)
{
    if (!handler)
        return 0;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = std::move(name);
    registration->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    registration->token = ++m_lastToken;
    m_registrations.push_back(registration);
    return registration->token;
}

template <class Predicate>
void NotificationCenter::removeWhere(Predicate matches)
{
    std::vector<std::shared_ptr<Registration>> removed; // handlers die outside the lock
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [&](const std::shared_ptr<Registration>& registration) {
        if (!matches(*registration))
            return false;
        registration->removed = true;
        removed.push_back(registration);
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer)
{
    removeWhere([observer](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    removeWhere([&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void NotificationCenter::removeObserver(ObserverToken token)
{
    removeWhere([token](const Registration& r) { return r.token == token; });
}

void NotificationCenter::reset()
{
    removeWhere([](const Registration&) { return true; });
}

void NotificationCenter::post(std::string name, Dictionary userInfo, const void* sender)
{
    Notification notification { std::move(name), std::move(userInfo), sender };
    if (RunLoop::isMainThread()) {
        deliver(notification);
        return;
    }
    RunLoop::main().post([this, notification = std::move(notification)] { deliver(notification); });
}

void NotificationCenter::deliver(const Notification& notification)
{
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& registration : m_registrations) {
            if (registration->name == notification.name)
                targets.push_back(registration);
        }
    }
    for (const auto& target : targets) {
        {
            std::lock_guard lock(m_mutex);
            if (target->removed)
                continue;
        }
        target->handler(notification);
    }
}

} // namespace platform
