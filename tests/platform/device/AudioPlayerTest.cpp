/*
 * Plays short sounds against the main run loop's virtual clock and checks what the player reports.
 * Most tests first record a one-second tone through the recorder, open that file, attach a
 * delegate that collects results, and then advance the loop past or just short of the end. The log
 * of started plays is shared by the whole player class, so the counts expected from it assume it
 * is empty when a test begins. Files written directly with libsndfile cover the containers and
 * contents that must be refused.
 */
#include "platform/device/AudioPlayer.h"

#include "platform/core/RunLoop.h"
#include "platform/device/AudioInput.h"
#include "platform/device/AudioRecorder.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <memory>
#include <vector>

using platform::AudioPlayer;
using platform::RunLoop;

namespace {

// Keeps the results in the order they arrive, so a test can tell a missing call from a repeated or
// failed one.
struct Finished : platform::AudioPlayerDelegate {
    std::vector<bool> calls;
    std::unique_ptr<AudioPlayer>* owner { nullptr }; // dropped on success when set, as the conversation does
    void audioPlayerDidFinishPlayingSuccessfully(AudioPlayer&, bool successfully) override
    {
        calls.push_back(successfully);
        // After the reset the player that is making this call no longer exists, so nothing here
        // may touch it afterwards.
        if (owner && successfully)
            owner->reset();
    }
};

// A one-second voice message as the recorder writes it.
std::string recordOneSecond(const test::TempDir& folder)
{
    const std::string path = folder.file("voice.aiff");
    platform::AudioInput::shared().useTone();
    auto recorder = platform::AudioRecorder::initWithURLSettingsError(path, {});
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(recorder && recorder->record());
    // The clock moves by exactly one second, which gives 44100 frames before padding.
    RunLoop::main().advance(1);
    recorder->stop();
    RunLoop::main().poll();
    return path;
}

// The recorder pads to whole blocks of 64 frames: 44100 / 64 is just over 689, so 690 blocks are
// written, and 690 * 64 = 44160 frames, about 1.00136 s.
constexpr double kOneSecondFile = 44160.0 / 44100.0;

}  // namespace

TEST(AudioPlayerTest, PlaysForTheFilesDurationThenTellsTheDelegateOnce)
{
    test::TempDir folder;
    const std::string path = recordOneSecond(folder);
    std::string error;
    auto player = AudioPlayer::initWithContentsOfURLError(path, &error);
    ASSERT_TRUE(player) << error;
    EXPECT_DOUBLE_EQ(player->duration(), kOneSecondFile);
    EXPECT_FALSE(player->isPlaying());

    Finished delegate;
    player->setDelegate(&delegate);
    // Two idle seconds before the start show that the play time counts from play, not from opening
    // the file.
    RunLoop::main().advance(2);
    EXPECT_TRUE(player->play());
    RunLoop::main().advance(1.0);
    EXPECT_TRUE(player->isPlaying()) << "1.0 s is short of the padded length";
    EXPECT_NEAR(player->currentTime(), 1.0, 1e-9);
    EXPECT_TRUE(delegate.calls.empty());
    // The total is now 1.01 s, past the 1.00136 s length, so the end is reached inside this
    // advance.
    RunLoop::main().advance(0.01);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(delegate.calls, std::vector<bool> { true });
    // A finished play goes back to the beginning, unlike a stopped one, which keeps its position.
    EXPECT_EQ(player->currentTime(), 0.0);
    // More time after the end must not bring a second report.
    RunLoop::main().advance(5);
    EXPECT_EQ(delegate.calls.size(), 1u);

    const auto plays = AudioPlayer::plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, path);
    EXPECT_DOUBLE_EQ(plays[0].duration, kOneSecondFile);
    EXPECT_EQ(plays[0].from, 0.0);
    // The tolerance is wider than for positions because the epoch is added to the value.
    EXPECT_NEAR(plays[0].time, test::kVirtualEpoch + 3, 1e-6) << "1 s recording, 2 s wait";
}

// The position survives stop, and the pending finish report is withdrawn with it. The next play
// then needs just the rest of the sound.
TEST(AudioPlayerTest, StopCancelsTheCallAndAPlayResumesForTheRemainingTime)
{
    test::TempDir folder;
    auto player = AudioPlayer::initWithContentsOfURLError(recordOneSecond(folder));
    ASSERT_TRUE(player);
    Finished delegate;
    player->setDelegate(&delegate);

    ASSERT_TRUE(player->play());
    // Succeeds without starting anew: the log holds two entries further down, although play has
    // been called three times by then.
    EXPECT_TRUE(player->play()) << "already playing";
    RunLoop::main().advance(0.4);
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    // Three seconds would be ample for the sound to end, so a finish left scheduled by stop would
    // show up here.
    RunLoop::main().advance(3);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_NEAR(player->currentTime(), 0.4, 1e-9);

    ASSERT_TRUE(player->play());
    // Stops 1 ms before the end of the resumed part, about 0.6004 s after the second start. The
    // next advance of 2 ms crosses it.
    RunLoop::main().advance(kOneSecondFile - 0.4 - 0.001);
    EXPECT_TRUE(player->isPlaying());
    RunLoop::main().advance(0.002);
    EXPECT_EQ(delegate.calls, std::vector<bool> { true });
    const auto plays = AudioPlayer::plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NEAR(plays[1].from, 0.4, 1e-9);

    // A player destroyed while playing never calls back.
    ASSERT_TRUE(player->play());
    // Destroying the player must cancel its scheduled finish, since the delegate outlives it and
    // would record the call.
    player.reset();
    RunLoop::main().advance(3);
    EXPECT_EQ(delegate.calls.size(), 1u);
}

TEST(AudioPlayerTest, TheDelegateMayDropThePlayerWhenItFinishes)
{
    test::TempDir folder;
    auto player = AudioPlayer::initWithContentsOfURLError(recordOneSecond(folder));
    ASSERT_TRUE(player);
    Finished delegate;
    // The delegate now resets the very pointer the test holds, so the player is destroyed inside
    // its own callback while the loop is still advancing.
    delegate.owner = &player;
    player->setDelegate(&delegate);
    ASSERT_TRUE(player->play());
    RunLoop::main().advance(2);
    EXPECT_EQ(delegate.calls, std::vector<bool> { true });
    EXPECT_FALSE(player);
}

TEST(AudioPlayerTest, TheFailingHookEndsTheNextPlayUnsuccessfully)
{
    test::TempDir folder;
    auto player = AudioPlayer::initWithContentsOfURLError(recordOneSecond(folder));
    ASSERT_TRUE(player);
    Finished delegate;
    player->setDelegate(&delegate);

    // The hook does not make play itself fail: play returns true and the failure arrives later
    // through the delegate.
    AudioPlayer::failNextPlay();
    ASSERT_TRUE(player->play());
    // Polling is enough, as the failure does not wait for the length of the sound.
    RunLoop::main().poll();
    EXPECT_EQ(delegate.calls, std::vector<bool> { false });
    EXPECT_FALSE(player->isPlaying());

    // The hook is used up by one play, so the same player now runs to its normal end.
    ASSERT_TRUE(player->play());
    RunLoop::main().advance(2);
    EXPECT_EQ(delegate.calls, (std::vector<bool> { false, true }));
}

TEST(AudioPlayerTest, WhatIsNoSoundGivesAnError)
{
    test::TempDir folder;
    ASSERT_TRUE(platform::Files::writeAtomically(folder.file("text.aiff"), "FORM but only text"));
    ASSERT_TRUE(platform::Files::writeAtomically(folder.file("empty.aiff"), ""));
    {
        // Opening and closing without a write leaves a well-formed AIFF header that announces no
        // frames.
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM;
        SNDFILE* file = sf_open(folder.file("noframes.aiff").c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        sf_close(file);
    }
    // The last entry is the folder itself, a path that exists but is not a file.
    const std::string cases[] = { "", folder.file("missing.aiff"), folder.file("text.aiff"), folder.file("empty.aiff"),
                                  folder.file("noframes.aiff"), folder.path() };
    for (const auto& path : cases) {
        // A fresh string for each path keeps an earlier message from satisfying the check.
        std::string error;
        EXPECT_FALSE(AudioPlayer::initWithContentsOfURLError(path, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
    EXPECT_TRUE(AudioPlayer::plays().empty());
}

TEST(AudioPlayerTest, OnlyAnAiffOrWavContainerReachesTheSoundReader)
{
    test::TempDir folder;
    // One second of silence in each container libsndfile would read.
    const struct {
        const char* name;
        int format;
        bool plays;
    } cases[] = {
        { "voice.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true },
        { "voice-ima.aiff", SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, true },
        { "voice.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true },
        { "voice.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, false },
        { "voice.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, false },
        { "voice.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, false },
        { "voice.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16, false },
        { "voice.nist", SF_FORMAT_NIST | SF_FORMAT_PCM_16, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SF_INFO info {};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = c.format;
        SNDFILE* file = sf_open(folder.file(c.name).c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // At 8000 Hz mono, 8000 samples make the one second.
        const std::vector<short> silence(8000, 0);
        sf_write_short(file, silence.data(), sf_count_t(silence.size()));
        sf_close(file);
        std::string error;
        const auto player = AudioPlayer::initWithContentsOfURLError(folder.file(c.name), &error);
        // Player and message exclude each other: an accepted file leaves the error empty, a
        // refused one must fill it.
        EXPECT_EQ(player != nullptr, c.plays) << error;
        EXPECT_EQ(error.empty(), c.plays);
    }
}
