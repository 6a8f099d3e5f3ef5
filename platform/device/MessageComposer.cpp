/*
 * Records text and mail compositions in an outbox and reports how each one ended. Both compose
 * calls fill in a message and hand it to open(), which numbers and stores it and keeps its
 * completion apart under the same number. finish() writes the result into the outbox entry and
 * posts the completion to the main loop. An entry in the completions map is what marks a
 * composition as open, so one is made even when the caller passed an empty completion.
 */
#include "platform/device/MessageComposer.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <map>

namespace platform {

struct MessageComposer::State {
    bool canSendText { true };
    bool canSendMail { true };
    std::optional<MessageComposeResult> automaticResult;
    std::vector<ComposedMessage> outbox;
    std::map<std::uint64_t, Completion> completions; // of the open ones
    // Raised before it is used, so the first composition gets 1 and 0 stays free to mean refused.
    std::uint64_t lastIdentifier { 0 };
};

MessageComposer& MessageComposer::shared()
{
    static MessageComposer composer;
    return composer;
}

bool MessageComposer::canSendText() { return m_states.get()->canSendText; }
bool MessageComposer::canSendMail() { return m_states.get()->canSendMail; }
void MessageComposer::setCanSendText(bool canSend) { m_states.get()->canSendText = canSend; }
void MessageComposer::setCanSendMail(bool canSend) { m_states.get()->canSendMail = canSend; }

void MessageComposer::setAutomaticResult(std::optional<MessageComposeResult> result)
{
    m_states.get()->automaticResult = result;
}

std::uint64_t MessageComposer::composeText(std::vector<std::string> recipients, std::string body,
                                           Completion completion)
{
    if (!canSendText())
        return 0;
    ComposedMessage message;
    message.kind = ComposedMessage::Kind::Text;
    message.recipients = std::move(recipients);
    message.body = std::move(body);
    return open(std::move(message), std::move(completion));
}

std::uint64_t MessageComposer::composeMail(std::vector<std::string> toRecipients, std::string subject,
                                           std::string body, bool bodyIsHTML, Completion completion)
{
    if (!canSendMail())
        return 0;
    ComposedMessage message;
    message.kind = ComposedMessage::Kind::Mail;
    message.recipients = std::move(toRecipients);
    message.subject = std::move(subject);
    message.body = std::move(body);
    message.bodyIsHTML = bodyIsHTML;
    return open(std::move(message), std::move(completion));
}

std::uint64_t MessageComposer::open(ComposedMessage message, Completion completion)
{
    const auto state = m_states.get();
    message.identifier = ++state->lastIdentifier;
    message.composedAt = Clock::now();
    state->outbox.push_back(std::move(message));
    // The message has been moved into the outbox by now, so its number is taken from the counter.
    state->completions[state->lastIdentifier] = std::move(completion);
    // finish() looks up both the outbox entry and the completion, so both must be stored before
    // this point. The callback is only posted, which lets the caller receive the identifier before
    // it runs.
    if (state->automaticResult)
        finish(state->lastIdentifier, *state->automaticResult);
    return state->lastIdentifier;
}

bool MessageComposer::finish(std::uint64_t identifier, MessageComposeResult result)
{
    const auto state = m_states.get();
    const auto completion = state->completions.find(identifier);
    // Ending a composition erases its completion, so a second finish() for the same identifier
    // stops here and the first result stands.
    if (completion == state->completions.end())
        return false;
    // The search cannot miss: open() stores an outbox entry along with each completion, and outbox
    // entries are not removed.
    const auto message = std::find_if(state->outbox.begin(), state->outbox.end(),
                                      [identifier](const ComposedMessage& entry) { return entry.identifier == identifier; });
    message->result = result;
    // The posted task takes the callback over before the map entry is erased. An empty one is not
    // posted, because calling it would throw std::bad_function_call.
    if (completion->second)
        RunLoop::main().post([done = std::move(completion->second), result] { done(result); });
    state->completions.erase(completion);
    return true;
}

std::vector<ComposedMessage> MessageComposer::outbox()
{
    // Returned as a copy, so a result set later does not show in a list fetched earlier.
    return m_states.get()->outbox;
}

}  // namespace platform
