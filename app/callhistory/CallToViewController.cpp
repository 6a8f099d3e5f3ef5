/*
 * Hosts the keypad as a whole tab: loading the view embeds the pad and brings it up, and nothing
 * here takes it down again. A number handed over by the pad opens the add-number card, which
 * closes through its back button or once the card reports its result.
 */
#include "app/callhistory/CallToViewController.h"

#include "app/callhistory/CallHistoryViewController.h"
#include "app/callhistory/CallTabsSupport.h"
#include "app/contacts/ContactsStores.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/ScreenRegistry.h"

// The pad is shared and may outlive this screen, so its plain pointers back are cleared.
CallToViewController::~CallToViewController()
{
    if (m_customKeyBorad) {
        m_customKeyBorad->setDelegate(nullptr);
        m_customKeyBorad->setParentVc(nullptr);
    }
}

void CallToViewController::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString(kTitleKey));
    keyBoradShow();
}

void CallToViewController::viewWillAppear(bool)
{
    calltabs::showRealTabBar();
}

void CallToViewController::leftBtnClick(ui::Button*)
{
    calltabs::goBack();
}

// The pad is built and embedded once, with its settings made before embedding; later calls only
// make it appear again.
void CallToViewController::keyBoradShow()
{
    if (!m_customKeyBorad) {
        m_customKeyBorad = Custom_keyBorad::init();
        m_customKeyBorad->setDelegate(this);
        m_customKeyBorad->setHiddenButton(true);
        m_customKeyBorad->setParentVc(this);
        addEmbeddedViewController(m_customKeyBorad);
    }
    m_customKeyBorad->keyBoradappear(false);
}

// The weak pointer keeps the card's button from owning this screen, which itself owns the card
// through m_myNav.
void CallToViewController::addToAddressBook(const std::string& number)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_myNav = calltabs::presentAddNumberCard(*this, this, number, [weak] {
        if (auto self = std::dynamic_pointer_cast<CallToViewController>(weak.lock()))
            self->backToCallHisstory();
    });
}

void CallToViewController::backToCallHisstory()
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
}

void CallToViewController::unknownPersonViewControllerDidResolveToPerson(ui::UnknownPersonViewController&,
    platform::AddressBookRecord person)
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
    m_myNav.reset();
    // The call records name callers from the phone's copy of the book.
    if (person)
        LocationGetContactsStruct::shareLocationGetContactsStruct()->reloadLocationGetContactsStruct();
}

// Must run before either tab is created by name through the registry.
void registerCallTabScreens()
{
    ui::ScreenRegistry::registerClass<CallHistoryViewController>(CallHistoryViewController::kClassName);
    ui::ScreenRegistry::registerClass<CallToViewController>(CallToViewController::kClassName);
}
