#pragma once
// The quick-reminder tab's left segment: one button per reminder template of
// the bundle's "ShortcutRemind.xml", three to a row; a tap opens the
// template's editor, made with the template's element, on the root's
// navigation controller. Main thread only.

#include "platform/storage/XmlDocument.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
}

class ShortcutRemindViewController : public ui::ViewController {
public:
    static constexpr const char* kTemplateFile = "ShortcutRemind.xml";
    static constexpr const char* kItemsPath = "//root/Item";
    static constexpr double kMargin = 15;

    // `superController` is not owned; it outlives the grid.
    static std::shared_ptr<ShortcutRemindViewController> initWithSuperController(ui::ViewController* superController);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    void btnPressed(ui::Button* sender);

    // The side of a button and its frame, for a view `width` points wide.
    static double buttonSide(double width) { return (width - 4 * kMargin) / 3; }
    static ui::Rect buttonFrame(int index, double width);

    ui::ViewController* superController { nullptr };
    std::shared_ptr<platform::XmlDocument> doc;
    std::vector<platform::XmlElement> BtnItemArray;
};
