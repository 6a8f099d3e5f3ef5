/*
 * Checks the text form of a device token and the way a registration is answered. registerInto
 * passes handlers that fill an Answer, nothing arrives until the main run loop is polled, and then
 * one of the two handlers has run. The enabled types follow the answer: they stay at none until a
 * token is delivered. Token and failure overrides are set on the shared registration, so they must
 * be in place before the poll that answers.
 */
#include "platform/device/PushRegistration.h"

#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using platform::DeviceToken;
using platform::PushRegistration;
using platform::RunLoop;

namespace {

constexpr unsigned kAllTypes = platform::kRemoteNotificationTypeBadge | platform::kRemoteNotificationTypeSound
    | platform::kRemoteNotificationTypeAlert;

struct Answer {
    std::optional<DeviceToken> token;
    std::optional<std::string> failure;
    // Both handlers count here, so a request answered twice, or by both handlers, shows up as 2.
    int calls { 0 };
};

// The handlers keep a reference to the answer, so the caller's Answer must stay alive until the
// loop has been polled.
void registerInto(Answer& answer)
{
    PushRegistration::shared().registerForRemoteNotificationTypes(
        kAllTypes,
        [&answer](const DeviceToken& token) { answer.token = token; ++answer.calls; },
        [&answer](const std::string& error) { answer.failure = error; ++answer.calls; });
}

}  // namespace

// Eight digits make a group and a shorter last group is not padded: nine bytes give 8, 8 and 2
// digits. The strings with an explicit length matter where a zero byte occurs, since a plain
// literal would end there.
TEST(DeviceTokenTest, DescriptionGroupsFourBytesInLowerCaseHex)
{
    const struct {
        std::string bytes;
        const char* description;
    } cases[] = {
        { "", "<>" },
        { "\x0a\x1b\x2c\x3d", "<0a1b2c3d>" },
        { std::string("\x0a\x1b\x2c\x3d\x4e\x5f\x60\x71\x82", 9), "<0a1b2c3d 4e5f6071 82>" },
        { std::string("\x00\xff\xAB\x10\x00\x00\x00\x01", 8), "<00ffab10 00000001>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceToken(c.bytes).description(), c.description) << c.description;
}

TEST(PushRegistrationTest, AnswersOnALaterPassWithTheDevicesToken)
{
    Answer answer;
    registerInto(answer);
    EXPECT_EQ(answer.calls, 0) << "never answered inside the call";
    // Asking alone must not change the enabled types; they are set once the token has been
    // delivered.
    EXPECT_EQ(PushRegistration::shared().enabledRemoteNotificationTypes(), platform::kRemoteNotificationTypeNone);

    RunLoop::main().poll();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.token);
    EXPECT_FALSE(answer.failure);
    EXPECT_EQ(answer.token->bytes().size(), 32u);
    const std::string text = answer.token->description();
    // 32 bytes make 64 digits in eight groups, so 7 spaces and 2 angle brackets bring the text to
    // 73 characters.
    EXPECT_EQ(text.size(), 1 + 64 + 7 + 1u) << text; // eight groups of eight digits
    EXPECT_EQ(std::count(text.begin(), text.end(), ' '), 7) << text;
    EXPECT_EQ(PushRegistration::shared().enabledRemoteNotificationTypes(), kAllTypes);

    Answer again;
    registerInto(again);
    RunLoop::main().poll();
    ASSERT_TRUE(again.token);
    EXPECT_EQ(*again.token, *answer.token) << "the token is stable for the device";
}

TEST(PushRegistrationTest, ASetTokenIsTheAnswer)
{
    // Five bytes, not 32, so the description can only match if this very token is handed over
    // without padding.
    PushRegistration::shared().setTokenForTesting(std::string("\x01\x02\x03\x04\x05", 5));
    Answer answer;
    registerInto(answer);
    RunLoop::main().poll();
    ASSERT_TRUE(answer.token);
    EXPECT_EQ(answer.token->description(), "<01020304 05>");
}

TEST(PushRegistrationTest, AFailureReachesOnlyTheFailureHandler)
{
    PushRegistration::shared().setFailureForTesting("no push service");
    Answer answer;
    registerInto(answer);
    RunLoop::main().poll();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.token);
    EXPECT_EQ(answer.failure, "no push service");
    EXPECT_EQ(PushRegistration::shared().enabledRemoteNotificationTypes(), platform::kRemoteNotificationTypeNone);

    // An empty optional lifts the failure, and the next registration gets a token again.
    PushRegistration::shared().setFailureForTesting(std::nullopt);
    Answer later;
    registerInto(later);
    RunLoop::main().poll();
    EXPECT_TRUE(later.token);
}
