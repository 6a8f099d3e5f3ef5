/*
 * Builds a bottom-anchored panel of buttons on top of PopupPanel, which holds the buttons and
 * presents the panel. The constructor adds the buttons in display order and remembers the indices
 * that styleButton and layoutBox later use to tell them apart. The panel hooks pass each stage on
 * to the delegate, if there is one. The delegate is a plain pointer checked only for null, so an
 * owner that goes away first must clear it with setDelegate(nullptr).
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kSheetMargin = 20;
constexpr double kSheetButtonHeight = 44;
constexpr double kGap = 8;

} // namespace

ActionSheet::ActionSheet(std::string title, ActionSheetDelegate* delegate, std::string cancelButtonTitle,
    std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : PopupPanel(std::move(title))
    , m_delegate(delegate)
{
    titleLabel().setFont(Font::system(13));
    titleLabel().setTextColor(Color::white());
    box().setBackgroundColor(Color::fromRGB255(30, 35, 45, 0.9));
    // The order of these calls fixes the indices. With a destructive title, two others and a
    // cancel title they are 0, 1 and 2, and 3; without the destructive one the others start at 0
    // and its index stays -1.
    if (!destructiveButtonTitle.empty())
        m_destructiveIndex = addButtonWithTitle(std::move(destructiveButtonTitle));
    for (auto& other : otherButtonTitles) {
        int index = addButtonWithTitle(std::move(other));
        if (m_firstOtherIndex < 0)
            m_firstOtherIndex = index;
    }
    if (!cancelButtonTitle.empty())
        setCancelButtonIndex(addButtonWithTitle(std::move(cancelButtonTitle)));
}

void ActionSheet::showInView(View& view)
{
    // Presenting in the window covers everything in it, not just the area of the given view.
    View* window = view.window();
    present(window ? window : &view);
}

void ActionSheet::showFromTabBar(TabBar& tabBar)
{
    // The tab bar serves only to find the window; the sheet is not placed relative to it.
    showInView(tabBar);
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleSheets()
{
    std::vector<std::shared_ptr<ActionSheet>> sheets;
    for (auto& panel : visiblePanels()) {
        // The base class lists panels of every kind, so the cast keeps the sheets and preserves
        // their order.
        if (auto sheet = std::dynamic_pointer_cast<ActionSheet>(panel))
            sheets.push_back(std::move(sheet));
    }
    return sheets;
}

void ActionSheet::panelWillPresent()
{
    if (m_delegate)
        m_delegate->willPresentActionSheet(*this);
}

void ActionSheet::panelDidPresent()
{
    if (m_delegate)
        m_delegate->didPresentActionSheet(*this);
}

void ActionSheet::panelClicked(int index)
{
    if (m_delegate)
        m_delegate->actionSheetClickedButtonAtIndex(*this, index);
}

void ActionSheet::panelWillDismiss(int index)
{
    if (m_delegate)
        m_delegate->actionSheetWillDismissWithButtonIndex(*this, index);
}

void ActionSheet::panelDidDismiss(int index)
{
    if (m_delegate)
        m_delegate->actionSheetDidDismissWithButtonIndex(*this, index);
}

void ActionSheet::styleButton(Button& button, int index) const
{
    button.titleLabel().setFont(Font::boldSystem(19));
    button.setCornerRadius(8);
    // The destructive look is tested first and wins if both indices name the same button.
    if (index == destructiveButtonIndex()) {
        button.setBackgroundColor(Color::fromRGB255(205, 30, 30));
        button.setTitleColor(Color::white());
    } else if (index == cancelButtonIndex()) {
        button.setBackgroundColor(Color::fromWhite(0.2));
        button.setTitleColor(Color::white());
    } else {
        button.setBackgroundColor(Color::fromWhite(0.96));
        button.setTitleColor(Color::black());
    }
}

void ActionSheet::layoutBox(Size size)
{
    double inner = size.width - 2 * kSheetMargin;
    double y = kGap * 2;
    if (!title().empty()) {
        double h = titleLabel().sizeThatFits({ inner, 0 }).height;
        titleLabel().setFrame({ kSheetMargin, y, inner, h });
        y += h + kGap * 2;
    } else {
        // An empty title collapses to zero height and adds no gap, so the buttons start at 16.
        titleLabel().setFrame({ kSheetMargin, y, inner, 0 });
    }
    for (int i = 0; i < int(buttons().size()); ++i) {
        // The cancel button stands apart from the others.
        if (i == cancelButtonIndex())
            y += kGap;
        buttons()[std::size_t(i)]->setFrame({ kSheetMargin, y, inner, kSheetButtonHeight });
        y += kSheetButtonHeight + kGap;
    }
    // The height is known only after stacking. Without a title, two buttons and a cancel button
    // sit at 16, 68 and 128 (120 plus the extra gap), y ends at 180 and the box is 188 high, its
    // lower edge on that of the given size.
    double height = y + kGap;
    box().setFrame({ 0, size.height - height, size.width, height });
}

} // namespace ui
