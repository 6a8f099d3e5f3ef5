/*
 * Holds the simulated phone's position and authorisation and passes news of them to listeners. New
 * fixes and errors go through tellAll(), which posts a separate message for each live listener,
 * while addListener() sends a starting message to the newcomer alone. Listeners are held weakly
 * both in the list and in the posted messages, so a destroyed one is simply skipped.
 * clearPosition() tells no one; it only means that later listeners get no starting position.
 */
#include "platform/device/PositionSource.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/device/StoredLocation.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace platform {

namespace {

bool isAllowed(AuthorizationStatus status)
{
    return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::NotDetermined;
}

// Posting instead of calling means that a listener which adds or removes itself in its handler
// cannot disturb the loop in tellAll(). The weak pointer is locked when the message runs, and that
// lock keeps the listener alive during the call.
void tellLater(const std::weak_ptr<PositionSource::Listener>& weakListener,
               std::function<void(PositionSource::Listener&)> message)
{
    RunLoop::main().post([weakListener, message = std::move(message)] {
        if (const auto listener = weakListener.lock())
            message(*listener);
    });
}

}  // namespace

struct PositionSource::State {
    // A seeded phone starts where its root says.
    State() : position(StoredLocation::read().position)
    {
        // A stored position without a time counts as taken when this state is first made.
        if (position && position->timestamp == 0)
            position->timestamp = Clock::now();
    }

    std::optional<Location> position;
    AuthorizationStatus authorization { AuthorizationStatus::Authorized };
    std::vector<std::weak_ptr<Listener>> listeners;

    void tellAll(const std::function<void(Listener&)>& message)
    {
        // A listener can be destroyed without removeListener() being called, so dead entries are
        // swept out before each round.
        std::erase_if(listeners, [](const std::weak_ptr<Listener>& listener) { return listener.expired(); });
        for (const auto& listener : listeners)
            tellLater(listener, message);
    }
};

PositionSource& PositionSource::shared()
{
    static PositionSource source;
    return source;
}

void PositionSource::setPosition(Location location)
{
    if (location.timestamp == 0)
        location.timestamp = Clock::now();
    const auto state = m_states.get();
    state->position = location;
    // The location is captured by value because the messages run after this call has returned.
    state->tellAll([location](Listener& listener) { listener.positionChanged(location); });
}

void PositionSource::setPosition(double latitude, double longitude, double horizontalAccuracy)
{
    // The 0 makes the other overload fill in the current time.
    setPosition(Location { latitude, longitude, horizontalAccuracy, 0 });
}

std::optional<Location> PositionSource::position()
{
    return m_states.get()->position;
}

void PositionSource::clearPosition()
{
    m_states.get()->position.reset();
}

void PositionSource::failWithError(LocationError error)
{
    m_states.get()->tellAll([error](Listener& listener) { listener.failed(error); });
}

void PositionSource::setAuthorizationStatus(AuthorizationStatus status)
{
    const auto state = m_states.get();
    state->authorization = status;
    if (isAllowed(status))
        return;
    // The messages must be posted before the list is cleared, since tellAll() walks that list.
    // Granting authorisation again does not bring these listeners back; they have to be added
    // anew.
    state->tellAll([](Listener& listener) { listener.failed(LocationError::Denied); });
    state->listeners.clear();
}

AuthorizationStatus PositionSource::authorizationStatus()
{
    return m_states.get()->authorization;
}

void PositionSource::addListener(const std::shared_ptr<Listener>& listener)
{
    const auto state = m_states.get();
    if (!isAllowed(state->authorization)) {
        tellLater(listener, [](Listener& target) { target.failed(LocationError::Denied); });
        return;
    }
    // Removing first keeps a listener that is added twice from hearing every change twice.
    removeListener(listener.get());
    state->listeners.push_back(listener);
    // With no position known nothing is sent now, and the listener first hears the next fix or
    // error.
    if (const auto position = state->position)
        tellLater(listener, [position = *position](Listener& target) { target.positionChanged(position); });
}

void PositionSource::removeListener(const Listener* listener)
{
    std::erase_if(m_states.get()->listeners, [listener](const std::weak_ptr<Listener>& entry) {
        const auto held = entry.lock();
        // An expired entry has no address left to compare, so it is dropped along with the one
        // asked for.
        return !held || held.get() == listener;
    });
}

std::size_t PositionSource::watcherCount()
{
    const auto state = m_states.get();
    // Expired entries stay in the list until the next sweep, so its size alone could count too
    // many.
    return std::count_if(state->listeners.begin(), state->listeners.end(),
                         [](const std::weak_ptr<Listener>& listener) { return !listener.expired(); });
}

}  // namespace platform
