#pragma once
// A column of choices rising from the bottom of a window: an optional title,
// the destructive button first, the other buttons in order, the cancel button
// last (the indices follow that order; buttons added later come after). A
// press tells the delegate the button's index, then the sheet goes away. The
// platform keeps a shown sheet alive; the delegate is not owned. Main thread
// only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PopupPanel.h"

namespace ui {

class ActionSheet;
class TabBar;

enum class ActionSheetStyle { Automatic, Default, BlackTranslucent, BlackOpaque };

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int) { }
    virtual void willPresentActionSheet(ActionSheet&) { }
    virtual void didPresentActionSheet(ActionSheet&) { }
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int) { }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int) { }
};

class ActionSheet : public PopupPanel {
public:
    // Empty titles mean no such button.
    ActionSheet(std::string title, ActionSheetDelegate* delegate = nullptr, std::string cancelButtonTitle = {},
        std::string destructiveButtonTitle = {}, std::vector<std::string> otherButtonTitles = {});

    ActionSheetDelegate* delegate() const { return m_delegate; }
    void setDelegate(ActionSheetDelegate* delegate) { m_delegate = delegate; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    int firstOtherButtonIndex() const { return m_firstOtherIndex; }
    ActionSheetStyle actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(ActionSheetStyle style) { m_style = style; }

    // REQUIRES: held by a std::shared_ptr. Covers the view's window, or the
    // view itself when it is in none.
    void showInView(View& view);
    void showFromTabBar(TabBar& tabBar);

    // The sheets shown now, oldest first.
    static std::vector<std::shared_ptr<ActionSheet>> visibleSheets();

protected:
    void panelWillPresent() override;
    void panelDidPresent() override;
    void panelClicked(int index) override;
    void panelWillDismiss(int index) override;
    void panelDidDismiss(int index) override;
    void layoutBox(Size size) override;
    void styleButton(Button& button, int index) const override;

private:
    ActionSheetDelegate* m_delegate { nullptr };
    int m_destructiveIndex { -1 };
    int m_firstOtherIndex { -1 };
    ActionSheetStyle m_style { ActionSheetStyle::Automatic };
};

} // namespace ui
