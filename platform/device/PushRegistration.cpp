/*
 * Answers registrations for remote notifications with a token or an arranged failure. A request
 * only posts a task; the failure and the token are read when that task runs, so a setting made in
 * between still counts.
 */
#include "platform/device/PushRegistration.h"

#include "platform/core/RunLoop.h"
#include "platform/security/Crypto.h"

namespace platform {

struct PushRegistration::State {
    unsigned enabledTypes { kRemoteNotificationTypeNone };
    std::optional<std::string> failure;
    std::optional<std::string> token;
};

PushRegistration& PushRegistration::shared()
{
    static PushRegistration registration;
    return registration;
}

void PushRegistration::registerForRemoteNotificationTypes(unsigned types, TokenHandler onToken,
                                                          FailureHandler onFailure)
{
    // Held weakly so that a waiting registration does not keep the old state alive after the
    // device root changes.
    std::weak_ptr<State> weakState = m_states.get();
    // Capturing `this` relies on the single instance being the static one in shared().
    RunLoop::main().post([this, weakState, types, onToken = std::move(onToken),
                          onFailure = std::move(onFailure)] {
        const auto state = weakState.lock();
        if (!state)
            return; // the device it was asked on is gone
        if (state->failure) {
            if (onFailure)
                onFailure(*state->failure);
            return;
        }
        // Set before the handler is called, so the handler already sees the new types.
        state->enabledTypes = types;
        if (onToken)
            onToken(deviceToken());
    });
}

unsigned PushRegistration::enabledRemoteNotificationTypes()
{
    return m_states.get()->enabledTypes;
}

void PushRegistration::setFailureForTesting(std::optional<std::string> errorDescription)
{
    m_states.get()->failure = std::move(errorDescription);
}

void PushRegistration::setTokenForTesting(std::string bytes)
{
    m_states.get()->token = std::move(bytes);
}

DeviceToken PushRegistration::deviceToken()
{
    const auto state = m_states.get();
    // A set token wins even if it is an empty string, because only its presence is tested.
    if (state->token)
        return DeviceToken(*state->token);
    // 32 bytes like the real service's, stable for the device.
    return DeviceToken(Crypto::sha256("push token of " + DeviceRoot::uniqueIdentifier()));
}

}  // namespace platform
