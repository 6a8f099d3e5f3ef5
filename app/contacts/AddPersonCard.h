#pragma once
// Adding a colleague or a caller to the phone's address book, as the person
// card and the call card do it: a sheet asks for names and phones only or
// all information, then the unknown-person card shows the record in a
// navigation controller of its own with a black bar. The screen keeps the
// sheet and the navigation controller. Main thread only.

#include "platform/device/AddressBook.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/UnknownPersonViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class NavigationController;
}

class AddPersonCard {
public:
    static constexpr const char* kNamesAndPhonesTitle = "仅添加电话和姓名";
    static constexpr const char* kAllInformationTitle = "添加全部信息";

    // Shows the choice sheet (0 names and phones, 1 all information, then
    // cancel) in the application's window and keeps it in `sheet`, after
    // the sheet kept there before stops answering `delegate`. False, and
    // nothing changed, without the window.
    static bool showChoiceSheet(std::shared_ptr<ui::ActionSheet>& sheet, ui::ActionSheetDelegate* delegate);

    // The card of `person` with `message`, adding only; its left bar button
    // titled `backTitle` runs `back`.
    static std::shared_ptr<ui::NavigationController> navigation(platform::AddressBookPerson person,
        ui::UnknownPersonViewControllerDelegate* delegate, std::string message, std::string backTitle,
        std::function<void()> back);

    // For a screen going away: neither its sheet nor the card still shown
    // may call it back.
    static void release(ui::ActionSheet* sheet, ui::ActionSheetDelegate* delegate, ui::NavigationController* navigation);
};
