/*
 * Creates system sounds from WAV files written on the spot and checks which are accepted, how
 * plays are recorded and what disposing does. A path becomes a sound ID, the ID is played, and
 * each successful play adds a record with path, duration and time. Times come from the run loop's
 * virtual clock, so advancing the loop moves them by an exact amount. The play list is shared, so
 * its counts need a test to start with no plays recorded.
 */
#include "platform/device/SystemSound.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

using platform::SystemSound;

namespace {

// A mono 16-bit WAV of `frames` frames at 8 kHz.
void writeWav(const std::string& path, int frames)
{
    // When writing, libsndfile takes the rate, channels and format from this struct, so they must
    // be set before sf_open.
    SF_INFO info {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed assertion leaves this helper only; the calling test runs on and fails later for
    // want of the file.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<short>((i % 16) * 1000);
    EXPECT_EQ(sf_write_short(file, samples.data(), frames), frames);
    // Closing finishes the WAV header, so the file must not be read before this.
    sf_close(file);
}

}  // namespace

TEST(SystemSoundTest, ARealSoundIsAcceptedAndEachPlayIsRecordedWithItsTime)
{
    test::TempDir bundle;
    // 2000 frames at 8000 a second last 0.25 s, the duration expected below.
    writeWav(bundle.file("message.wav"), 2000);
    // Has to precede the resource lookup, which searches the bundle in this folder.
    platform::DeviceRoot::setBundleDirectory(bundle.path());
    const std::string path = platform::Bundle::mainBundle().pathForResourceOfType("message", "wav");
    ASSERT_FALSE(path.empty());

    const auto soundID = SystemSound::createSystemSoundID(path);
    ASSERT_TRUE(soundID);
    EXPECT_NE(*soundID, platform::kInvalidSystemSoundID);
    EXPECT_DOUBLE_EQ(SystemSound::duration(*soundID).value_or(0), 0.25);

    EXPECT_TRUE(SystemSound::playSystemSound(*soundID));
    platform::RunLoop::main().advance(3);
    EXPECT_TRUE(SystemSound::playSystemSound(*soundID));

    const auto plays = SystemSound::plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].soundID, *soundID);
    EXPECT_EQ(plays[0].path, path);
    EXPECT_DOUBLE_EQ(plays[0].duration, 0.25);
    EXPECT_NEAR(plays[0].time, test::kVirtualEpoch, 1e-6);
    EXPECT_NEAR(plays[1].time, test::kVirtualEpoch + 3, 1e-6);
}

TEST(SystemSoundTest, WhatIsNoSoundIsRefused)
{
    test::TempDir folder;
    ASSERT_TRUE(platform::Files::writeAtomically(folder.file("text.wav"), "RIFF but not really a sound"));
    writeWav(folder.file("silent.wav"), 0);
    // In turn: an empty path, a missing file, a RIFF start with no sound behind it, a valid WAV of
    // zero frames, and a folder.
    const std::string cases[] = { "", folder.file("missing.wav"), folder.file("text.wav"), folder.file("silent.wav"),
                                  folder.path() };
    for (const auto& path : cases)
        EXPECT_FALSE(SystemSound::createSystemSoundID(path)) << path;
    EXPECT_FALSE(SystemSound::playSystemSound(platform::kInvalidSystemSoundID));
    EXPECT_TRUE(SystemSound::plays().empty());
}

TEST(SystemSoundTest, ADisposedSoundNoLongerPlays)
{
    test::TempDir folder;
    writeWav(folder.file("beep.wav"), 800);
    const auto first = SystemSound::createSystemSoundID(folder.file("beep.wav"));
    // The same file again must give its own ID, so disposing the first cannot silence the second.
    const auto second = SystemSound::createSystemSoundID(folder.file("beep.wav"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);

    EXPECT_TRUE(SystemSound::disposeSystemSoundID(*first));
    EXPECT_FALSE(SystemSound::disposeSystemSoundID(*first));
    EXPECT_FALSE(SystemSound::playSystemSound(*first));
    EXPECT_TRUE(SystemSound::playSystemSound(*second));
    // Only the second sound's play counts; the refused one leaves no record.
    EXPECT_EQ(SystemSound::plays().size(), 1u);
}
