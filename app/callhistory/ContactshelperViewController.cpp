/*
 * Lays out the install prompt when its view loads, a picture above a button, and sends touches on
 * to the delegate: the install button passes the controller itself, the back button asks for a
 * navigation controller and pops it. With no delegate set, either touch does nothing.
 */
#include "app/callhistory/ContactshelperViewController.h"

#include "app/shell/SkinManager.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void ContactshelperViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(kTitle);

    // Both widths follow the screen: at 320 points the picture spans 10 to 310 and the button 12
    // to 307.
    const double width = ui::Screen::main().bounds().size.width;
    auto picture = std::make_shared<ui::ImageView>(ui::Rect { 10, 177, width - 20, 70 });
    picture->setImage(SkinManager::getImageWithName("text.png"));
    view()->addSubview(picture);

    installButton = std::make_shared<ui::Button>(ui::Rect { 12, 280, width - 25, 45 });
    installButton->setTitle(platform::Bundle::localizedString("安装"));
    installButton->setBackgroundImage(SkinManager::getImageWithName("big_button.png"));
    installButton->setBackgroundImage(SkinManager::getImageWithName("big_button_down.png"), ui::Highlighted);
    installButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
        // Read at touch time, so the delegate may be set after the view loads.
        if (delegate)
            delegate->installButtonOnTouch(*this);
    });
    view()->addSubview(installButton);
}

void ContactshelperViewController::leftBtnClick(ui::Button*)
{
    // The prompt stands for the backup screen, so going back leaves both.
    if (delegate)
        if (ui::NavigationController* navigation = delegate->helperNavigationController())
            navigation->popViewControllerAnimated(true);
}
