#pragma once
// Where the simulated phone is: the position and the user's authorisation
// that a test (or the user of the stand-in) sets; a root's stored position
// (StoredLocation) to begin with. Watching location managers
// hear of every change on a later pass of the main loop. Main thread only.

#include "platform/device/Location.h"
#include "platform/device/PerDeviceRoot.h"

#include <memory>
#include <optional>

namespace platform {

class PositionSource {
public:
    static PositionSource& shared();

    PositionSource(const PositionSource&) = delete;
    PositionSource& operator=(const PositionSource&) = delete;

    // A timestamp of 0 becomes the clock's now.
    void setPosition(Location location);
    void setPosition(double latitude, double longitude, double horizontalAccuracy = 10.0);
    std::optional<Location> position();
    void clearPosition();
    // Every watcher hears the error.
    void failWithError(LocationError error);

    // Authorized unless set: the stand-in has no one to ask, so NotDetermined
    // watches as if the user had agreed. Denied or
    // Restricted stops every watcher with a Denied error.
    void setAuthorizationStatus(AuthorizationStatus status);
    AuthorizationStatus authorizationStatus();

    // What a watching location manager hears.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void positionChanged(const Location& location) = 0;
        virtual void failed(LocationError error) = 0;
    };
    // Held weakly. The listener hears the current position (or, without
    // authorisation, a Denied error and nothing more), then every change.
    void addListener(const std::shared_ptr<Listener>& listener);
    void removeListener(const Listener* listener);
    // Listeners that are watching now.
    std::size_t watcherCount();

private:
    PositionSource() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
