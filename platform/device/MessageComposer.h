#pragma once
// SMS and mail composition. A composition is recorded in the outbox and
// stays open until the user's side ends it (finish(), or an automatic result
// a test sets); its completion then runs on a later pass of the main loop.
// Nothing is sent anywhere. Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Saved: the user kept a mail as a draft (mail only).
enum class MessageComposeResult { Cancelled, Saved, Sent, Failed };

struct ComposedMessage {
    enum class Kind { Text, Mail };

    std::uint64_t identifier { 0 };
    Kind kind { Kind::Text };
    std::vector<std::string> recipients; // phone numbers, or "to" addresses
    std::string subject;                 // mail only
    std::string body;
    bool bodyIsHTML { false };           // mail only
    double composedAt { 0 };
    std::optional<MessageComposeResult> result; // none while open
};

class MessageComposer {
public:
    using Completion = std::function<void(MessageComposeResult)>;

    static MessageComposer& shared();

    MessageComposer(const MessageComposer&) = delete;
    MessageComposer& operator=(const MessageComposer&) = delete;

    // Both true unless a test says otherwise.
    bool canSendText();
    bool canSendMail();

    // Open a composition; 0 (nothing recorded, no completion) when the
    // device cannot send that kind.
    std::uint64_t composeText(std::vector<std::string> recipients, std::string body, Completion completion);
    std::uint64_t composeMail(std::vector<std::string> toRecipients, std::string subject, std::string body,
                              bool bodyIsHTML, Completion completion);

    // The user's side, for tests.
    void setCanSendText(bool canSend);
    void setCanSendMail(bool canSend);
    // Ends an open composition. False when it is unknown or already ended.
    bool finish(std::uint64_t identifier, MessageComposeResult result);
    // When set, every new composition ends with this result by itself.
    void setAutomaticResult(std::optional<MessageComposeResult> result);
    // Every composition, oldest first.
    std::vector<ComposedMessage> outbox();

private:
    MessageComposer() = default;
    struct State;

    std::uint64_t open(ComposedMessage message, Completion completion);

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
