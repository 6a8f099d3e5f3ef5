#pragma once
// The common part of alerts and action sheets: a box with a title and a row
// or column of buttons, shown over a dimmed window until a button is pressed.
// A shown panel keeps itself alive and is listed; pressing a button reports
// its index to the subclass, then the panel dismisses itself. Must be held
// by a std::shared_ptr to be shown. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class Button;
class Label;

class PopupPanel : public View {
public:
    ~PopupPanel() override;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);

    // Returns the new button's index.
    int addButtonWithTitle(std::string title);
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    const std::vector<std::string>& buttonTitles() const { return m_buttonTitles; }
    // Empty for an index out of range.
    std::string buttonTitleAtIndex(int index) const;
    // -1 when there is none.
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index);

    bool isVisible() const { return m_visible; }
    // The button views, in index order (while shown).
    const std::vector<std::shared_ptr<Button>>& buttons() const { return m_buttons; }

    // What a tap on a button does: the subclass hears of the index, then the
    // panel goes away. Out of range or not shown does nothing.
    void pressButtonAtIndex(int index);
    // Goes away as if the button were pressed, without reporting the click.
    void dismissWithClickedButtonIndex(int index, bool animated = true);

    // Every panel shown now, oldest first; the newest lies on top.
    static std::vector<std::shared_ptr<PopupPanel>> visiblePanels();
    // Takes every panel away without telling anyone (test isolation).
    static void reset();

    void layoutSubviews() override;

protected:
    explicit PopupPanel(std::string title);

    // REQUIRES: held by a std::shared_ptr. Covers `host` (or nothing).
    void present(View* host);
    View& box() { return *m_box; }
    Label& titleLabel() { return *m_titleLabel; }

    virtual void panelWillPresent() { }
    virtual void panelDidPresent() { }
    virtual void panelClicked(int index) = 0;
    virtual void panelWillDismiss(int index) { }
    virtual void panelDidDismiss(int index) { }
    // Places the box and its content for a host of `size`.
    virtual void layoutBox(Size size) = 0;
    // The look of the button at `index`.
    virtual void styleButton(Button& button, int index) const = 0;

private:
    void dismiss(int index, bool report);

    std::string m_title;
    std::vector<std::string> m_buttonTitles;
    int m_cancelIndex { -1 };
    bool m_visible { false };
    std::shared_ptr<View> m_box;
    std::shared_ptr<Label> m_titleLabel;
    std::vector<std::shared_ptr<Button>> m_buttons;
};

} // namespace ui
