#pragma once
// The general pasteboard: the one piece of copied text the device holds.
// Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    static Pasteboard& generalPasteboard();

    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    // Replaces the contents.
    void setString(std::string text);
    // None when nothing was copied.
    std::optional<std::string> string();
    // Grows by one with every change of the contents.
    int changeCount();

private:
    Pasteboard() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
