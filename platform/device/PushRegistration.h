#pragma once
// Registration for remote notifications. The answer comes on a later pass of
// the main loop: the device's token (stable per device root), or a failure
// that a test arranged. Main thread only.

#include "platform/device/DeviceToken.h"
#include "platform/device/PerDeviceRoot.h"

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Bits of the remote-notification types; badge | sound | alert is 7.
enum RemoteNotificationType : unsigned {
    kRemoteNotificationTypeNone = 0,
    kRemoteNotificationTypeBadge = 1u << 0,
    kRemoteNotificationTypeSound = 1u << 1,
    kRemoteNotificationTypeAlert = 1u << 2,
};

class PushRegistration {
public:
    using TokenHandler = std::function<void(const DeviceToken&)>;
    using FailureHandler = std::function<void(const std::string& errorDescription)>;

    static PushRegistration& shared();

    PushRegistration(const PushRegistration&) = delete;
    PushRegistration& operator=(const PushRegistration&) = delete;

    // Exactly one of the handlers runs, on a later pass. A success enables
    // `types`; a failure leaves the enabled types as they were.
    void registerForRemoteNotificationTypes(unsigned types, TokenHandler onToken, FailureHandler onFailure);
    unsigned enabledRemoteNotificationTypes();

    // The push service's side, for tests: registrations fail with the given
    // description until it is cleared; a set token replaces the device's own.
    void setFailureForTesting(std::optional<std::string> errorDescription);
    void setTokenForTesting(std::string bytes);
    // The token registrations answer with.
    DeviceToken deviceToken();

private:
    PushRegistration() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
