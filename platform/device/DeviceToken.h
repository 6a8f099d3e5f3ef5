#pragma once
// The push service's token for this device: raw bytes, and the text the
// phone prints for them. Immutable; any thread.

#include <string>
#include <string_view>

namespace platform {

class DeviceToken {
public:
    explicit DeviceToken(std::string bytes) : m_bytes(std::move(bytes)) {}

    const std::string& bytes() const { return m_bytes; }
    // "<0a1b2c3d 4e5f6071 ...>": lower-case hex, a space after every four
    // bytes but the last group; "<>" for no bytes.
    std::string description() const;

    bool operator==(const DeviceToken&) const = default;

private:
    std::string m_bytes;
};

}  // namespace platform
