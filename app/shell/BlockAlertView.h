#pragma once
// An alert that reports the pressed button to a completion block instead of
// a delegate object, and the global function ShowAlertEx that shows one with
// a single (cancel) button. The platform keeps a shown alert alive until a
// button is pressed. Main thread only.

#include "platform/ui/AlertView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BlockAlertView : public ui::AlertView, private ui::AlertViewDelegate {
public:
    // Called with the pressed button's index: 0 for the cancel button, then
    // the other buttons in order.
    using Callback = std::function<void(long)>;

    BlockAlertView(std::string title, std::string message, std::string cancelButtonTitle,
        std::vector<std::string> otherButtonTitles = {});

    // Becomes its own delegate, keeps the block and shows the alert.
    // REQUIRES: held by a std::shared_ptr.
    void showWithOperation(Callback callback);

    const Callback& callback() const { return m_callback; }
    void setCallback(Callback callback) { m_callback = std::move(callback); }

private:
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    Callback m_callback;
};

// Shows an alert with `title`, `message` and one cancel button titled
// `cancelButtonTitle`; `callback` (may be empty) hears the pressed index.
std::shared_ptr<BlockAlertView> ShowAlertEx(const std::string& title, const std::string& message,
    const std::string& cancelButtonTitle, BlockAlertView::Callback callback);
