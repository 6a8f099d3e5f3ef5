/*
 * Turns the alert's delegate call into a call of a stored function, by making the alert its own
 * delegate.
 */
#include "app/shell/BlockAlertView.h"

BlockAlertView::BlockAlertView(std::string title, std::string message, std::string cancelButtonTitle,
    std::vector<std::string> otherButtonTitles)
    : AlertView(std::move(title), std::move(message), nullptr, std::move(cancelButtonTitle),
          std::move(otherButtonTitles))
{
}

void BlockAlertView::showWithOperation(Callback callback)
{
    // Delegate and callback are set before show(), so a button press finds both in place.
    setDelegate(this);
    m_callback = std::move(callback);
    show();
}

void BlockAlertView::alertViewClickedButtonAtIndex(ui::AlertView&, int index)
{
    if (!m_callback)
        return;
    // A block that replaces the callback must not free the one running.
    Callback callback = m_callback;
    callback(index);
}

std::shared_ptr<BlockAlertView> ShowAlertEx(const std::string& title, const std::string& message,
    const std::string& cancelButtonTitle, BlockAlertView::Callback callback)
{
    // No other buttons are passed, so the callback can only hear index 0.
    auto alert = std::make_shared<BlockAlertView>(title, message, cancelButtonTitle);
    alert->showWithOperation(std::move(callback));
    return alert;
}
