#pragma once
// The state of one simulated phone, kept per device root: a new root (each
// test makes one) is a new phone with nothing scheduled, played or composed.
// Not synchronised: the owner calls get() on the main thread or under its
// own mutex.

#include "platform/core/DeviceRoot.h"

#include <memory>
#include <string>

namespace platform {

template <class State>
class PerDeviceRoot {
public:
    // The state of the current root, made on its first use. Tasks that may
    // outlive a root hold a std::weak_ptr to it.
    std::shared_ptr<State> get()
    {
        std::string root = DeviceRoot::path();
        if (!m_state || root != m_root) {
            m_state = std::make_shared<State>();
            m_root = std::move(root);
        }
        return m_state;
    }

private:
    std::string m_root;
    std::shared_ptr<State> m_state;
};

}  // namespace platform
