#pragma once
// Watches the device's position (PositionSource) for one delegate. Updates
// and failures reach the delegate on a later pass of the main loop, only
// while updating; a fix closer than the distance filter to the last one
// delivered is skipped. Destroying the manager stops it. Main thread only.

#include "platform/device/Location.h"

#include <memory>
#include <optional>

namespace platform {

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    // `oldLocation` is the fix delivered before, none for the first.
    virtual void locationManagerDidUpdateToLocationFromLocation(LocationManager& manager, const Location& newLocation,
                                                                const std::optional<Location>& oldLocation) = 0;
    virtual void locationManagerDidFailWithError(LocationManager& manager, LocationError error) {}
};

class LocationManager {
public:
    static constexpr double kAccuracyBest = -1.0;
    static constexpr double kDistanceFilterNone = -1.0;

    LocationManager();
    ~LocationManager();

    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    // Not owned; must outlive the manager's updates or be cleared first.
    void setDelegate(LocationManagerDelegate* delegate);
    LocationManagerDelegate* delegate() const;

    // Metres; recorded as asked (the stand-in's fixes have the accuracy set
    // on the source).
    void setDesiredAccuracy(double metres);
    double desiredAccuracy() const;
    // Metres, or kDistanceFilterNone for every fix.
    void setDistanceFilter(double metres);
    double distanceFilter() const;

    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdating() const;

    // The last fix delivered.
    std::optional<Location> location() const;

    static AuthorizationStatus authorizationStatus();

private:
    class Watcher;

    std::shared_ptr<Watcher> m_watcher;
};

}  // namespace platform
