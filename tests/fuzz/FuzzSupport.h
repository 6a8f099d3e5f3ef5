#pragma once
// What every harness shares: the entry point libFuzzer and the replay driver
// call, and a one-time set-up that points the device root at a temporary
// folder, so that a reader that logs or touches a file never writes into the
// host's home.

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Safe to call on every input; does its work once per process.
void setUpOnce();

inline std::string_view textOf(const std::uint8_t* data, std::size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// Takes the first byte of the input as a small selector (0 when empty) and
// drops it from the input.
inline std::uint8_t takeByte(const std::uint8_t*& data, std::size_t& size)
{
    if (size == 0)
        return 0;
    const std::uint8_t byte = *data;
    ++data;
    --size;
    return byte;
}

} // namespace fuzz
