#include "platform/core/DevicePath.h"

#include "platform/core/DeviceRoot.h"

namespace platform {

std::string deviceFolderPath(DeviceFolder folder)
{
    // In the order of DeviceFolder; the bundle is no library folder.
    static constexpr const char* kLibraryFolders[] = { "", "/Preferences", "/Keychain", "/Calendar", "/Payments" };
    if (folder == DeviceFolder::Bundle)
        return DeviceRoot::bundleDirectory();
    // Only the path: the stores follow it on every read, and their writers
    // make the folders (private) themselves.
    return DeviceRoot::path() + "/Library" + kLibraryFolders[static_cast<int>(folder)];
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
