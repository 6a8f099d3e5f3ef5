#pragma once
// The mail composition screen: opening it records one composition in the
// device's outbox; when the user's side ends that composition, the delegate
// hears the result. Without a mail account nothing is recorded and the
// screen stays empty (callers check canSendMail first). Main thread only.

#include "platform/device/MessageComposer.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class MailComposeViewController;

class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinishWithResult(
        MailComposeViewController& controller, platform::MessageComposeResult result) = 0;
};

class MailComposeViewController : public ViewController {
public:
    static bool canSendMail() { return platform::MessageComposer::shared().canSendMail(); }

    // Opens the composition; the delegate is not owned.
    static std::shared_ptr<MailComposeViewController> compose(std::vector<std::string> toRecipients,
        std::string subject, std::string body, MailComposeViewControllerDelegate* delegate);

    // The outbox entry, 0 when none was recorded.
    std::uint64_t identifier() const { return m_identifier; }
    MailComposeViewControllerDelegate* mailComposeDelegate() const { return m_delegate; }

    MailComposeViewController() = default;

private:
    std::uint64_t m_identifier { 0 };
    MailComposeViewControllerDelegate* m_delegate { nullptr };
};

} // namespace ui
