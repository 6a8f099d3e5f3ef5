#pragma once
// Short system sounds made from sound files. Creating one reads the file
// with libsndfile, so only a real sound is accepted; playing is silent here
// and recorded with the clock's time for tests to read. Any thread.

#include "platform/device/PerDeviceRoot.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

using SystemSoundID = std::uint32_t;
// What an identifier holds until a sound was made: all bits set.
inline constexpr SystemSoundID kInvalidSystemSoundID = 0xFFFFFFFFu;

struct SoundPlay {
    SystemSoundID soundID { kInvalidSystemSoundID };
    std::string path;
    double duration { 0 }; // seconds
    double time { 0 };     // the clock's date when it was played
};

class SystemSound {
public:
    // None when the file is missing, not a sound libsndfile reads, or empty.
    static std::optional<SystemSoundID> createSystemSoundID(const std::string& path);
    // False for an unknown identifier.
    static bool disposeSystemSoundID(SystemSoundID soundID);
    // Records the play; false (nothing recorded) for an unknown identifier.
    static bool playSystemSound(SystemSoundID soundID);
    // None for an unknown identifier.
    static std::optional<double> duration(SystemSoundID soundID);

    // Every play so far, oldest first.
    static std::vector<SoundPlay> plays();

    SystemSound() = delete;

private:
    struct State;
    static std::mutex s_mutex;
    static PerDeviceRoot<State> s_states; // guarded by s_mutex
};

}  // namespace platform
