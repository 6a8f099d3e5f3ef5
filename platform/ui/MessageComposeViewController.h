#pragma once
// The text message composition screen: opening it records one composition in
// the device's outbox; when the user's side ends it, the delegate hears the
// result. A device that cannot send texts records nothing (callers check
// canSendText first). Main thread only.

#include "platform/device/MessageComposer.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class MessageComposeViewController;

class MessageComposeViewControllerDelegate {
public:
    virtual ~MessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewControllerDidFinishWithResult(
        MessageComposeViewController& controller, platform::MessageComposeResult result) = 0;
};

class MessageComposeViewController : public ViewController {
public:
    static bool canSendText() { return platform::MessageComposer::shared().canSendText(); }

    // Opens the composition; the delegate is not owned.
    static std::shared_ptr<MessageComposeViewController> compose(std::vector<std::string> recipients,
        std::string body, MessageComposeViewControllerDelegate* delegate);

    // The outbox entry, 0 when none was recorded.
    std::uint64_t identifier() const { return m_identifier; }
    MessageComposeViewControllerDelegate* messageComposeDelegate() const { return m_delegate; }

    MessageComposeViewController() = default;

private:
    std::uint64_t m_identifier { 0 };
    MessageComposeViewControllerDelegate* m_delegate { nullptr };
};

} // namespace ui
