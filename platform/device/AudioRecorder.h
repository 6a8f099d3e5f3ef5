#pragma once
// Records the simulated microphone (AudioInput) into a sound file written by
// libsndfile. The only format is IMA4 ADPCM, 44100 Hz, one channel, stored
// as AIFF-C. The length recorded is the clock's time between record() and
// stop(); the samples go to a hidden temporary file in the same folder that
// is renamed over the final name when the recording ends, so a failed or
// abandoned recording never leaves a partial file there. Main thread only.

#include "platform/core/Clock.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

using AudioFormatID = std::uint32_t;
// 'ima4'
inline constexpr AudioFormatID kAudioFormatIMA4 = 0x696D6134u;

struct AudioRecorderSettings {
    AudioFormatID formatID { kAudioFormatIMA4 };
    double sampleRate { 44100.0 };
    int numberOfChannels { 1 };
};

class AudioRecorder;

class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    // On a later pass of the main loop after stop(); `successfully` is false
    // when the file could not be completed (nothing is then at the path).
    virtual void audioRecorderDidFinishRecordingSuccessfully(AudioRecorder& recorder, bool successfully) = 0;
};

class AudioRecorder {
public:
    // None, with the reason in `error`, for an empty path or settings other
    // than the one supported format.
    static std::unique_ptr<AudioRecorder> initWithURLSettingsError(const std::string& path,
                                                                   const AudioRecorderSettings& settings,
                                                                   std::string* error = nullptr);
    // Abandons an unfinished recording: its temporary file is removed and
    // the delegate hears nothing.
    ~AudioRecorder();

    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    // Not owned; the recorder never calls it after being destroyed.
    void setDelegate(AudioRecorderDelegate* delegate);
    AudioRecorderDelegate* delegate() const;

    const std::string& url() const { return m_path; }
    const AudioRecorderSettings& settings() const { return m_settings; }

    // Creates the temporary file. False when the folder cannot take it.
    bool prepareToRecord();
    // Prepares first when needed. False when it cannot start.
    bool record();
    // Ends a recording and finishes the file; the delegate hears of it
    // later. Without a running recording it only drops a prepared file and
    // reports nothing.
    void stop();
    bool isRecording() const;
    // Seconds since record(), 0 when not recording.
    double currentTime() const;

    // For tests: the next preparation (or start) of any recorder fails.
    static void failNextPrepare();
    static void failNextRecord();

private:
    AudioRecorder(std::string path, AudioRecorderSettings settings);
    struct Target;
    struct Core;

    void discard();

    std::string m_path;
    AudioRecorderSettings m_settings;
    std::unique_ptr<Target> m_target; // the prepared temporary file
    bool m_recording { false };
    Clock::Duration m_start {};
    std::shared_ptr<Core> m_core; // what a posted report may still reach
};

}  // namespace platform
