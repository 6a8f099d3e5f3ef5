/*
 * Routes the tabs' requests to the contacts area and builds the card for adding a number. Each
 * request looks at one shared set of replaceable functions first and goes to the shared root
 * controller when its entry is unset.
 */
#include "app/callhistory/CallTabsSupport.h"

#include "app/contacts/ContactRootViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

namespace calltabs {

namespace {

// Created on first use and returned by reference, so setContactArea replaces the set that later
// calls read.
ContactArea& area()
{
    static ContactArea shared;
    return shared;
}

} // namespace

void setContactArea(ContactArea contactArea)
{
    area() = std::move(contactArea);
}

void showRealTabBar()
{
    if (area().showRealTabBar)
        area().showRealTabBar();
    else
        ContactRootViewController::shareController()->showRealTabBar();
}

void goBack()
{
    if (area().goBack)
        area().goBack();
    else
        ContactRootViewController::shareController()->goBack();
}

platform::AddressBookPerson personWithPhone(const std::string& number)
{
    platform::AddressBookPerson person;
    person.phones.push_back({ kPersonalPhoneLabel, number });
    return person;
}

std::shared_ptr<ui::NavigationController> presentAddNumberCard(ui::ViewController& host,
    ui::UnknownPersonViewControllerDelegate* delegate, const std::string& number, std::function<void()> back)
{
    auto card = ui::UnknownPersonViewController::init();
    card->setUnknownPersonViewDelegate(delegate);
    card->setAllowsActions(false);
    card->setAllowsAddingToAddressBook(true);
    card->setMessage(kAddContactMessage);
    card->setDisplayedPerson(personWithPhone(number));
    // The button owns the closure for as long as the card lives, so back should not hold the
    // card's owner strongly. An empty back makes the button do nothing.
    card->navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(kBackTitle,
        ui::BarButtonItemStyle::Plain, [back = std::move(back)](ui::BarButtonItem&) {
            if (back)
                back();
        }));
    auto navigation = ui::NavigationController::initWithRootViewController(card);
    host.presentViewController(navigation, true);
    return navigation;
}

} // namespace calltabs
