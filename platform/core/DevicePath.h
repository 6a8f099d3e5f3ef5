#pragma once
// Where the shared stores keep their files: a fixed path, or a path in a
// device folder that moves with the device root (tests make one root per
// test). Not synchronised: a DevicePath's owner calls it under its lock.

#include <functional>
#include <optional>
#include <string>

namespace platform {

enum class DeviceFolder {
    Bundle,      // the application bundle
    Preferences, // <library>/Preferences: the user defaults
    Keychain,    // <library>/Keychain
    Calendar,    // <library>/Calendar: the event store
    Payments,    // <library>/Payments: the pending orders
};

// The path of a device folder under the current device root; nothing is
// made (writers make their parents).
std::string deviceFolderPath(DeviceFolder folder);

class DevicePath {
public:
    explicit DevicePath(std::string fixed)
        : m_path(std::move(fixed))
    {
    }
    // `name` inside the folder, or the folder itself when empty.
    explicit DevicePath(DeviceFolder folder, std::string name = {})
        : m_folder(folder)
        , m_name(std::move(name))
    {
    }

    const std::string& path() const { return m_path; }
    // Moves to the current root's folder. True when the path changed;
    // `beforeMove` then runs first, while path() is still the old one.
    bool follow(const std::function<void()>& beforeMove = {});

private:
    const std::optional<DeviceFolder> m_folder;
    const std::string m_name;
    std::string m_path;
};

}  // namespace platform
