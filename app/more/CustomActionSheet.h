#pragma once
// A bottom sheet that hosts the owner's own picker: a bar of Cancel, title
// and OK across the top and a content view below it. Blank buttons give the
// sheet its height, as the platform lays out a sheet of that many buttons;
// the content view keeps the height asked for and may run past the screen. OK posts "Notify_ActionSheetDone" after the sheet has
// gone; Cancel only dismisses. Main thread only.

#include "platform/ui/ActionSheet.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class Label;
class Toolbar;
}

class CustomActionSheet : public ui::ActionSheet {
public:
    static constexpr const char* kDoneNotification = "Notify_ActionSheetDone";
    static constexpr double kBarHeight = 44;
    static constexpr double kWidth = 320;

    CustomActionSheet(double height, const std::string& title);
    static std::shared_ptr<CustomActionSheet> initWithHeightWithSheetTitle(double height, const std::string& title);

    // OK: dismisses the sheet, then tells its owner.
    void done();
    void docancel();

    double height() const { return m_height; }
    // Where the sheet lies in the window while shown.
    ui::Rect sheetFrame() { return box().frame(); }
    ui::Button& cancelButton() { return *m_cancelButton; }
    ui::Button& okButton() { return *m_okButton; }

    std::shared_ptr<ui::Toolbar> toolBar;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::View> view;

protected:
    void layoutBox(ui::Size size) override;

private:
    double m_height;
    std::shared_ptr<ui::Button> m_cancelButton;
    std::shared_ptr<ui::Button> m_okButton;
};
