/*
 * Converts between one property list file and a StoredLocation: an optional position and a list of
 * coordinates with their place names. Reading starts from an empty value and adds only what passes
 * readCoordinate, so a damaged entry costs that entry and not the rest. Writing uses the same key
 * constants, which keeps the two directions in step. Nothing is cached here: each call works out
 * the path again from the device root.
 */
#include "platform/device/StoredLocation.h"

#include "platform/core/DeviceRoot.h"
#include "platform/storage/PropertyList.h"

namespace platform {

namespace {

constexpr const char* kPosition = "position";
constexpr const char* kPlacemarks = "placemarks";
constexpr const char* kLatitude = "latitude";
constexpr const char* kLongitude = "longitude";
constexpr const char* kAccuracy = "horizontalAccuracy";
// The order must match the array in partOf, since one index selects both the key and the field.
// The loops in read and write count to the same 3.
constexpr const char* kParts[] = { "administrativeArea", "locality", "subLocality" };

std::optional<std::string>* partOf(Placemark& placemark, int index)
{
    std::optional<std::string>* parts[] = { &placemark.administrativeArea, &placemark.locality,
                                            &placemark.subLocality };
    return parts[index];
}

const std::optional<std::string>& partOf(const Placemark& placemark, int index)
{
    // The cast lets both overloads share one table; the result is only handed out as const, so the
    // placemark is not changed.
    return *partOf(const_cast<Placemark&>(placemark), index);
}

// The outputs may already be overwritten when this answers false, so callers must drop them then.
// Both limits are inclusive, and a NaN fails the comparisons.
bool readCoordinate(const Value& entry, double& latitude, double& longitude)
{
    if (!entry[kLatitude].isNumber() || !entry[kLongitude].isNumber())
        return false;
    latitude = entry[kLatitude].realValue();
    longitude = entry[kLongitude].realValue();
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

}  // namespace

std::string StoredLocation::path()
{
    return DeviceRoot::libraryDirectory() + "/Location/location.plist";
}

StoredLocation StoredLocation::read()
{
    StoredLocation stored;
    const std::optional<Value> root = PropertyList::readFile(path());
    if (!root || !root->isDictionary())
        return stored;
    const Value& position = (*root)[kPosition];
    Location location;
    if (position.isDictionary() && readCoordinate(position, location.latitude, location.longitude)) {
        // A position without a numeric accuracy is still accepted and gets 10.0.
        location.horizontalAccuracy = position[kAccuracy].isNumber() ? position[kAccuracy].realValue() : 10.0;
        stored.position = location;
    }
    if ((*root)[kPlacemarks].isArray()) {
        for (const Value& each : (*root)[kPlacemarks].array()) {
            PlacemarkEntry entry;
            if (!each.isDictionary() || !readCoordinate(each, entry.latitude, entry.longitude))
                continue;
            // A part that is missing or not a string stays absent, but the row itself is kept.
            for (int i = 0; i < 3; ++i)
                if (each[kParts[i]].isString())
                    *partOf(entry.placemark, i) = each[kParts[i]].string();
            stored.placemarks.push_back(std::move(entry));
        }
    }
    return stored;
}

bool StoredLocation::write() const
{
    Dictionary root;
    // Without a position the key is left out, which read turns back into no position.
    if (position)
        root[kPosition] = Dictionary { { kLatitude, position->latitude },
                                       { kLongitude, position->longitude },
                                       { kAccuracy, position->horizontalAccuracy } };
    Array entries;
    for (const PlacemarkEntry& entry : placemarks) {
        Dictionary row { { kLatitude, entry.latitude }, { kLongitude, entry.longitude } };
        for (int i = 0; i < 3; ++i)
            if (const auto& part = partOf(entry.placemark, i))
                row[kParts[i]] = *part;
        entries.push_back(std::move(row));
    }
    root[kPlacemarks] = std::move(entries);
    return PropertyList::writeFile(path(), root, 0600, Files::Parent::MakePrivate);
}

}  // namespace platform
