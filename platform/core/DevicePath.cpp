#include "platform/core/DevicePath.h"

#include "platform/core/DeviceRoot.h"

namespace platform {

std::string deviceFolderPath(DeviceFolder folder)
{
    switch (folder) {
    case DeviceFolder::Bundle:
        return DeviceRoot::bundleDirectory();
    case DeviceFolder::Preferences:
        return DeviceRoot::libraryDirectory() + "/Preferences";
    case DeviceFolder::Keychain:
        return DeviceRoot::libraryDirectory() + "/Keychain";
    case DeviceFolder::Calendar:
        return DeviceRoot::libraryDirectory() + "/Calendar";
    case DeviceFolder::Payments:
        return DeviceRoot::libraryDirectory() + "/Payments";
    }
    return {};
}

bool DevicePath::follow(const std::function<void()>& beforeMove)
{
    if (!m_folder)
        return false;
    std::string current = deviceFolderPath(*m_folder);
    if (!m_name.empty())
        current += "/" + m_name;
    if (current == m_path)
        return false;
    if (beforeMove)
        beforeMove();
    m_path = std::move(current);
    return true;
}

}  // namespace platform
