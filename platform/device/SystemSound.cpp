/*
 * Keeps, for each device root, a table of created sounds and a log of plays, both behind one
 * mutex. Creating a sound measures its file once and stores path and length under a new
 * identifier; playing looks that entry up and appends a copy to the log. The file is not opened
 * again after creation.
 */
#include "platform/device/SystemSound.h"

#include "platform/core/Clock.h"

#include <sndfile.h>

#include <map>

namespace platform {

namespace {

struct Sound {
    std::string path;
    double duration { 0 };
};

// The file's length in seconds; none unless libsndfile reads it as a sound
// with at least one frame.
std::optional<double> soundDuration(const std::string& path)
{
    // libsndfile expects the format field to be zero when a file is opened for reading, hence the
    // empty braces.
    SF_INFO info {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    sf_close(file);
    if (info.frames <= 0 || info.samplerate <= 0 || info.channels <= 0)
        return std::nullopt;
    // The cast comes before the division to keep the fraction: 22050 frames at 44100 per second
    // give 0.5, not 0.
    return static_cast<double>(info.frames) / info.samplerate;
}

}  // namespace

struct SystemSound::State {
    std::map<SystemSoundID, Sound> sounds;
    std::vector<SoundPlay> plays;
    // Incremented before use, so the first identifier is 4096. Disposing does not lower it, so a
    // disposed number is not handed out by the next create.
    SystemSoundID lastID { 4095 };
};

std::mutex SystemSound::s_mutex;
PerDeviceRoot<SystemSound::State> SystemSound::s_states;

std::optional<SystemSoundID> SystemSound::createSystemSoundID(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    const auto length = soundDuration(path); // outside the lock: it reads the file
    if (!length)
        return std::nullopt;
    std::lock_guard lock(s_mutex);
    const auto state = s_states.get();
    const SystemSoundID soundID = ++state->lastID;
    state->sounds[soundID] = Sound { path, *length };
    return soundID;
}

bool SystemSound::disposeSystemSoundID(SystemSoundID soundID)
{
    std::lock_guard lock(s_mutex);
    return s_states.get()->sounds.erase(soundID) > 0;
}

bool SystemSound::playSystemSound(SystemSoundID soundID)
{
    std::lock_guard lock(s_mutex);
    const auto state = s_states.get();
    const auto sound = state->sounds.find(soundID);
    if (sound == state->sounds.end())
        return false;
    // Path and duration are copied, so the record stays complete after the sound is disposed.
    state->plays.push_back({ soundID, sound->second.path, sound->second.duration, Clock::now() });
    return true;
}

std::optional<double> SystemSound::duration(SystemSoundID soundID)
{
    std::lock_guard lock(s_mutex);
    const auto state = s_states.get();
    const auto sound = state->sounds.find(soundID);
    if (sound == state->sounds.end())
        return std::nullopt;
    return sound->second.duration;
}

std::vector<SoundPlay> SystemSound::plays()
{
    std::lock_guard lock(s_mutex);
    return s_states.get()->plays;
}

}  // namespace platform
