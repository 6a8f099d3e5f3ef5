/*
 * Builds a centred message box on top of PopupPanel, which holds the title, the buttons and the
 * box. The constructor creates the message label and adds the cancel button before the others, and
 * layoutBox later sizes the box to fit its contents. The panel hooks pass each stage to the
 * delegate when one is set. A click also runs the completion stored by showWithCompletion, after
 * the delegate has heard of it.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kAlertMargin = 15;
constexpr double kAlertButtonHeight = 43;
constexpr double kButtonGap = 8;

} // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
    std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : PopupPanel(std::move(title))
    , m_message(std::move(message))
    , m_messageLabel(std::make_shared<Label>())
    , m_delegate(delegate)
{
    titleLabel().setFont(Font::boldSystem(18));
    titleLabel().setTextColor(Color::white());
    // Reads the member because the message parameter has already been moved from.
    m_messageLabel->setText(m_message);
    m_messageLabel->setFont(Font::system(16));
    m_messageLabel->setTextColor(Color::white());
    m_messageLabel->setTextAlignment(TextAlignment::Center);
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setBackgroundColor(Color::clear());
    box().addSubview(m_messageLabel);
    box().setBackgroundColor(Color::fromRGB255(4, 24, 66, 0.85));
    box().setCornerRadius(10);
    box().setBorderWidth(2);
    box().setBorderColor(Color::fromWhite(1, 0.9));
    // Adding the cancel button first gives it index 0 and makes the first other button 1. Without
    // a cancel title the others start at 0.
    if (!cancelButtonTitle.empty())
        setCancelButtonIndex(addButtonWithTitle(std::move(cancelButtonTitle)));
    for (auto& other : otherButtonTitles) {
        int index = addButtonWithTitle(std::move(other));
        if (m_firstOtherIndex < 0)
            m_firstOtherIndex = index;
    }
}

std::shared_ptr<AlertView> AlertView::initWithTitle(std::string title, std::string message,
    AlertViewDelegate* delegate, std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
{
    // Creates the alert inside a shared_ptr, which show() requires.
    return std::make_shared<AlertView>(std::move(title), std::move(message), delegate, std::move(cancelButtonTitle),
        std::move(otherButtonTitles));
}

void AlertView::setMessage(std::string message)
{
    m_message = std::move(message);
    m_messageLabel->setText(m_message);
    // The box height depends on the message, so a new text needs a new layout.
    setNeedsLayout();
}

void AlertView::show()
{
    present(Window::keyWindow());
}

void AlertView::showWithCompletion(std::function<void(int)> completion)
{
    // Stored before presenting, so it is in place for the first click. It replaces a completion
    // still waiting from an earlier call.
    m_completion = std::move(completion);
    show();
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts()
{
    std::vector<std::shared_ptr<AlertView>> alerts;
    for (auto& panel : visiblePanels()) {
        // Keeps the alerts out of the panels of all kinds, in the same order.
        if (auto alert = std::dynamic_pointer_cast<AlertView>(panel))
            alerts.push_back(std::move(alert));
    }
    return alerts;
}

void AlertView::panelWillPresent()
{
    if (m_delegate)
        m_delegate->willPresentAlertView(*this);
}

void AlertView::panelDidPresent()
{
    if (m_delegate)
        m_delegate->didPresentAlertView(*this);
}

void AlertView::panelClicked(int index)
{
    if (m_delegate)
        m_delegate->alertViewClickedButtonAtIndex(*this, index);
    // Runs once, even when the completion shows this alert again.
    if (auto completion = std::exchange(m_completion, nullptr))
        completion(index);
}

void AlertView::panelWillDismiss(int index)
{
    if (m_delegate)
        m_delegate->alertViewWillDismissWithButtonIndex(*this, index);
}

void AlertView::panelDidDismiss(int index)
{
    if (m_delegate)
        m_delegate->alertViewDidDismissWithButtonIndex(*this, index);
}

void AlertView::styleButton(Button& button, int index) const
{
    button.titleLabel().setFont(Font::boldSystem(18));
    button.setTitleColor(Color::white());
    button.setBackgroundColor(index == cancelButtonIndex() ? Color::fromWhite(1, 0.12) : Color::fromWhite(1, 0.25));
    button.setCornerRadius(6);
    button.setBorderWidth(1);
    button.setBorderColor(Color::fromWhite(0, 0.5));
}

void AlertView::layoutBox(Size size)
{
    double inner = kWidth - 2 * kAlertMargin;
    double y = kAlertMargin;
    for (Label* label : { &titleLabel(), m_messageLabel.get() }) {
        // An empty label gets zero height and no gap, so what follows moves up.
        if (label->text().empty()) {
            label->setFrame({ kAlertMargin, y, inner, 0 });
            continue;
        }
        double h = label->sizeThatFits({ inner, 0 }).height;
        label->setFrame({ kAlertMargin, y, inner, h });
        y += h + kButtonGap;
    }
    y += kButtonGap;
    const auto& views = buttons();
    if (views.size() == 2) {
        // Two buttons share a row in index order. The inner width is 284 - 30 = 254, so each is
        // 123 wide, at x = 15 and 146, and the second ends at 269, one margin from the edge.
        double w = (inner - kButtonGap) / 2;
        views[0]->setFrame({ kAlertMargin, y, w, kAlertButtonHeight });
        views[1]->setFrame({ kAlertMargin + w + kButtonGap, y, w, kAlertButtonHeight });
        y += kAlertButtonHeight + kButtonGap;
    } else {
        // Stacked, the cancel button last as the phone shows it.
        std::vector<Button*> order;
        for (int i = 0; i < int(views.size()); ++i) {
            if (i != cancelButtonIndex())
                order.push_back(views[std::size_t(i)].get());
        }
        // The index can be -1 or point past the buttons, so it is checked before use. With three
        // buttons and cancel at 0, the order from the top is 1, 2, 0.
        if (cancelButtonIndex() >= 0 && cancelButtonIndex() < int(views.size()))
            order.push_back(views[std::size_t(cancelButtonIndex())].get());
        for (Button* button : order) {
            button->setFrame({ kAlertMargin, y, inner, kAlertButtonHeight });
            y += kAlertButtonHeight + kButtonGap;
        }
    }
    // Swaps the gap left after the last row for the bottom margin. With no text and one row of
    // buttons, y goes 15, 23, 74 and the height is 81. With no buttons this takes back the gap
    // added after the labels.
    double height = y - kButtonGap + kAlertMargin;
    // Rounding puts the box on whole coordinates: in a width of 375, x is 45.5 and becomes 46.
    box().setFrame({ std::round((size.width - kWidth) / 2), std::round((size.height - height) / 2), kWidth, height });
}

} // namespace ui
