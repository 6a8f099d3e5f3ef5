#pragma once
// Turns a coordinate into a place name, as the phone's reverse geocoder
// does, from a table rather than a service: the entries a test adds and
// those the device root holds (StoredLocation). A coordinate within
// kMatchRadius of an entry gets the nearest entry's placemark; any other
// fails. Answers reach the delegate on a later pass of the main loop, once
// per request, unless the request was cancelled or destroyed first. The
// table is kept per device root. Main thread only.

#include "platform/device/StoredLocation.h"

#include <memory>

namespace platform {

class ReverseGeocoder;

class ReverseGeocoderDelegate {
public:
    virtual ~ReverseGeocoderDelegate() = default;
    virtual void reverseGeocoderDidFindPlacemark(ReverseGeocoder& geocoder, const Placemark& placemark) = 0;
    virtual void reverseGeocoderDidFailWithError(ReverseGeocoder& geocoder) { }
};

class ReverseGeocoder {
public:
    static constexpr double kMatchRadius = 500; // metres

    ReverseGeocoder(double latitude, double longitude);
    ~ReverseGeocoder();
    ReverseGeocoder(const ReverseGeocoder&) = delete;
    ReverseGeocoder& operator=(const ReverseGeocoder&) = delete;

    // Not owned.
    void setDelegate(ReverseGeocoderDelegate* delegate);
    ReverseGeocoderDelegate* delegate() const;
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    // Looks the coordinate up; a second start while one runs does nothing.
    void start();
    void cancel();
    bool isQuerying() const;

    // The table of the current root: the root's stored entries, then those
    // added. A later entry at the same coordinate wins.
    static void addPlacemark(double latitude, double longitude, Placemark placemark);
    static void removeAllPlacemarks();
    // What a request for the coordinate would answer now.
    static std::optional<Placemark> lookUp(double latitude, double longitude);

private:
    struct Request;

    double m_latitude;
    double m_longitude;
    std::shared_ptr<Request> m_request;
};

}  // namespace platform
