#pragma once
// The location facts a device root may hold from the start (a seeded demo
// phone): where the phone is and which place names the reverse geocoder
// knows, in "<root>/Library/Location/location.plist". The position source
// and the reverse geocoder read it when they first serve a root. Any thread.

#include "platform/device/Location.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The parts of a place name the reverse geocoder answers; absent parts are
// none.
struct Placemark {
    std::optional<std::string> administrativeArea;
    std::optional<std::string> locality;
    std::optional<std::string> subLocality;

    bool operator==(const Placemark&) const = default;
};

// One row of the geocoder's table: a coordinate and its place.
struct PlacemarkEntry {
    double latitude { 0 };
    double longitude { 0 };
    Placemark placemark;
};

struct StoredLocation {
    std::optional<Location> position;
    std::vector<PlacemarkEntry> placemarks;

    // The file of the current root.
    static std::string path();
    // What the current root's file holds; nothing for a missing or unreadable
    // file, and entries that are not of the expected form are skipped.
    static StoredLocation read();
    // Replaces the current root's file; false when it cannot be written.
    bool write() const;
};

}  // namespace platform
