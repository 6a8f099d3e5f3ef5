/*
 * Creates the screen, hands its text to the shared MessageComposer and passes the result on to the
 * delegate through a callback.
 */
#include "platform/ui/MailComposeViewController.h"

namespace ui {

std::shared_ptr<MailComposeViewController> MailComposeViewController::compose(std::vector<std::string> toRecipients,
    std::string subject, std::string body, MailComposeViewControllerDelegate* delegate)
{
    auto controller = std::make_shared<MailComposeViewController>();
    controller->m_delegate = delegate;
    // A strong pointer in the callback would let a pending composition keep the screen alive. The
    // delegate is read when the result arrives, and a null one is skipped.
    std::weak_ptr<MailComposeViewController> weak = controller;
    controller->m_identifier = platform::MessageComposer::shared().composeMail(std::move(toRecipients),
        std::move(subject), std::move(body), false, [weak](platform::MessageComposeResult result) {
            // The screen may be gone (dismissed by other means) before the user's side ends.
            if (auto self = weak.lock(); self && self->m_delegate)
                self->m_delegate->mailComposeControllerDidFinishWithResult(*self, result);
        });
    return controller;
}

} // namespace ui
