#pragma once
// What the phone says about itself: its hardware model name (the system's
// "hw.machine") and its system version. Kept per device root, so each test
// starts from the defaults ("iPhone5,2", "6.0"). Any thread.

#include <string>

namespace platform {

class DeviceFacts {
public:
    DeviceFacts() = delete;

    static std::string hardwareModel();
    static void setHardwareModel(std::string model);
    static std::string systemVersion();
    static void setSystemVersion(std::string version);
};

}  // namespace platform
