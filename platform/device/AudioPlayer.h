#pragma once
// Plays a sound file that libsndfile reads, without a sound device: a play
// is recorded with the clock's time, and the delegate hears that it finished
// when a main-loop timer of the remaining length fires. Main thread only.

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioPlay {
    std::string path;
    double duration { 0 }; // the file's length in seconds
    double from { 0 };     // where in the file the play started
    double time { 0 };     // the clock's date of the play
};

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlayingSuccessfully(AudioPlayer& player, bool successfully) = 0;
};

class AudioPlayer {
public:
    // None, with the reason in `error`, for a missing file, one libsndfile
    // cannot read, or one without frames.
    static std::unique_ptr<AudioPlayer> initWithContentsOfURLError(const std::string& path,
                                                                   std::string* error = nullptr);
    // Stops a play without telling the delegate.
    ~AudioPlayer();

    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Not owned; it may destroy the player from its callback.
    void setDelegate(AudioPlayerDelegate* delegate);
    AudioPlayerDelegate* delegate() const;

    const std::string& url() const { return m_path; }
    // Frames / sample rate, as libsndfile reports them.
    double duration() const { return m_duration; }

    // Plays from the current time to the end. True when playing (also when
    // it already was).
    bool play();
    // Pauses at the current time; the delegate hears nothing.
    void stop();
    bool isPlaying() const;
    // Seconds into the file; back to 0 after a play ran to its end.
    double currentTime() const;

    // For tests: the next play of any player ends at once, unsuccessfully.
    static void failNextPlay();
    // Every play so far, oldest first.
    static std::vector<AudioPlay> plays();

private:
    AudioPlayer(std::string path, double duration);
    void finish(bool successfully);

    std::string m_path;
    double m_duration { 0 };
    double m_position { 0 }; // where the current or next play starts
    Clock::Duration m_playStart {};
    TimerId m_timer { 0 };
    AudioPlayerDelegate* m_delegate { nullptr };
};

}  // namespace platform
