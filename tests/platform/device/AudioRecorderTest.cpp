/*
 * Records from a simulated input on the virtual clock, then reads the files back with libsndfile
 * to check format, length and samples. A recording goes through preparation, record, an advance of
 * the main run loop and stop; the delegate hears of the result when the loop next runs. Until it
 * is finished the sound lives in a temporary beside the target, so the tests also list the folder
 * to see what is left behind. Failure hooks, vanished folders and early destruction cover the
 * paths where no finished file may appear.
 */
#include "platform/device/AudioRecorder.h"

#include "platform/core/RunLoop.h"
#include "platform/device/AudioInput.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

using platform::AudioInput;
using platform::AudioRecorder;
using platform::AudioRecorderSettings;
using platform::RunLoop;

namespace {

// Collects results in order, so an empty list means that nothing was reported.
struct Finished : platform::AudioRecorderDelegate {
    std::vector<bool> calls;
    void audioRecorderDidFinishRecordingSuccessfully(AudioRecorder&, bool successfully) override
    {
        calls.push_back(successfully);
    }
};

struct ReadBack {
    SF_INFO info {};
    std::vector<short> samples;
};

// None when libsndfile cannot open the file.
std::optional<ReadBack> readBack(const std::string& path)
{
    // The info must be zeroed before a file is opened for reading; libsndfile then fills it in
    // from the header.
    ReadBack result;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &result.info);
    if (!file)
        return std::nullopt;
    // A frame holds one sample per channel, so the buffer needs frames times channels entries.
    result.samples.resize(static_cast<std::size_t>(result.info.frames * result.info.channels));
    // This call counts single samples, not frames, which is why the whole buffer size is passed.
    sf_read_short(file, result.samples.data(), static_cast<sf_count_t>(result.samples.size()));
    sf_close(file);
    return result;
}

bool allZero(const std::vector<short>& samples)
{
    // An empty list also counts as all zero.
    return std::all_of(samples.begin(), samples.end(), [](short s) { return s == 0; });
}

// Everything in `folder`, hidden files included.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

// Records `seconds` of the clock into `path`; the delegate's calls after the loop ran.
std::vector<bool> recordFor(const std::string& path, double seconds)
{
    // Declared before the recorder, so it is destroyed after it and the recorder cannot hold a
    // dangling delegate.
    Finished delegate;
    auto recorder = AudioRecorder::initWithURLSettingsError(path, {});
    // ASSERT cannot be used in a function that returns a value, hence the separate check and early
    // return.
    EXPECT_TRUE(recorder);
    if (!recorder)
        return {};
    recorder->setDelegate(&delegate);
    EXPECT_TRUE(recorder->prepareToRecord());
    EXPECT_TRUE(recorder->record());
    RunLoop::main().advance(seconds);
    recorder->stop();
    // The report is delivered by the loop and not by stop, so without this poll the returned list
    // would be empty.
    RunLoop::main().poll();
    return delegate.calls;
}

}  // namespace

TEST(AudioRecorderTest, ATonePlayedForOneSecondIsWrittenAsIma4AiffPaddedToWholeBlocks)
{
    test::TempDir folder;
    const std::string path = folder.file("16Dec26_111500AM.aiff");
    AudioInput::shared().useTone(440.0, 0.5);

    Finished delegate;
    auto recorder = AudioRecorder::initWithURLSettingsError(path, {});
    ASSERT_TRUE(recorder);
    recorder->setDelegate(&delegate);
    ASSERT_TRUE(recorder->prepareToRecord());
    ASSERT_TRUE(recorder->record());
    EXPECT_TRUE(recorder->isRecording());
    // The second is split in two so that currentTime can be read halfway through the recording.
    RunLoop::main().advance(0.25);
    EXPECT_NEAR(recorder->currentTime(), 0.25, 1e-9);
    RunLoop::main().advance(0.75);
    recorder->stop();
    EXPECT_FALSE(recorder->isRecording());
    // The time drops back to zero as soon as the recorder is stopped.
    EXPECT_EQ(recorder->currentTime(), 0.0);
    EXPECT_TRUE(delegate.calls.empty()) << "never inside stop";
    RunLoop::main().poll();
    EXPECT_EQ(delegate.calls, std::vector<bool> { true });

    const auto sound = readBack(path);
    ASSERT_TRUE(sound);
    // The format word combines container and encoding, so each half is masked out and compared
    // alone.
    EXPECT_EQ(sound->info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_AIFF);
    EXPECT_EQ(sound->info.format & SF_FORMAT_SUBMASK, SF_FORMAT_IMA_ADPCM);
    EXPECT_EQ(sound->info.samplerate, 44100);
    EXPECT_EQ(sound->info.channels, 1);
    EXPECT_EQ(sound->info.frames, 44160) << "44100 frames padded to whole blocks of 64";
    EXPECT_FALSE(allZero(sound->samples));
    // Bytes 0 to 3 hold FORM and 4 to 7 the size; the form type follows at 8. AIFC is the variant
    // of AIFF that allows compressed samples.
    EXPECT_EQ(platform::Files::read(path).value_or("").substr(8, 4), "AIFC");
    // Masking leaves just the permission bits, which must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string> { "16Dec26_111500AM.aiff" }) << "no temporary left";
}

// No input is chosen before the first recording, so silence is the default. Later choices stay in
// force across recordings until another one replaces them.
TEST(AudioRecorderTest, TheInputDecidesTheSamples)
{
    test::TempDir folder;
    EXPECT_EQ(recordFor(folder.file("silence.aiff"), 0.5), std::vector<bool> { true });
    const auto silence = readBack(folder.file("silence.aiff"));
    ASSERT_TRUE(silence);
    // Half a second is 22050 frames, and padding to blocks may add some, so this is a lower bound.
    EXPECT_GE(silence->info.frames, 22050);
    EXPECT_TRUE(allZero(silence->samples));

    // A square wave of a few samples, repeated while the recording runs.
    AudioInput::shared().useSamples({ 12000, 12000, 12000, 12000, -12000, -12000, -12000, -12000 });
    EXPECT_EQ(recordFor(folder.file("buffer.aiff"), 0.5), std::vector<bool> { true });
    const auto buffer = readBack(folder.file("buffer.aiff"));
    ASSERT_TRUE(buffer);
    // The wave is eight samples long, so a loud value after sample 1000 can come only from
    // repetition. The window ends at 20000, inside the 22050 frames recorded.
    const auto loudest = std::max_element(buffer->samples.begin() + 1000, buffer->samples.begin() + 20000);
    // IMA ADPCM is lossy, so the check asks for half of the 12000 peak and not the exact value.
    EXPECT_GT(*loudest, 6000) << "the buffer keeps repeating";

    // The tone is replaced before anything is recorded, which shows that the last choice wins.
    AudioInput::shared().useTone();
    AudioInput::shared().useSilence();
    EXPECT_EQ(recordFor(folder.file("again.aiff"), 0.1), std::vector<bool> { true });
    EXPECT_TRUE(allZero(readBack(folder.file("again.aiff")).value_or(ReadBack {}).samples));
}

TEST(AudioRecorderTest, OtherSettingsAndNoPathAreRefused)
{
    test::TempDir folder;
    // The rows each depart from the accepted IMA4, 44100 Hz, mono in one field: format, rate and
    // channel count.
    const AudioRecorderSettings cases[] = {
        { 0x6C70636Du /* 'lpcm' */, 44100.0, 1 },
        { platform::kAudioFormatIMA4, 22050.0, 1 },
        { platform::kAudioFormatIMA4, 44100.0, 2 },
    };
    for (const auto& settings : cases) {
        std::string error;
        EXPECT_FALSE(AudioRecorder::initWithURLSettingsError(folder.file("x.aiff"), settings, &error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(AudioRecorder::initWithURLSettingsError("", {}, &error));
    EXPECT_FALSE(error.empty());
    // A path ending in a slash names a folder and leaves no file name to write to.
    EXPECT_FALSE(AudioRecorder::initWithURLSettingsError(folder.path() + "/", {}, &error));
}

// One delegate serves the whole test, so its list of calls grows across the stages and later
// counts include earlier reports.
TEST(AudioRecorderTest, RecordingsThatCannotFinishLeaveNoFileAtTheFinalName)
{
    test::TempDir folder;
    const std::string path = folder.file("voice.aiff");
    Finished delegate;

    // Stop before record: a prepared file is dropped and nothing is reported.
    auto recorder = AudioRecorder::initWithURLSettingsError(path, {});
    ASSERT_TRUE(recorder);
    recorder->setDelegate(&delegate);
    ASSERT_TRUE(recorder->prepareToRecord());
    // Preparation already creates a file on disk, before any sound is taken.
    EXPECT_EQ(filesIn(folder.path()).size(), 1u) << "the prepared temporary";
    recorder->stop();
    RunLoop::main().poll();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(filesIn(folder.path()).empty());

    // Failing preparation and start.
    AudioRecorder::failNextPrepare();
    EXPECT_FALSE(recorder->prepareToRecord());
    // The hook was used up by the call above and must be set again to reach the preparation done
    // inside record.
    AudioRecorder::failNextPrepare();
    EXPECT_FALSE(recorder->record()) << "record prepares first";
    // Here preparation passes and the start fails, so a temporary may exist until it is cleaned
    // up; the folder is checked after the stop below.
    AudioRecorder::failNextRecord();
    EXPECT_FALSE(recorder->record());
    EXPECT_FALSE(recorder->isRecording());
    recorder->stop();
    RunLoop::main().poll();
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(filesIn(folder.path()).empty());

    // The folder disappears while recording: the file cannot be completed.
    const std::string inner = folder.file("avdios");
    ASSERT_TRUE(std::filesystem::create_directory(inner));
    auto lost = AudioRecorder::initWithURLSettingsError(inner + "/voice.aiff", {});
    ASSERT_TRUE(lost);
    lost->setDelegate(&delegate);
    // No prepareToRecord comes first, as record does it when needed.
    ASSERT_TRUE(lost->record());
    RunLoop::main().advance(1);
    std::filesystem::remove_all(inner);
    lost->stop();
    RunLoop::main().poll();
    // A recording that had really started reports its failure, unlike the stop before record
    // above, which stays silent.
    EXPECT_EQ(delegate.calls, std::vector<bool> { false });
    // Trying to complete the file must not bring the removed folder back.
    EXPECT_FALSE(std::filesystem::exists(inner));

    // A recorder destroyed while recording abandons its file silently.
    auto abandoned = AudioRecorder::initWithURLSettingsError(path, {});
    abandoned->setDelegate(&delegate);
    ASSERT_TRUE(abandoned->record());
    RunLoop::main().advance(1);
    abandoned.reset();
    RunLoop::main().poll();
    // Still the single failure from the lost folder, so the abandoned recording added nothing.
    EXPECT_EQ(delegate.calls.size(), 1u);
    EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST(AudioRecorderTest, AFolderThatCannotTakeTheFileFailsToPrepare)
{
    test::TempDir folder;
    // A plain file stands where the path needs a folder, so nothing can be created beneath it.
    ASSERT_TRUE(platform::Files::writeAtomically(folder.file("plain"), "not a folder"));
    auto recorder = AudioRecorder::initWithURLSettingsError(folder.file("plain/voice.aiff"), {});
    // Creating the recorder succeeds even for an impossible folder; the problem shows when the
    // file has to be prepared.
    ASSERT_TRUE(recorder);
    EXPECT_FALSE(recorder->prepareToRecord());
    EXPECT_FALSE(recorder->record());
    auto missing = AudioRecorder::initWithURLSettingsError(folder.file("none/voice.aiff"), {});
    ASSERT_TRUE(missing);
    // A missing folder is not created on demand, which the listing below confirms.
    EXPECT_FALSE(missing->record());
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string> { "plain" });
}

TEST(AudioRecorderTest, TwoRecordersWriteTheirOwnFilesAndAReportAfterDestructionIsDropped)
{
    test::TempDir folder;
    AudioInput::shared().useTone(1000.0, 0.8);
    Finished first, second;
    auto one = AudioRecorder::initWithURLSettingsError(folder.file("one.aiff"), {});
    auto two = AudioRecorder::initWithURLSettingsError(folder.file("two.aiff"), {});
    ASSERT_TRUE(one && two);
    one->setDelegate(&first);
    two->setDelegate(&second);
    ASSERT_TRUE(one->record());
    RunLoop::main().advance(0.5);
    // The second recorder starts half a second late, so the recordings overlap and each must count
    // from its own start: 1.5 s and 1.0 s.
    ASSERT_TRUE(two->record());
    RunLoop::main().advance(1.0);
    one->stop();
    two->stop();
    RunLoop::main().poll();
    EXPECT_EQ(first.calls, std::vector<bool> { true });
    EXPECT_EQ(second.calls, std::vector<bool> { true });
    // 1.5 s is 66150 frames, a little over 1033 blocks, so 1034 blocks or 66176 frames are
    // written.
    EXPECT_EQ(readBack(folder.file("one.aiff")).value_or(ReadBack {}).info.frames, 66176) << "1.5 s in blocks of 64";
    EXPECT_EQ(readBack(folder.file("two.aiff")).value_or(ReadBack {}).info.frames, 44160);

    // A second recording on the same name replaces the first; its report is
    // dropped when the recorder is gone before the loop runs.
    ASSERT_TRUE(one->record());
    RunLoop::main().advance(0.1);
    one->stop();
    // Destroyed after stop but before the loop runs, so the report is still pending at this
    // moment.
    one.reset();
    RunLoop::main().poll();
    EXPECT_EQ(first.calls.size(), 1u);
    // 0.1 s is 4410 frames, padded to 69 blocks or 4416 frames. The length also shows that the
    // earlier, longer sound is gone.
    EXPECT_EQ(readBack(folder.file("one.aiff")).value_or(ReadBack {}).info.frames, 4416);
}

TEST(AudioRecorderTest, ARecordingStoppedAtOnceStillFinishesAnEmptySound)
{
    test::TempDir folder;
    // The clock does not move between record and stop. Because record was called, the sound is
    // still finished and reported as a success, whereas a stop after preparation alone drops the
    // file.
    EXPECT_EQ(recordFor(folder.file("prepareToRecord.aiff"), 0), std::vector<bool> { true });
    const auto sound = readBack(folder.file("prepareToRecord.aiff"));
    ASSERT_TRUE(sound) << "a valid file the next warm-up replaces";
    // Zero frames need no padding, so no block is added.
    EXPECT_EQ(sound->info.frames, 0);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string> { "prepareToRecord.aiff" });
}
