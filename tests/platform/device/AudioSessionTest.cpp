/*
 * Drives the shared audio session through category changes, activations and input availability,
 * and reads back both its current state and its log of requests. The session is one object for the
 * whole process, so the tests rely on it being in its initial state when they begin. Failed
 * requests are logged beside successful ones, and selecting another device root resets the lot.
 */
#include "platform/device/AudioSession.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::AudioSession;
using platform::AudioSessionCategory;
using platform::AudioSessionChange;

TEST(AudioSessionTest, CategoryChangesAndActivationsAreRecordedWithTheirTimes)
{
    auto& session = AudioSession::sharedInstance();
    EXPECT_EQ(session.category(), AudioSessionCategory::SoloAmbient);
    EXPECT_FALSE(session.isActive());

    // A preset text shows that successful requests leave the error string alone.
    std::string error = "untouched";
    EXPECT_TRUE(session.setCategory(AudioSessionCategory::PlayAndRecord, &error));
    EXPECT_TRUE(session.setActive(true, &error));
    EXPECT_EQ(error, "untouched");
    // Only the third change comes after this step, so its logged time must lie two seconds past
    // the epoch.
    platform::RunLoop::main().advance(2);
    EXPECT_TRUE(session.setCategory(AudioSessionCategory::Playback));

    EXPECT_EQ(session.category(), AudioSessionCategory::Playback);
    EXPECT_TRUE(session.isActive());
    const auto changes = session.changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, AudioSessionChange::Kind::Category);
    EXPECT_EQ(changes[0].category, AudioSessionCategory::PlayAndRecord);
    EXPECT_EQ(changes[1].kind, AudioSessionChange::Kind::Activation);
    EXPECT_TRUE(changes[1].active);
    EXPECT_EQ(changes[2].category, AudioSessionCategory::Playback);
    EXPECT_NEAR(changes[2].time, test::kVirtualEpoch + 2, 1e-6);
    for (const auto& change : changes)
        EXPECT_TRUE(change.succeeded);
}

TEST(AudioSessionTest, AFailureHookFailsOnlyTheNextRequestWithItsText)
{
    auto& session = AudioSession::sharedInstance();
    ASSERT_TRUE(session.setCategory(AudioSessionCategory::PlayAndRecord));

    session.failNextCategoryChange("category refused");
    std::string error;
    EXPECT_FALSE(session.setCategory(AudioSessionCategory::Playback, &error));
    EXPECT_EQ(error, "category refused");
    // The refused request was for Playback, so the earlier PlayAndRecord must still be in force.
    EXPECT_EQ(session.category(), AudioSessionCategory::PlayAndRecord) << "a failed change keeps the category";
    EXPECT_TRUE(session.setCategory(AudioSessionCategory::Playback));
    EXPECT_EQ(session.category(), AudioSessionCategory::Playback) << "the hook fails one request";

    // No text is given here, yet the failure must still come with a message.
    session.failNextActivation();
    // The string still holds the text of the category failure, which would satisfy the check
    // below.
    error.clear();
    EXPECT_FALSE(session.setActive(true, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.isActive());

    const auto changes = session.changes();
    // Three category requests and two activations were made; the second and fourth failed, at
    // indexes 1 and 3.
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_FALSE(changes[1].succeeded);
    EXPECT_TRUE(changes[2].succeeded);
    EXPECT_FALSE(changes[3].succeeded);
    EXPECT_TRUE(changes[4].succeeded);
}

TEST(AudioSessionTest, InputAvailabilityFollowsTheHookAndEachPhoneStartsFresh)
{
    auto& session = AudioSession::sharedInstance();
    EXPECT_TRUE(session.inputIsAvailable());
    session.setInputAvailable(false);
    EXPECT_FALSE(session.inputIsAvailable());
    // Leaves a category and a log entry behind, so that the reset below has something to clear.
    ASSERT_TRUE(session.setCategory(AudioSessionCategory::Playback));

    test::TempDir otherPhone;
    // The reference obtained earlier stays valid: the same session object returns to its defaults
    // under the new root.
    platform::DeviceRoot::configure(otherPhone.path());
    EXPECT_TRUE(session.inputIsAvailable());
    EXPECT_EQ(session.category(), AudioSessionCategory::SoloAmbient);
    EXPECT_TRUE(session.changes().empty());
}
