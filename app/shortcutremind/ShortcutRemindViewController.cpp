/*
 * Fills a view with image buttons read from a bundled XML list and turns a tap into a pushed
 * screen. viewDidLoad keeps the parsed elements in BtnItemArray and tags each button with its
 * element's index; btnPressed goes from the tag back to the element and has ElementScreens build a
 * screen from its ClassName. Tags are meaningful only until viewDidUnload empties the array.
 */
#include "app/shortcutremind/ShortcutRemindViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/Utility.h"
#include "app/shortcutremind/SegmentContentView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<ShortcutRemindViewController> ShortcutRemindViewController::initWithSuperController(
    ui::ViewController* superController)
{
    auto grid = std::make_shared<ShortcutRemindViewController>();
    grid->superController = superController;
    return grid;
}

ui::Rect ShortcutRemindViewController::buttonFrame(int index, double width)
{
    const double side = buttonSide(width);
    // Column is index % 3 and row is index / 3. At width 320 a side is (320 - 60) / 3, about 86.7,
    // so index 4 lands in column 1, row 1 with x and y both about 116.7.
    return { kMargin + (index % 3) * (side + kMargin), kMargin + (index / 3) * (side + kMargin), side, side };
}

void ShortcutRemindViewController::loadView()
{
    setView(makeSegmentContentView());
}

void ShortcutRemindViewController::viewDidLoad()
{
    doc = platform::XmlDocument::parseFile(Utility::pathForResource(kTemplateFile));
    // With no document the array is empty, the loop adds nothing and the grid stays blank.
    BtnItemArray = doc ? doc->elementsForXPath(kItemsPath) : std::vector<platform::XmlElement> {};
    const double width = view()->bounds().width();
    for (std::size_t i = 0; i < BtnItemArray.size(); ++i) {
        const platform::XmlElement& item = BtnItemArray[i];
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, buttonFrame(int(i), width));
        button->setTag(int(i));
        button->setBackgroundImage(SkinManager::getImageWithName(item.stringValue("Icon")), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName(item.stringValue("HightLightIcon")),
                                   ui::Highlighted);
        // The button may outlive the grid inside the root's view.
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        button->addTarget(this, ui::TouchUpInside, [weak](ui::Control& sender, ui::ControlEvent) {
            if (auto self = std::static_pointer_cast<ShortcutRemindViewController>(weak.lock()))
                self->btnPressed(dynamic_cast<ui::Button*>(&sender));
        });
        view()->addSubview(button);
    }
}

void ShortcutRemindViewController::viewDidUnload()
{
    // The next load reads the file again.
    BtnItemArray.clear();
    doc.reset();
}

void ShortcutRemindViewController::btnPressed(ui::Button* sender)
{
    // Stops a null sender, and also a late tap from a button that outlived viewDidUnload, since
    // the array is empty by then.
    if (!sender || sender->tag() < 0 || std::size_t(sender->tag()) >= BtnItemArray.size())
        return;
    const platform::XmlElement& item = BtnItemArray[std::size_t(sender->tag())];
    const auto className = item.attribute("ClassName");
    if (!className || className->empty())
        return;
    auto editor = ElementScreens::create(*className, item);
    ui::NavigationController* navigation = superController ? superController->navigationController() : nullptr;
    if (editor && navigation)
        navigation->pushViewController(editor, true);
}
