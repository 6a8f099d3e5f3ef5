#pragma once
// A benchmark program's own device root under the temporary folder, named
// after the program and its process, with its documents folder; removed
// again when the program ends, however main returns. A zone, when given,
// becomes the process's local time zone first.

#include "platform/core/DeviceRoot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchDevice {
public:
    explicit ScratchDevice(const std::string& program, const char* zone = nullptr)
        : m_root((std::filesystem::temp_directory_path()
                  / ("corvela-" + program + "-bench-" + std::to_string(::getpid())))
                     .string())
    {
        if (zone) {
            ::setenv("TZ", zone, 1);
            ::tzset();
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
        if (platform::DeviceRoot::configure(m_root)) {
            std::filesystem::create_directories(platform::DeviceRoot::documentsDirectory(), ignored);
            m_ready = std::filesystem::is_directory(platform::DeviceRoot::documentsDirectory(), ignored);
        }
        if (!m_ready)
            std::fprintf(stderr, "%s_bench: no device root\n", program.c_str());
    }

    ~ScratchDevice()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    ScratchDevice(const ScratchDevice&) = delete;
    ScratchDevice& operator=(const ScratchDevice&) = delete;

    bool ready() const { return m_ready; }
    const std::string& root() const { return m_root; }

private:
    std::string m_root;
    bool m_ready { false };
};

} // namespace bench
