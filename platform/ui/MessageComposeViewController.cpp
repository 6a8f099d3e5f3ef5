/*
 * Opens a composition in the shared composer and passes its result on to the delegate while the
 * screen still exists.
 */
#include "platform/ui/MessageComposeViewController.h"

namespace ui {

std::shared_ptr<MessageComposeViewController> MessageComposeViewController::compose(
    std::vector<std::string> recipients, std::string body, MessageComposeViewControllerDelegate* delegate)
{
    auto controller = std::make_shared<MessageComposeViewController>();
    controller->m_delegate = delegate;
    // The callback holds the screen weakly, so an open composition does not keep it alive. A null
    // delegate simply means that nobody hears the result.
    std::weak_ptr<MessageComposeViewController> weak = controller;
    controller->m_identifier = platform::MessageComposer::shared().composeText(
        std::move(recipients), std::move(body), [weak](platform::MessageComposeResult result) {
            // The screen may be gone (dismissed by other means) before the user's side ends.
            if (auto self = weak.lock(); self && self->m_delegate)
                self->m_delegate->messageComposeViewControllerDidFinishWithResult(*self, result);
        });
    return controller;
}

} // namespace ui
