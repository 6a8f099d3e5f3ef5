#pragma once
// The audio session of the simulated phone: the category the application
// asked for and whether it is active. No sound device is involved; every
// request is recorded for tests, which can also make the next one fail and
// take the microphone away. Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AudioSessionCategory {
    SoloAmbient, // what a session has until the application sets one
    Playback,
    PlayAndRecord,
};

struct AudioSessionChange {
    enum class Kind { Category, Activation };

    Kind kind { Kind::Category };
    AudioSessionCategory category { AudioSessionCategory::SoloAmbient }; // asked for (Category)
    bool active { false };                                               // asked for (Activation)
    bool succeeded { false };
    double time { 0 }; // the clock's date of the request
};

class AudioSession {
public:
    static AudioSession& sharedInstance();

    AudioSession(const AudioSession&) = delete;
    AudioSession& operator=(const AudioSession&) = delete;

    // On failure the category stays and `error` gets the reason.
    bool setCategory(AudioSessionCategory category, std::string* error = nullptr);
    AudioSessionCategory category();
    // On failure the state stays and `error` gets the reason.
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive();
    // True unless a test said otherwise.
    bool inputIsAvailable();

    // For tests.
    void setInputAvailable(bool available);
    // The next category change (or activation) fails with `error`.
    void failNextCategoryChange(std::string error = "The audio category could not be set.");
    void failNextActivation(std::string error = "The audio session could not be activated.");
    // Every request, oldest first.
    std::vector<AudioSessionChange> changes();

private:
    AudioSession() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
