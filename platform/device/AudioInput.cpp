/*
 * Fills a recorder's buffer with simulated microphone input. The use... methods replace the source
 * held for the current device root, and read() computes samples from it by frame number alone,
 * without keeping a position, so chunks read one after another join without a break.
 */
#include "platform/device/AudioInput.h"

#include <algorithm>
#include <cmath>

namespace platform {

struct AudioInput::State {
    enum class Kind { Silence, Tone, Samples };

    Kind kind { Kind::Silence };
    double frequency { 0 };
    double amplitude { 0 };
    std::vector<std::int16_t> samples;
};

AudioInput& AudioInput::shared()
{
    static AudioInput input;
    return input;
}

void AudioInput::useSilence()
{
    *m_states.get() = State {};
}

void AudioInput::useTone(double frequency, double amplitude)
{
    const auto state = m_states.get();
    *state = State {};
    state->kind = State::Kind::Tone;
    state->frequency = std::isfinite(frequency) ? frequency : 0.0;
    // Clamping also keeps read() within 16 bits, as the largest sample is 1.0 * 32767. NaN is
    // caught first because clamp would pass it through.
    state->amplitude = std::isfinite(amplitude) ? std::clamp(amplitude, 0.0, 1.0) : 0.0;
}

void AudioInput::useSamples(std::vector<std::int16_t> samples)
{
    const auto state = m_states.get();
    *state = State {};
    // Tested before the move below empties the vector. Kind::Samples thus implies at least one
    // sample, which the % in read() needs.
    state->kind = samples.empty() ? State::Kind::Silence : State::Kind::Samples;
    state->samples = std::move(samples);
}

void AudioInput::read(std::int64_t firstFrame, std::int16_t* out, std::size_t count, double sampleRate)
{
    const auto state = m_states.get();
    switch (state->kind) {
    case State::Kind::Silence:
        std::fill(out, out + count, 0);
        return;
    case State::Kind::Tone: {
        const double step = 2.0 * M_PI * state->frequency / sampleRate;
        const double scale = state->amplitude * 32767.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double phase = std::fmod(step * static_cast<double>(firstFrame + static_cast<std::int64_t>(i)), 2.0 * M_PI);
            out[i] = static_cast<std::int16_t>(std::lround(scale * std::sin(phase)));
        }
        return;
    }
    case State::Kind::Samples: {
        const auto size = static_cast<std::int64_t>(state->samples.size());
        // With 3 samples and firstFrame 4 the indexes run 1, 2, 0, 1.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = state->samples[static_cast<std::size_t>((firstFrame + static_cast<std::int64_t>(i)) % size)];
        return;
    }
    }
}

}  // namespace platform
