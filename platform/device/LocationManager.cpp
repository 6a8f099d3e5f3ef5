/*
 * Turns the shared position source's messages into calls on one delegate. The manager keeps its
 * settings, last fix and updating flag in a Watcher, whose fields the accessors read and write
 * directly. Starting hands the Watcher to the source, which posts fixes and errors to it, and the
 * Watcher filters them before calling the delegate. The flag and the owner are checked when a
 * message arrives, because one posted earlier can still come after a stop.
 */
#include "platform/device/LocationManager.h"

#include "platform/device/PositionSource.h"

namespace platform {

// The manager's state, shared with the source's pending messages so that
// they find out when the manager is gone.
class LocationManager::Watcher : public PositionSource::Listener {
public:
    explicit Watcher(LocationManager& manager) : owner(&manager) {}

    void positionChanged(const Location& location) override
    {
        if (!updating || !owner)
            return;
        // A negative filter lets every fix through, and so does having no earlier one. With a
        // filter of 100, a fix 60 metres from `last` is dropped and `last` stays put, so small
        // steps add up until one is 100 metres away.
        if (last && distanceFilter >= 0 && location.distanceFrom(*last) < distanceFilter)
            return;
        // Copied before `last` is overwritten. Inside the callback location() already returns the
        // new fix, so the delegate gets the earlier one as an argument.
        const std::optional<Location> old = last;
        last = location;
        if (delegate)
            delegate->locationManagerDidUpdateToLocationFromLocation(*owner, location, old);
    }

    void failed(LocationError error) override
    {
        if (!updating || !owner)
            return;
        // Cleared before the delegate is called; otherwise a start from within its callback would
        // be ignored as already running.
        if (error == LocationError::Denied)
            updating = false; // the source no longer tells us anything
        if (delegate)
            delegate->locationManagerDidFailWithError(*owner, error);
    }

    LocationManagerDelegate* delegate { nullptr };
    double desiredAccuracy { LocationManager::kAccuracyBest };
    double distanceFilter { LocationManager::kDistanceFilterNone };
    bool updating { false };
    std::optional<Location> last;
    LocationManager* owner; // cleared when the manager is destroyed
};

LocationManager::LocationManager() : m_watcher(std::make_shared<Watcher>(*this)) {}

LocationManager::~LocationManager()
{
    stopUpdatingLocation();
    // A message being delivered holds its own reference to the Watcher, which can therefore
    // outlive a manager destroyed in the callback.
    m_watcher->owner = nullptr;
}

void LocationManager::setDelegate(LocationManagerDelegate* delegate) { m_watcher->delegate = delegate; }
LocationManagerDelegate* LocationManager::delegate() const { return m_watcher->delegate; }
void LocationManager::setDesiredAccuracy(double metres) { m_watcher->desiredAccuracy = metres; }
double LocationManager::desiredAccuracy() const { return m_watcher->desiredAccuracy; }
void LocationManager::setDistanceFilter(double metres) { m_watcher->distanceFilter = metres; }
double LocationManager::distanceFilter() const { return m_watcher->distanceFilter; }
bool LocationManager::isUpdating() const { return m_watcher->updating; }
std::optional<Location> LocationManager::location() const { return m_watcher->last; }

void LocationManager::startUpdatingLocation()
{
    // Registering again would make the source send the current position a second time.
    if (m_watcher->updating)
        return;
    m_watcher->updating = true;
    PositionSource::shared().addListener(m_watcher);
}

void LocationManager::stopUpdatingLocation()
{
    if (!m_watcher->updating)
        return;
    m_watcher->updating = false;
    PositionSource::shared().removeListener(m_watcher.get());
}

AuthorizationStatus LocationManager::authorizationStatus()
{
    return PositionSource::shared().authorizationStatus();
}

}  // namespace platform
