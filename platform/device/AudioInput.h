#pragma once
// What the simulated microphone hears: silence unless a test (or the
// application's demo setting) chooses a tone or a buffer of samples.
// Recorders read it from the start of each recording. Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class AudioInput {
public:
    static AudioInput& shared();

    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    void useSilence();
    // A sine wave; `amplitude` is a fraction of full scale, clamped to 0...1.
    void useTone(double frequency = 440.0, double amplitude = 0.5);
    // Mono 16-bit samples, repeated for as long as the recording runs; an
    // empty buffer is silence.
    void useSamples(std::vector<std::int16_t> samples);

    // `count` samples starting `firstFrame` frames into a recording made at
    // `sampleRate`.
    void read(std::int64_t firstFrame, std::int16_t* out, std::size_t count, double sampleRate);

private:
    AudioInput() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
