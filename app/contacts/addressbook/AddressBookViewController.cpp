/*
 * Runs a screen that switches between four sources of people under a shared search bar. Source
 * buttons lead to setM_selectedMenuItemIndex, which tears down the short-lived views, has the
 * matching load method build or reuse its container, and lets showOnly hide the others. The
 * phone-contacts and department sources share one browser member, so at most one of them exists at
 * a time. Store notifications refresh that browser while it is there. Views, delegates and
 * observers are released together on unload and on destruction, because they point back to this
 * object.
 */
#include "app/contacts/addressbook/AddressBookViewController.h"

#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/browser/ContactSourceBar.h"
#include "foundation/ravo_log.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Toast.h"

#include <algorithm>

namespace address_book {

const ui::Color kSourceBarGrey = ui::Color::fromRGB255(230, 230, 230);
constexpr double kNoCallLogOffset = 80;
constexpr double kNoCallLogDuration = 1.5;

// Chooses between two ways of showing the directory: the enterprise source gets a search tip
// instead of a tree, and the department source another kind of browser. The setting is read at
// each call, but an enterprise view already built keeps the form it was built with until
// dropViews.
bool domainEnter()
{
    return platform::UserDefaults::standard().boolForKey(AddressBookViewController::kDomainEnterKey);
}

} // namespace address_book

using namespace address_book;

void AddressBookViewController::registerScreen()
{
    ui::ScreenRegistry::registerFactory(kClassName, [] { return std::make_shared<AddressBookViewController>(); });
}

AddressBookViewController::AddressBookViewController() = default;

// The observers capture this object and the views hold it as their delegate. Both ties are cut
// here, since a view still owned elsewhere could otherwise call into a destroyed screen.
AddressBookViewController::~AddressBookViewController()
{
    stopObserving();
    dropViews();
}

// Starts kBarHeight + 75 points down (40 for search, 35 for the source bar) and ends above the
// 49-point tab bar. The status bar shortens the height but does not move the top: on a 480-point
// screen with a 20-point status bar the height is 336 minus kBarHeight.
ui::Rect AddressBookViewController::contentFrame()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double top = kBarHeight + kSearchHeight + kSourceBarHeight;
    return { 0, top, screen.width(), screen.height() - ui::Application::shared().statusBarFrame().height() - top - kTabBarHeight };
}

void AddressBookViewController::loadView()
{
    RootViewController::loadView();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(title());
}

void AddressBookViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    // No source has index -1, so the first selection made in loadMainMenuView counts as a change
    // and does its full work.
    m_selectedIndex = -1;
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control& control, ui::ControlEvent) {
                                        leftBtnClick(dynamic_cast<ui::Button*>(&control));
                                    });
    loadMainMenuView();
    observe();
}

void AddressBookViewController::observe()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // The tokens are kept because stopObserving needs them to unregister. The callbacks capture
    // this object and must not outlive it.
    m_observations.push_back(center.addObserver(this, LocationGetContactsStruct::kChangedNotification,
                                                [this](const platform::Notification&) { reloadLocationTBData(); }));
    m_observations.push_back(center.addObserver(this, LocationGetContactsStruct::kWillChangeNotification,
                                                [this](const platform::Notification&) { willReloadLocationTBData(); }));
}

void AddressBookViewController::stopObserving()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (platform::ObserverToken token : m_observations)
        center.removeObserver(token);
    // Emptying the list lets this run a second time, as it does when viewDidUnload is followed by
    // the destructor, without removing a token twice.
    m_observations.clear();
}

// Asks for the enterprise tree's data again on each appearance; in domain mode there is no tree
// and this is skipped. The tab bar is brought back because gotoPersonContactDetail hides it before
// pushing the card.
void AddressBookViewController::viewWillAppear(bool)
{
    if (m_showTableView) {
        m_showTableView->getTheEnterPriseGetContactsStruct();
        m_showTableView->requestData();
    }
    const auto root = ContactRootViewController::shareController();
    if (!root->isHiddenTabBar())
        root->showRealTabBar();
}

// Returns the screen to its state before loading, so that a later viewDidLoad can build the views
// and register the observers afresh.
void AddressBookViewController::viewDidUnload()
{
    stopObserving();
    dropViews();
    m_selectedIndex = -1;
}

void AddressBookViewController::dropViews()
{
    // Delegates are cleared before the pointers are released. A parent view may still own these
    // objects, so resetting our pointer does not by itself end them or their callbacks.
    for (const auto* browser : { &m_showTableView, &m_showLocationTableView })
        if (*browser)
            (*browser)->delegate = nullptr;
    if (m_oftenUseView)
        m_oftenUseView->delegate = nullptr;
    if (m_searchBar)
        m_searchBar->m_searchBarCommonViewDelegate = nullptr;
    m_menuLeftBtn.reset();
    m_menuMiddleBtn.reset();
    m_menuMiddle2Btn.reset();
    m_menuRightBtn.reset();
    m_menuLabel.reset();
    m_sourceBar.reset();
    m_searchBar.reset();
    m_enterPriseView.reset();
    m_showTableView.reset();
    m_locationView.reset();
    m_myDepartmentView.reset();
    m_showLocationTableView.reset();
    m_oftenUseView.reset();
}

void AddressBookViewController::leftBtnClick(ui::Button*)
{
    // Stops the tree's request before leaving the screen. The tree does not exist in domain mode
    // or before loading, hence the check.
    if (m_showTableView)
        m_showTableView->stopRequest();
    ContactRootViewController::shareController()->goBack();
}

// The order must match the Source enum, because setM_selectedMenuItemIndex uses the source index
// as a position here. Entries are null until the menu is built.
std::vector<ui::Button*> AddressBookViewController::menuButtons() const
{
    return { m_menuLeftBtn.get(), m_menuMiddleBtn.get(), m_menuMiddle2Btn.get(), m_menuRightBtn.get() };
}

void AddressBookViewController::loadMainMenuView()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();

    // The search bar is given the address of m_searchHost, a member of this object, which is why
    // dropViews clears that delegate. Type 1 is the one the enterprise source sets as well.
    m_searchBar = SearchBarCommonView::initWithFrameSearchTypeDelegate(ui::Rect(0, kBarHeight, width, kSearchHeight),
                                                                       1, &m_searchHost);
    view()->addSubview(m_searchBar);

    m_sourceBar = contact_source_bar::makeBar(ui::Rect(0, kBarHeight + kSearchHeight, width, kSourceBarHeight),
                                              kSourceBarGrey);
    view()->addSubview(m_sourceBar);

    // Points at the button members in the order of kTitleKeys and the Source enum. Adding or
    // moving a source means changing all three and menuButtons together.
    std::shared_ptr<ui::Button>* items[] = { &m_menuLeftBtn, &m_menuMiddleBtn, &m_menuMiddle2Btn, &m_menuRightBtn };
    for (std::size_t k = 0; k < kTitleKeys.size(); ++k) {
        const std::string title = platform::Bundle::localizedString(kTitleKeys[k]);
        auto button = contact_source_bar::addItem(*m_sourceBar, title, static_cast<int>(k),
                                                  static_cast<int>(kTitleKeys.size()));
        button->setTitle(title, ui::Highlighted);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            menuItemBtnClick(dynamic_cast<ui::Button*>(&control));
        });
        *items[k] = button;
    }

    // The enterprise view is built here, so the selection on the next line finds it in place and
    // merely shows it.
    loadEnterPriseView();
    setM_selectedMenuItemIndex(Enterprise);

    // The marker is created after the first selection. It starts at the left button, which is the
    // enterprise source, so that selection has nothing to slide.
    m_menuLabel = contact_source_bar::addMarker(*m_sourceBar, *m_menuLeftBtn);

    view()->bringSubviewToFront(m_searchBar.get());
}

// Anything that is not one of the other three buttons selects the enterprise source, including a
// null sender from a failed cast. The null test on sender also keeps it from matching a button
// that has not been created.
void AddressBookViewController::menuItemBtnClick(ui::Button* sender)
{
    if (sender && sender == m_menuRightBtn.get())
        setM_selectedMenuItemIndex(OftenUse);
    else if (sender && sender == m_menuMiddle2Btn.get())
        setM_selectedMenuItemIndex(MyDepartment);
    else if (sender && sender == m_menuMiddleBtn.get())
        setM_selectedMenuItemIndex(Location);
    else
        setM_selectedMenuItemIndex(Enterprise);
}

void AddressBookViewController::setM_selectedMenuItemIndex(int index)
{
    // Selecting the current source again leaves its views, colours and marker untouched; only the
    // search bar is raised at the end.
    if (index != m_selectedIndex) {
        // The browser shared by the phone-contacts and department sources must go before either is
        // loaded, as the new one is stored in the same member. Its delegate is cleared first in
        // case something else still holds it.
        if (m_showLocationTableView) {
            m_showLocationTableView->delegate = nullptr;
            m_showLocationTableView->removeFromSuperview();
            m_showLocationTableView.reset();
        }
        m_selectedIndex = index;
        // Resetting these containers is what makes their load methods build again, since those
        // build only when the pointer is null. The enterprise and favourites views are not in the
        // list and are merely hidden later by showOnly.
        for (auto* container : { &m_locationView, &m_myDepartmentView }) {
            if (*container) {
                (*container)->removeFromSuperview();
                container->reset();
            }
        }
        const std::vector<ui::Button*> buttons = menuButtons();
        for (std::size_t k = 0; k < buttons.size(); ++k)
            if (buttons[k])
                buttons[k]->setTitleColor(static_cast<int>(k) == index ? ui::Color::black() : ui::Color::gray(),
                                          ui::Normal);
        switch (index) {
        case Enterprise:
            loadEnterPriseView();
            m_searchBar->setM_searchBarCommonViewTypes(1);
            break;
        case Location:
            loadLocationView();
            m_searchBar->setM_searchBarCommonViewTypes(2);
            break;
        // This source and the favourites do not set a search type, so the bar keeps the last one:
        // coming from the phone contacts it stays at 2.
        case MyDepartment:
            loadMyDepartmentView();
            break;
        case OftenUse:
            loadOftenUseView();
            break;
        default:
            break;
        }
        // An index outside the four buttons gives null and the marker stays where it was. Such an
        // index also loads no view and turns all titles grey.
        ui::Button* selected = index >= 0 && index < static_cast<int>(buttons.size()) ? buttons[index] : nullptr;
        if (m_menuLabel && selected)
            contact_source_bar::slideMarker(m_menuLabel, *selected);
    }
    // A container just built was added on top of the other subviews, so the search bar has to be
    // raised above it again.
    if (m_searchBar)
        view()->bringSubviewToFront(m_searchBar.get());
}

std::shared_ptr<ui::View> AddressBookViewController::makeContainer()
{
    auto container = std::make_shared<ui::View>(contentFrame());
    container->setBackgroundColor(ui::Color::clear());
    view()->addSubview(container);
    return container;
}

// Hides each existing source view except the given one. The favourites view is handled apart
// because its pointer has a different type and cannot join the list.
void AddressBookViewController::showOnly(const std::shared_ptr<ui::View>& shown)
{
    for (const auto* view : { &m_enterPriseView, &m_locationView, &m_myDepartmentView })
        if (*view)
            (*view)->setHidden(*view != shown);
    if (m_oftenUseView)
        m_oftenUseView->setHidden(m_oftenUseView != shown);
}

void AddressBookViewController::loadEnterPriseView()
{
    // Built once and then reused, so the tree keeps its state while other sources are shown. In
    // domain mode m_showTableView stays null, which is why other methods test it before use.
    if (!m_enterPriseView) {
        m_enterPriseView = makeContainer();
        const ui::Rect bounds = m_enterPriseView->bounds();
        if (domainEnter()) {
            // No tree to browse: colleagues are found through the search.
            contact_source_bar::addSearchTip(*m_enterPriseView);
        } else {
            m_showTableView = ContactsShowTableView::initWithFrameForRoot(bounds);
            m_showTableView->setBackgroundColor(ui::Color::clear());
            m_showTableView->delegate = this;
            m_enterPriseView->addSubview(m_showTableView);
        }
    }
    showOnly(m_enterPriseView);
}

void AddressBookViewController::loadLocationView()
{
    if (!m_locationView) {
        m_locationView = makeContainer();
        // Stored in the member shared with the department source. Its type tells the two apart
        // when the store reports a reload.
        m_showLocationTableView = ContactsShowTableView::initWithLocationContactsView(m_locationView->bounds());
        m_showLocationTableView->setBackgroundColor(ui::Color::clear());
        if (m_showLocationTableView->m_contactsTableView)
            m_showLocationTableView->m_contactsTableView->setBackgroundColor(ui::Color::clear());
        m_showLocationTableView->delegate = this;
        m_locationView->addSubview(m_showLocationTableView);
        m_showLocationTableView->setLocalContactsDatas();
        // Searches match the newest copy of the phone's contacts.
        if (m_searchBar && m_searchBar->m_searchResultTableView)
            m_searchBar->m_searchResultTableView->m_locationContactsDataArray =
                LocationGetContactsStruct::shareLocationGetContactsStruct()->locationContactsDataArray();
        if (m_searchBar)
            view()->bringSubviewToFront(m_searchBar.get());
    }
    showOnly(m_locationView);
}

void AddressBookViewController::loadMyDepartmentView()
{
    if (!m_myDepartmentView) {
        m_myDepartmentView = makeContainer();
        const ui::Rect bounds = m_myDepartmentView->bounds();
        // This browser takes the same member as the phone contacts, and domain mode decides which
        // kind is made. The choice is taken again at each new selection, as the container is
        // discarded on leaving.
        m_showLocationTableView = domainEnter() ? ContactsShowTableView::initWithContactsMyDepartmentView(bounds)
                                                : ContactsShowTableView::initWithFrameForMyDepartment(bounds);
        m_showLocationTableView->delegate = this;
        m_myDepartmentView->addSubview(m_showLocationTableView);
    }
    showOnly(m_myDepartmentView);
}

void AddressBookViewController::loadOftenUseView()
{
    // The notice comes at each switch to this source while the call log cannot be read, not just
    // the first time. The view is still created and shown.
    if (!TalkRecordHandle::shareTalkRecordHandle()->bCanReadTalkRecord())
        ui::Toast::show(platform::Bundle::localizedString(kNoCallLogKey), ui::ToastPosition::Bottom, kNoCallLogOffset,
                        kNoCallLogDuration);
    if (!m_oftenUseView) {
        m_oftenUseView = FavoriteContactsView::initWithFrame(contentFrame());
        m_oftenUseView->delegate = this;
        view()->addSubview(m_oftenUseView);
    }
    showOnly(m_oftenUseView);
}

void AddressBookViewController::gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node)
{
    auto detail = ContactPersonDetailViewController::init();
    detail->setD_contactEntityData(node);
    detail->delegate = this;
    // Depends on the selected source, not on where the person came from: a search result opened
    // while the phone contacts are selected hides the button too.
    detail->m_isHideAddToAddressBookBtn = m_selectedIndex == Location;
    ContactRootViewController::shareController()->hideRealTabBar();
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(detail, true);
}

void AddressBookViewController::goBackToAddressBook(const std::shared_ptr<ContactEntityData>& node)
{
    if (!m_showTableView || !node)
        return;
    // Compares pointers, not people: another entity object for the same person stays in the list.
    std::erase(m_showTableView->m_dataList, node);
}

void AddressBookViewController::willReloadLocationTBData()
{
    if (m_showLocationTableView)
        m_showLocationTableView->addWaitingView();
}

// Takes the store's new lists into the browser first and redraws afterwards, so the table is not
// reloaded from old rows. The type test matters because the same member may hold the department
// browser, which must not be filled with phone contacts.
void AddressBookViewController::reloadLocationTBData()
{
    RAVO_LOG_DETRC("ENTER");
    // The phone-contacts browser shows copies of the store's lists, which the
    // store has just refilled: it takes them again, shown or not, so that
    // it never lists or opens a contact as it was before the reload.
    if (m_showLocationTableView
        && m_showLocationTableView->m_contactShowTableViewTypes == ContactsShowTableView::PhoneContacts)
        m_showLocationTableView->setLocalContactsDatas();
    // The redraw is limited to a loaded, unhidden screen. A department browser passes this test as
    // well, so its table is redrawn from the rows it already has.
    if (m_showLocationTableView && isViewLoaded() && !view()->isHidden()) {
        if (m_showLocationTableView->m_contactsTableView)
            m_showLocationTableView->m_contactsTableView->reloadData();
        m_showLocationTableView->removeWaitingView();
    }
    RAVO_LOG_DETRC("LEAVE");
}
