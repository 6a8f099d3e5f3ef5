/*
 * Finds the nearest placemark to a coordinate in a per-root table and reports it to a delegate on
 * a later pass of the main loop. start() does the lookup at once and posts the outcome with a weak
 * pointer to the Request, which the geocoder owns. Cancelling or destroying the geocoder clears
 * the querying flag there, which is how a waiting answer learns that it is no longer wanted.
 */
#include "platform/device/ReverseGeocoder.h"

#include "platform/core/RunLoop.h"
#include "platform/device/PerDeviceRoot.h"

#include <vector>

namespace platform {

namespace {

// Filled from the stored placemarks when a root's table is first used. Removing all placemarks
// drops these too, and they are not read again while that table is in use.
struct Table {
    Table() : entries(StoredLocation::read().placemarks) {}
    std::vector<PlacemarkEntry> entries;
};

PerDeviceRoot<Table>& tables()
{
    static PerDeviceRoot<Table> perRoot;
    return perRoot;
}

}  // namespace

// Shared with the answer waiting on the run loop, which finds out through it
// whether the geocoder still wants it.
struct ReverseGeocoder::Request {
    ReverseGeocoder* owner { nullptr };
    ReverseGeocoderDelegate* delegate { nullptr };
    bool querying { false };
};

ReverseGeocoder::ReverseGeocoder(double latitude, double longitude)
    : m_latitude(latitude), m_longitude(longitude), m_request(std::make_shared<Request>())
{
    m_request->owner = this;
}

ReverseGeocoder::~ReverseGeocoder()
{
    // A task that is delivering an answer holds the Request itself, so the Request can outlive a
    // geocoder destroyed in the callback.
    m_request->owner = nullptr;
    m_request->querying = false;
}

void ReverseGeocoder::setDelegate(ReverseGeocoderDelegate* delegate) { m_request->delegate = delegate; }
ReverseGeocoderDelegate* ReverseGeocoder::delegate() const { return m_request->delegate; }
bool ReverseGeocoder::isQuerying() const { return m_request->querying; }
void ReverseGeocoder::cancel() { m_request->querying = false; }

void ReverseGeocoder::start()
{
    if (m_request->querying)
        return;
    m_request->querying = true;
    // Looked up now, answered later: the table as it was when asked.
    const std::optional<Placemark> found = lookUp(m_latitude, m_longitude);
    std::weak_ptr<Request> weak = m_request;
    RunLoop::main().post([weak, found] {
        const auto request = weak.lock();
        if (!request || !request->querying || !request->owner)
            return;
        // Cleared before the delegate is called; otherwise a start() from within its callback
        // would return without asking.
        request->querying = false;
        // The delegate is read now and not when the query began, so the one set last gets the
        // answer. Without one the query just ends.
        if (!request->delegate)
            return;
        if (found)
            request->delegate->reverseGeocoderDidFindPlacemark(*request->owner, *found);
        else
            request->delegate->reverseGeocoderDidFailWithError(*request->owner);
    });
}

void ReverseGeocoder::addPlacemark(double latitude, double longitude, Placemark placemark)
{
    tables().get()->entries.push_back({ latitude, longitude, std::move(placemark) });
}

void ReverseGeocoder::removeAllPlacemarks()
{
    tables().get()->entries.clear();
}

std::optional<Placemark> ReverseGeocoder::lookUp(double latitude, double longitude)
{
    const Location asked { latitude, longitude, 0, 0 };
    const PlacemarkEntry* best = nullptr;
    // Starting at the match radius lets one comparison do both jobs: entries beyond it do not
    // qualify, and each match tightens the limit. With entries 40 and then 25 metres away, both
    // inside the radius, the limit drops to 40 and then to 25.
    double bestDistance = kMatchRadius;
    for (const PlacemarkEntry& entry : tables().get()->entries) {
        const double distance = asked.distanceFrom({ entry.latitude, entry.longitude, 0, 0 });
        // `<=` so that of two entries at one coordinate the later wins.
        if (distance <= bestDistance) {
            best = &entry;
            bestDistance = distance;
        }
    }
    if (!best)
        return std::nullopt;
    // `best` points into the table, so the placemark is copied out and later changes to the table
    // do not affect the answer.
    return best->placemark;
}

}  // namespace platform
