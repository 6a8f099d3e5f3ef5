/*
 * Measures the distance between two coordinates with the haversine formula, which keeps its
 * precision for points that lie close together.
 */
#include "platform/device/Location.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

double Location::distanceFrom(const Location& other) const
{
    constexpr double kEarthRadius = 6371000.0;
    constexpr double kRadians = std::numbers::pi / 180.0;
    const double phi1 = latitude * kRadians;
    const double phi2 = other.latitude * kRadians;
    const double dPhi = phi2 - phi1;
    const double dLambda = (other.longitude - longitude) * kRadians;
    const double h = std::sin(dPhi / 2) * std::sin(dPhi / 2)
        + std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    // Rounding can lift h slightly above 1 for nearly opposite points, and asin would then give
    // NaN; the min prevents that.
    return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace platform
