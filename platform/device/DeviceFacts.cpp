/*
 * Keeps one set of facts for each device root path in a map behind one mutex. Getters return
 * copies, so no reference outlives the lock.
 */
#include "platform/device/DeviceFacts.h"

#include "platform/core/DeviceRoot.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Facts {
    std::string hardwareModel { "iPhone5,2" };
    std::string systemVersion { "6.0" };
};

// Read from the address book's own threads too, hence the lock.
std::mutex gFactsMutex;
std::map<std::string, Facts> gFacts;

// The caller holds gFactsMutex. The first use of a root inserts an entry with the defaults.
Facts& factsLocked()
{
    return gFacts[DeviceRoot::path()];
}

}  // namespace

std::string DeviceFacts::hardwareModel()
{
    std::lock_guard lock(gFactsMutex);
    return factsLocked().hardwareModel;
}

void DeviceFacts::setHardwareModel(std::string model)
{
    std::lock_guard lock(gFactsMutex);
    factsLocked().hardwareModel = std::move(model);
}

std::string DeviceFacts::systemVersion()
{
    std::lock_guard lock(gFactsMutex);
    return factsLocked().systemVersion;
}

void DeviceFacts::setSystemVersion(std::string version)
{
    std::lock_guard lock(gFactsMutex);
    factsLocked().systemVersion = std::move(version);
}

}  // namespace platform
