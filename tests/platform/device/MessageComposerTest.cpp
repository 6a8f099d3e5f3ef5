/*
 * Exercises the shared MessageComposer, which records each composition in an outbox and returns an
 * id that finish uses to end it, or 0 when the device cannot send. Ending takes effect at once,
 * but the completion runs on a later pass of the main run loop, so tests poll before expecting a
 * callback. They index the outbox from 0 and therefore need it empty at the start.
 */
#include "platform/device/MessageComposer.h"

#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using platform::ComposedMessage;
using platform::MessageComposer;
using platform::MessageComposeResult;
using platform::RunLoop;

TEST(MessageComposerTest, ATextStaysOpenUntilTheUserEndsItThenTheCompletionRunsLater)
{
    auto& composer = MessageComposer::shared();
    std::optional<MessageComposeResult> result;
    const auto id = composer.composeText({ "13800138000", "13900139000" }, "来Corvela吧",
                                         [&result](MessageComposeResult r) { result = r; });
    ASSERT_NE(id, 0u);
    RunLoop::main().poll();
    EXPECT_FALSE(result);

    auto outbox = composer.outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].kind, ComposedMessage::Kind::Text);
    EXPECT_EQ(outbox[0].recipients, (std::vector<std::string> { "13800138000", "13900139000" }));
    EXPECT_EQ(outbox[0].body, "来Corvela吧");
    EXPECT_FALSE(outbox[0].result);

    EXPECT_TRUE(composer.finish(id, MessageComposeResult::Sent));
    EXPECT_FALSE(result) << "never inside finish";
    // Refused even though the first completion has not run yet, and Failed does not replace the
    // Sent result.
    EXPECT_FALSE(composer.finish(id, MessageComposeResult::Failed)) << "ends once";
    RunLoop::main().poll();
    EXPECT_EQ(result, MessageComposeResult::Sent);
    EXPECT_EQ(composer.outbox()[0].result, MessageComposeResult::Sent);
}

TEST(MessageComposerTest, MailKeepsSubjectBodyAndRecipients)
{
    auto& composer = MessageComposer::shared();
    const auto id = composer.composeMail({ "a@example.com", "" }, "", "", false, {});
    ASSERT_NE(id, 0u);
    const auto mail = composer.outbox().at(0);
    EXPECT_EQ(mail.kind, ComposedMessage::Kind::Mail);
    EXPECT_EQ(mail.recipients, (std::vector<std::string> { "a@example.com", "" }));
    EXPECT_TRUE(mail.subject.empty());
    EXPECT_TRUE(composer.finish(id, MessageComposeResult::Cancelled)) << "a composition without completion ends too";
    // Runs the pass on which a completion would be called, so the empty one passed as {} has to be
    // tolerated here as well.
    RunLoop::main().poll();
}

TEST(MessageComposerTest, ADeviceThatCannotSendComposesNothing)
{
    auto& composer = MessageComposer::shared();
    composer.setCanSendText(false);
    composer.setCanSendMail(false);
    bool called = false;
    EXPECT_EQ(composer.composeText({ "10086" }, "x", [&called](MessageComposeResult) { called = true; }), 0u);
    EXPECT_EQ(composer.composeMail({ "a@example.com" }, "s", "b", false, [&called](MessageComposeResult) { called = true; }), 0u);
    RunLoop::main().poll();
    EXPECT_FALSE(called);
    EXPECT_TRUE(composer.outbox().empty());
    // No composition was opened, so id 1 is unknown and finish returns false.
    EXPECT_FALSE(composer.finish(1, MessageComposeResult::Sent));
}

TEST(MessageComposerTest, AnAutomaticResultEndsEachNewComposition)
{
    auto& composer = MessageComposer::shared();
    // Set before composing because it applies to new compositions. Neither one needs a finish
    // call, yet both completions still wait for the poll.
    composer.setAutomaticResult(MessageComposeResult::Failed);
    std::vector<MessageComposeResult> results;
    composer.composeText({ "10086" }, "one", [&results](MessageComposeResult r) { results.push_back(r); });
    composer.composeMail({ "a@example.com" }, "s", "<b>two</b>", true, [&results](MessageComposeResult r) { results.push_back(r); });
    EXPECT_TRUE(results.empty());
    RunLoop::main().poll();
    EXPECT_EQ(results, (std::vector<MessageComposeResult> { MessageComposeResult::Failed, MessageComposeResult::Failed }));
    // Index 1 is the mail, as the outbox keeps the order of composing.
    EXPECT_TRUE(composer.outbox()[1].bodyIsHTML);
}
