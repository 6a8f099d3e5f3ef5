#pragma once
// A position fix: coordinate, accuracy and when it was taken, and what can
// go wrong while watching the position. Plain records.

#include <cstdint>

namespace platform {

struct Location {
    double latitude { 0 };           // degrees
    double longitude { 0 };          // degrees
    double horizontalAccuracy { 0 }; // metres
    double timestamp { 0 };          // seconds since the epoch

    // Great-circle distance in metres (a sphere of the Earth's mean radius).
    double distanceFrom(const Location& other) const;

    bool operator==(const Location&) const = default;
};

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// The phone's error codes: 0 the position cannot be found for now, 1 the
// user refused, 2 the network the lookup needs is unavailable.
enum class LocationError { LocationUnknown = 0, Denied = 1, Network = 2 };

}  // namespace platform
