#pragma once
// A message box over the key window: a title, a message and buttons (the
// cancel button first, index 0, then the other buttons in order). A press
// tells the delegate the button's index (and the completion of the block
// form), then the alert goes away. The platform keeps a shown alert alive;
// the delegate is not owned. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PopupPanel.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView&, int) { }
    virtual void willPresentAlertView(AlertView&) { }
    virtual void didPresentAlertView(AlertView&) { }
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int) { }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int) { }
};

class AlertView : public PopupPanel {
public:
    static constexpr double kWidth = 284;

    // An empty cancel title means no cancel button.
    AlertView(std::string title, std::string message, AlertViewDelegate* delegate = nullptr,
        std::string cancelButtonTitle = {}, std::vector<std::string> otherButtonTitles = {});
    static std::shared_ptr<AlertView> initWithTitle(std::string title, std::string message,
        AlertViewDelegate* delegate, std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& message() const { return m_message; }
    void setMessage(std::string message);
    AlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(AlertViewDelegate* delegate) { m_delegate = delegate; }
    // -1 when there are no other buttons.
    int firstOtherButtonIndex() const { return m_firstOtherIndex; }

    // REQUIRES: held by a std::shared_ptr.
    void show();
    // Shows; the completion runs once with the pressed button's index.
    void showWithCompletion(std::function<void(int)> completion);

    // The alerts shown now, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();

protected:
    void panelWillPresent() override;
    void panelDidPresent() override;
    void panelClicked(int index) override;
    void panelWillDismiss(int index) override;
    void panelDidDismiss(int index) override;
    void layoutBox(Size size) override;
    void styleButton(Button& button, int index) const override;

private:
    std::string m_message;
    std::shared_ptr<Label> m_messageLabel;
    AlertViewDelegate* m_delegate { nullptr };
    int m_firstOtherIndex { -1 };
    std::function<void(int)> m_completion;
};

} // namespace ui
