#pragma once
// The contacts area's dial tab: one keypad for good, directly above the tab
// bar, that calls the typed number or adds it to the phone's address book.
// The number typed stays when the user switches tabs. Main thread only.

#include "app/callhistory/Custom_keyBorad.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UnknownPersonViewController.h"

#include <memory>
#include <string>

class CallToViewController : public RootViewController,
                             public Custom_keyBoradDelegate,
                             public ui::UnknownPersonViewControllerDelegate {
public:
    static constexpr const char* kClassName = "CallToViewController";
    static constexpr const char* kTitleKey = "CVDial";

    CallToViewController() = default;
    ~CallToViewController() override;

    void loadView() override;
    // The base screen's work is left out on purpose: the pad never moves
    // with the background and the tab only shows the area's bar.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool) override { }
    void leftBtnClick(ui::Button* sender) override;

    // Makes the pad once and puts it in place without animation.
    void keyBoradShow();

    void addToAddressBook(const std::string& number) override;
    void backToCallHisstory();
    void unknownPersonViewControllerDidResolveToPerson(ui::UnknownPersonViewController& controller,
        platform::AddressBookRecord person) override;

    const std::shared_ptr<Custom_keyBorad>& customKeyBorad() const { return m_customKeyBorad; }
    const std::shared_ptr<ui::NavigationController>& myNav() const { return m_myNav; }

private:
    std::shared_ptr<Custom_keyBorad> m_customKeyBorad;
    std::shared_ptr<ui::NavigationController> m_myNav;
};

void registerCallTabScreens();
