/*
 * Supplies the shared parts of putting a person into the address book: a choice sheet over the
 * application's window, and a person card inside its own navigation controller. The caller keeps
 * both and names their delegate; release() cuts those links so that neither calls a delegate that
 * is gone.
 */
#include "app/contacts/AddPersonCard.h"

#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"

#include <vector>

bool AddPersonCard::showChoiceSheet(std::shared_ptr<ui::ActionSheet>& sheet, ui::ActionSheetDelegate* delegate)
{
    auto* application = ui::Application::shared().delegate();
    ui::Window* window = application ? application->window().get() : nullptr;
    // Returns before sheet is touched, so an earlier sheet stays as it was.
    if (!window)
        return false;
    // Unhooks the sheet about to be replaced, so its buttons no longer reach this delegate.
    if (sheet && sheet->delegate() == delegate)
        sheet->setDelegate(nullptr);
    sheet = std::make_shared<ui::ActionSheet>(std::string(), delegate,
        platform::Bundle::localizedString("CVCancel"), std::string(),
        std::vector<std::string> { kNamesAndPhonesTitle, kAllInformationTitle });
    sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
    sheet->showInView(*window);
    return true;
}

std::shared_ptr<ui::NavigationController> AddPersonCard::navigation(platform::AddressBookPerson person,
    ui::UnknownPersonViewControllerDelegate* delegate, std::string message, std::string backTitle,
    std::function<void()> back)
{
    auto card = ui::UnknownPersonViewController::init();
    card->setDisplayedPerson(std::move(person));
    card->setUnknownPersonViewDelegate(delegate);
    card->setAllowsActions(false);
    card->setAllowsAddingToAddressBook(true);
    card->setMessage(std::move(message));
    // The button's handler owns back, so whatever back refers to must live as long as the button
    // can be pressed. An empty back makes the press do nothing.
    card->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(std::move(backTitle),
        ui::BarButtonItemStyle::Plain, [back = std::move(back)](ui::BarButtonItem&) {
            if (back)
                back();
        }));
    auto navigation = ui::NavigationController::initWithRootViewController(card);
    navigation->navigationBar().setBarStyle(ui::BarStyle::Black);
    return navigation;
}

void AddPersonCard::release(ui::ActionSheet* sheet, ui::ActionSheetDelegate* delegate, ui::NavigationController* navigation)
{
    // Either pointer may be null. The sheet loses its delegate only if it is still this one; a
    // person card on top loses whichever it has.
    if (sheet && sheet->delegate() == delegate)
        sheet->setDelegate(nullptr);
    if (navigation)
        if (auto* card = dynamic_cast<ui::UnknownPersonViewController*>(navigation->topViewController()))
            card->setUnknownPersonViewDelegate(nullptr);
}
