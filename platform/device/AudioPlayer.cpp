/*
 * Simulates playing a sound file: the file is checked and measured once, then a run loop timer
 * stands in for the sound. play() logs the play and starts a timer for the time left, stop()
 * cancels it and keeps the position, and finish() ends the play and tells the delegate. The timer
 * id doubles as the playing flag, with 0 for not playing. The log and the failure switch are kept
 * per device root, shared by its players.
 */
#include "platform/device/AudioPlayer.h"

#include "platform/device/PerDeviceRoot.h"

#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <utility>

namespace platform {

namespace {

struct State {
    bool failNextPlay { false };
    std::vector<AudioPlay> plays;
};

PerDeviceRoot<State>& states()
{
    static PerDeviceRoot<State> states;
    return states;
}

// The containers the phone plays a voice message in: AIFF or AIFF-C ("FORM",
// a size, "AIFF" or "AIFC"; the recorder writes AIFF-C) and WAV ("RIFF", a
// size, "WAVE"). Anything else never reaches libsndfile, whose readers of
// every other format a file from a server does not need.
bool isPlayableContainer(const std::string& path)
{
    char head[12] {};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(head, sizeof head))
        return false;
    const std::string_view text(head, sizeof head);
    // Bytes 8 to 11, after the 4-byte tag and the 4-byte size; a file shorter than 12 bytes was
    // refused above.
    const std::string_view kind = text.substr(8, 4);
    return (text.substr(0, 4) == "FORM" && (kind == "AIFF" || kind == "AIFC"))
        || (text.substr(0, 4) == "RIFF" && kind == "WAVE");
}

}  // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::initWithContentsOfURLError(const std::string& path, std::string* error)
{
    const auto fail = [error](std::string reason) {
        if (error)
            *error = std::move(reason);
        return nullptr;
    };
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return fail("There is no file at \"" + path + "\".");
    if (!isPlayableContainer(path))
        return fail("The file \"" + path + "\" is not a sound this player plays.");
    // Zeroed because libsndfile expects the format field to be 0 when it opens a file for reading.
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return fail("The file \"" + path + "\" is not a sound: " + sf_strerror(nullptr));
    sf_close(file);
    if (info.frames <= 0 || info.samplerate <= 0 || info.channels <= 0)
        return fail("The file \"" + path + "\" holds no sound.");
    // The open file isn't kept, just its path and length: 88200 frames at 44100 per second give
    // 2.0 seconds.
    return std::unique_ptr<AudioPlayer>(
        new AudioPlayer(path, static_cast<double>(info.frames) / static_cast<double>(info.samplerate)));
}

AudioPlayer::AudioPlayer(std::string path, double duration)
    : m_path(std::move(path))
    , m_duration(duration)
{
}

AudioPlayer::~AudioPlayer()
{
    RunLoop::main().cancel(m_timer);
}

void AudioPlayer::setDelegate(AudioPlayerDelegate* delegate)
{
    m_delegate = delegate;
}

AudioPlayerDelegate* AudioPlayer::delegate() const
{
    return m_delegate;
}

bool AudioPlayer::play()
{
    // A second call during a play is not logged and doesn't use up failNextPlay.
    if (isPlaying())
        return true;
    const auto state = states().get();
    state->plays.push_back({ m_path, m_duration, m_position, Clock::now() });
    m_playStart = Clock::monotonic();
    // The timer only runs while this player lives: the destructor cancels it.
    if (std::exchange(state->failNextPlay, false))
        m_timer = RunLoop::main().performAfterDelay(0, [this] { finish(false); });
    else
        m_timer = RunLoop::main().performAfterDelay(m_duration - m_position, [this] { finish(true); });
    return true;
}

void AudioPlayer::stop()
{
    if (!isPlaying())
        return;
    // Read before m_timer becomes 0, since currentTime() then no longer adds the elapsed time.
    // Stopped 2 seconds into a 5-second sound, the next play() waits 3.
    m_position = currentTime();
    RunLoop::main().cancel(m_timer);
    m_timer = 0;
}

bool AudioPlayer::isPlaying() const
{
    return m_timer != 0;
}

double AudioPlayer::currentTime() const
{
    if (!isPlaying())
        return m_position;
    return std::min(m_duration, m_position + Clock::toSeconds(Clock::monotonic() - m_playStart));
}

void AudioPlayer::finish(bool successfully)
{
    // Cleared before the delegate is called, so the delegate sees a stopped player and may call
    // play() again at once.
    m_timer = 0;
    m_position = successfully ? 0.0 : currentTime();
    // Last: the delegate may destroy this player.
    if (m_delegate)
        m_delegate->audioPlayerDidFinishPlayingSuccessfully(*this, successfully);
}

void AudioPlayer::failNextPlay()
{
    states().get()->failNextPlay = true;
}

std::vector<AudioPlay> AudioPlayer::plays()
{
    return states().get()->plays;
}

}  // namespace platform
