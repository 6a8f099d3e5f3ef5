#pragma once
// The contacts helper's install prompt: a picture of what it does and an
// install button. It covers the backup screen while the helper is not
// installed; its back button leaves the backup screen. Main thread only.

#include "app/shell/RootViewController.h"

#include <memory>

namespace ui {
class Button;
class NavigationController;
}

class ContactshelperViewController;

class ContactshelperViewControllerDelegate {
public:
    virtual ~ContactshelperViewControllerDelegate() = default;
    virtual void installButtonOnTouch(ContactshelperViewController& helper) = 0;
    // The navigation controller the prompt's back button pops.
    virtual ui::NavigationController* helperNavigationController() = 0;
};

class ContactshelperViewController : public RootViewController {
public:
    static constexpr const char* kTitle = "通讯录助手";

    void viewDidLoad() override;
    void leftBtnClick(ui::Button* sender) override;

    std::shared_ptr<ui::Button> installButton;
    ContactshelperViewControllerDelegate* delegate { nullptr }; // the backup screen; not owned
};
