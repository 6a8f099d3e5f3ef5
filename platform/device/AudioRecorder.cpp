/*
 * Turns the clock time between a start and a stop into that many samples of the simulated input,
 * encoded through libsndfile. Nothing is captured while recording: prepareToRecord() opens the
 * temporary file, record() notes the time, and stop() reads, encodes, syncs and renames in one go.
 * m_target exists while a temporary file is pending, and m_recording implies it. The outcome is
 * posted to the main loop through the shared Core, so the report can find out that the recorder
 * has gone.
 */
#include "platform/device/AudioRecorder.h"

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/device/AudioInput.h"
#include "platform/device/PerDeviceRoot.h"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace platform {

namespace {

// One-shot failures for tests; take() clears a flag as it reads it.
struct Hooks {
    bool failPrepare { false };
    bool failRecord { false };
};

PerDeviceRoot<Hooks>& hooks()
{
    static PerDeviceRoot<Hooks> states;
    return states;
}

// Consumes a one-shot hook.
bool take(bool& flag)
{
    const bool was = flag;
    flag = false;
    return was;
}

}  // namespace

// Owns the descriptor and the libsndfile handle but not the file's name: whoever ends a Target
// renames or unlinks temporaryPath.
struct AudioRecorder::Target {
    std::string temporaryPath;
    int fd { -1 };
    SNDFILE* file { nullptr };

    // Closes whatever is still open; the file itself stays.
    bool close()
    {
        bool ok = true;
        if (file) {
            // Closing the handle still writes through the descriptor, so it comes before fsync and
            // close.
            ok = sf_close(file) == 0;
            file = nullptr;
        }
        if (fd >= 0) {
            // The system call stands left of ok so that it runs even after an earlier failure.
            ok = ::fsync(fd) == 0 && ok;
            ok = ::close(fd) == 0 && ok;
            fd = -1;
        }
        return ok;
    }

    ~Target() { close(); }
};

// Posted reports hold this weakly while the recorder holds it strongly, so destroying the recorder
// silences them.
struct AudioRecorder::Core {
    AudioRecorder* recorder { nullptr };
    AudioRecorderDelegate* delegate { nullptr };
};

std::unique_ptr<AudioRecorder> AudioRecorder::initWithURLSettingsError(const std::string& path,
                                                                       const AudioRecorderSettings& settings,
                                                                       std::string* error)
{
    const auto fail = [error](const char* reason) {
        if (error)
            *error = reason;
        return nullptr;
    };
    // A path ending in a slash has no file name and is refused like an empty one.
    if (path.empty() || std::filesystem::path(path).filename().empty())
        return fail("The recording needs a file path.");
    if (settings.formatID != kAudioFormatIMA4 || settings.sampleRate != 44100.0 || settings.numberOfChannels != 1)
        return fail("Only IMA4 ADPCM at 44100 Hz with one channel can be recorded.");
    return std::unique_ptr<AudioRecorder>(new AudioRecorder(path, settings));
}

AudioRecorder::AudioRecorder(std::string path, AudioRecorderSettings settings)
    : m_path(std::move(path))
    , m_settings(settings)
    , m_core(std::make_shared<Core>())
{
    m_core->recorder = this;
}

AudioRecorder::~AudioRecorder()
{
    discard();
}

void AudioRecorder::setDelegate(AudioRecorderDelegate* delegate)
{
    m_core->delegate = delegate;
}

AudioRecorderDelegate* AudioRecorder::delegate() const
{
    return m_core->delegate;
}

bool AudioRecorder::prepareToRecord()
{
    if (m_target)
        return true;
    // Tested after the m_target check, so a call that finds a prepared file does not use up the
    // hook.
    if (take(hooks().get()->failPrepare))
        return false;

    const std::filesystem::path finalPath(m_path);
    auto target = std::make_unique<Target>();
    // For "/a/note.aif" the pattern is "/a/.note.aif.XXXXXX". Staying in the same folder lets
    // rename() replace the final name in one step.
    std::string pattern = (finalPath.parent_path() / ("." + finalPath.filename().string() + ".XXXXXX")).string();
    target->fd = ::mkstemp(pattern.data()); // 0600: voice messages are personal
    if (target->fd < 0)
        return false;
    // mkstemp has replaced the X's in place, so the pattern is now the real name.
    target->temporaryPath = pattern;

    SF_INFO info {};
    info.samplerate = static_cast<int>(m_settings.sampleRate);
    info.channels = m_settings.numberOfChannels;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM;
    // SF_FALSE leaves the descriptor open after sf_close, which is why Target syncs and closes it
    // itself.
    target->file = sf_open_fd(target->fd, SFM_WRITE, &info, SF_FALSE);
    if (!target->file) {
        target->close();
        ::unlink(target->temporaryPath.c_str());
        return false;
    }
    m_target = std::move(target);
    return true;
}

bool AudioRecorder::record()
{
    if (m_recording)
        return true;
    if (take(hooks().get()->failRecord))
        return false;
    if (!prepareToRecord())
        return false;
    m_recording = true;
    // Read after the preparation, so the time spent creating the file is not recorded.
    m_start = Clock::monotonic();
    return true;
}

void AudioRecorder::stop()
{
    if (!m_recording) {
        discard();
        return;
    }
    m_recording = false;
    const double seconds = Clock::toSeconds(Clock::monotonic() - m_start);
    // 1.5 seconds give 66150 frames, which the loop writes as sixteen chunks of 4096 and one of
    // 614.
    const auto frames = static_cast<sf_count_t>(std::llround(std::max(0.0, seconds) * m_settings.sampleRate));

    bool ok = true;
    std::vector<std::int16_t> chunk(4096);
    auto& input = AudioInput::shared();
    for (sf_count_t written = 0; ok && written < frames;) {
        const auto count = std::min<sf_count_t>(static_cast<sf_count_t>(chunk.size()), frames - written);
        input.read(written, chunk.data(), static_cast<std::size_t>(count), m_settings.sampleRate);
        // sf_write_short counts samples, not frames; the two agree because there is one channel.
        ok = sf_write_short(m_target->file, chunk.data(), count) == count;
        written += count;
    }
    ok = m_target->close() && ok;
    // Renamed after the sync and close, and not at all if a step failed, so the final name gets
    // complete data.
    ok = ok && ::rename(m_target->temporaryPath.c_str(), m_path.c_str()) == 0;
    if (ok)
        Files::syncDirectory(std::filesystem::path(m_path).parent_path().string());
    else
        ::unlink(m_target->temporaryPath.c_str());
    m_target.reset();

    // The delegate is looked up on delivery, so one set after stop() still hears the result.
    RunLoop::main().post([core = std::weak_ptr<Core>(m_core), ok] {
        const auto alive = core.lock();
        if (alive && alive->delegate)
            alive->delegate->audioRecorderDidFinishRecordingSuccessfully(*alive->recorder, ok);
    });
}

bool AudioRecorder::isRecording() const
{
    return m_recording;
}

double AudioRecorder::currentTime() const
{
    return m_recording ? Clock::toSeconds(Clock::monotonic() - m_start) : 0.0;
}

void AudioRecorder::discard()
{
    m_recording = false;
    if (!m_target)
        return;
    m_target->close();
    ::unlink(m_target->temporaryPath.c_str());
    m_target.reset();
}

void AudioRecorder::failNextPrepare()
{
    hooks().get()->failPrepare = true;
}

void AudioRecorder::failNextRecord()
{
    hooks().get()->failRecord = true;
}

}  // namespace platform
