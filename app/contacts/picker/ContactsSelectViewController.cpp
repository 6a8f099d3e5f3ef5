/*
 * Drives a two-page contact picker in which the lists all edit one shared selection. viewDidLoad
 * builds the bottom bar and the search bar and then selects the contacts page; from there taps
 * reach two index setters, which build, show or drop the page views. Every list is given the same
 * selection pointer, so nothing is copied between pages, and NavBtnDone posts that very pointer.
 * Lists also get the screen as a plain delegate pointer, which teardown clears before letting them
 * go. The page index must be NoPage before a build, because its setter ignores an index that is
 * already current.
 */
#include "app/contacts/picker/ContactsSelectViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/browser/ContactSourceBar.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/UserInfo.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"

#include <algorithm>
#include <climits>

namespace {

constexpr double kCancelFontSize = 15;
constexpr double kCancelX = 10;

double statusBarHeight()
{
    return ui::Application::shared().statusBarFrame().height();
}

ui::Rect screenBounds()
{
    return ui::Screen::main().bounds();
}

// The picture for the normal state, and for the highlighted one too when asked.
void setButtonImage(ui::Button& button, const char* name, bool highlightedToo = false)
{
    auto image = SkinManager::getImageWithName(name);
    button.setImage(image, ui::Normal);
    if (highlightedToo)
        button.setImage(image, ui::Highlighted);
}

} // namespace

// A null selection is replaced by an empty list, so the const member is never null and can be
// handed to lists and notifications without a check.
ContactsSelectViewController::ContactsSelectViewController(std::shared_ptr<ContactEntityList> selection)
    : m_selectContactOrTeamArray(selection ? std::move(selection) : std::make_shared<ContactEntityList>())
{
}

ContactsSelectViewController::~ContactsSelectViewController()
{
    releaseViews();
}

std::shared_ptr<ContactsSelectViewController> ContactsSelectViewController::initWithContacts(
    const std::shared_ptr<const ContactEntityList>& contacts)
{
    // A list of its own, so that a cancelled pick leaves the caller's as it was.
    auto copy = std::make_shared<ContactEntityList>(contacts ? *contacts : ContactEntityList {});
    // The constructor is private, where std::make_shared cannot reach it, so the object is created
    // with new and wrapped at once.
    return std::shared_ptr<ContactsSelectViewController>(new ContactsSelectViewController(std::move(copy)));
}

std::shared_ptr<ContactsSelectViewController> ContactsSelectViewController::initWithContacts(
    const ContactEntityList& contacts)
{
    // Wraps the list only to reuse the overload above, which then makes the picker's own copy.
    // Both copies hold pointers to the same entries.
    return initWithContacts(std::make_shared<const ContactEntityList>(contacts));
}

// A repeated call changes nothing, since the class name is looked up first. Screens made through
// this factory start with an empty selection.
void ContactsSelectViewController::registerScreen()
{
    if (!ui::ScreenRegistry::isRegistered(kClassName))
        ui::ScreenRegistry::registerFactory(kClassName, [] { return initWithContacts(nullptr); });
}

std::shared_ptr<ContactEntityList> ContactsSelectViewController::invitedArrayOf(const platform::Notification& notification)
{
    if (notification.name != kGetContactNotification)
        return nullptr;
    // The result is also null when the name matches but no selection object is found under the
    // key. Otherwise it is the posted list itself, not a copy.
    auto selection = userInfoObject<ContactSelectionObject>(notification.userInfo, kInvitedArrayKey);
    return selection ? selection->list : nullptr;
}

bool ContactsSelectViewController::domainEnter()
{
    // Absent reads as NO.
    return platform::UserDefaults::standard().boolForKey(kDomainEnterKey);
}

ContactEntityList ContactsSelectViewController::projectTeamRows(const std::vector<platform::Dictionary>& groups)
{
    ContactEntityList rows;
    for (const auto& group : groups) {
        const std::string id = userInfoText(group, "group_id");
        // A group without an id is left out, so the result can be shorter than the input.
        if (id.empty())
            continue;
        auto row = std::make_shared<ContactEntityData>();
        row->setType(ContactEntityData::Department);
        row->setContact_id(id);
        row->setName(userInfoText(group, "group_name"));
        // A missing count becomes 0, and the clamp keeps the narrowing cast in range: 3000000000
        // is stored as 2147483647.
        const long long count = userInfoInt(group, "group_member_count").value_or(0);
        row->setSub_children_self(static_cast<std::int32_t>(std::clamp<long long>(count, INT_MIN, INT_MAX)));
        rows.push_back(std::move(row));
    }
    return rows;
}

void ContactsSelectViewController::loadView()
{
    RootViewController::loadView();
    setNavigationTitle(kTitle);

    navigationRightButton->setHidden(false);
    for (unsigned state : { unsigned(ui::Normal), unsigned(ui::Selected) })
        navigationRightButton->setTitle(platform::Bundle::localizedString("CVDone"), state);
    navigationRightButton->setTitleColor(ui::Color::white(), ui::Normal);
    navigationRightButton->setTitleColor(ui::Color::white(), ui::Highlighted);
    // The handler holds the screen weakly, so a button kept alive elsewhere neither prolongs the
    // screen's life nor calls into a destroyed one. weak_from_this needs an owning shared_ptr,
    // which initWithContacts provides.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationRightButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control&, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<ContactsSelectViewController>(weak.lock()))
            self->NavBtnDone();
    });

    // The back button becomes a text button the size of the right one; it
    // keeps the base screen's action.
    const ui::Rect right = navigationRightButton->frame();
    navigationLeftButton->setHidden(false);
    // Only x differs from the right button: a right frame of (260, 7, 50, 30) gives (10, 7, 50,
    // 30) here.
    navigationLeftButton->setFrame(ui::Rect(kCancelX, right.y(), right.width(), right.height()));
    navigationLeftButton->setImage(nullptr, ui::Normal);
    navigationLeftButton->setImage(nullptr, ui::Highlighted);
    navigationLeftButton->titleLabel().setFont(ui::Font::system(kCancelFontSize));
    navigationLeftButton->setTitle(platform::Bundle::localizedString("CVCancel"), ui::Normal);
    navigationLeftButton->setTitleColor(ui::Color::white(), ui::Normal);
    // A picture that cannot be found leaves the background of its state untouched.
    for (auto [name, state] : { std::pair { "title_button.png", ui::Normal },
                                std::pair { "title_button_down.png", ui::Highlighted } })
        if (auto image = SkinManager::getImageWithName(name))
            navigationLeftButton->setBackgroundImage(image->stretchable(5, 5), state);
}

void ContactsSelectViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    // loadMainMenuView ends by selecting ContactsPage, and the setter returns early on an
    // unchanged index. If the index were already ContactsPage here, no page would be built.
    m_page = NoPage;
    loadMainMenuView();
}

void ContactsSelectViewController::viewDidUnload()
{
    RootViewController::viewDidUnload();
    // The selection stays; the next load builds every view again.
    releaseViews();
    // m_source is not reset here; loadContactMainMenuView selects the enterprise source again on
    // the next load.
    m_page = NoPage;
}

// Runs from both the destructor and viewDidUnload, so any of these pointers may already be null.
// The view tree shares ownership of the views, and a reset need not destroy them; clearing the
// delegates first keeps a surviving list from calling back into this screen.
void ContactsSelectViewController::releaseViews()
{
    if (m_searchBar) {
        m_searchBar->m_searchBarCommonViewDelegate = nullptr;
        m_searchBar->m_searchResultTableView->delegate = nullptr;
    }
    for (auto* list : { &m_showTableView, &m_showLocationTableView, &m_groupTableView })
        if (*list) {
            (*list)->delegate = nullptr;
            (*list)->stopRequest();
        }
    m_searchBar.reset();
    m_bottomBar.reset();
    m_contactBtn.reset();
    m_groupBtn.reset();
    m_contactView.reset();
    m_sourceBar.reset();
    m_menuLeftBtn.reset();
    m_menuMiddle2Btn.reset();
    m_menuLabel.reset();
    m_enterPriseView.reset();
    m_myDepartmentView.reset();
    m_showTableView.reset();
    m_showLocationTableView.reset();
    m_groupView.reset();
    m_groupTableView.reset();
}

void ContactsSelectViewController::loadMainMenuView()
{
    const ui::Rect screen = screenBounds();
    const double width = screen.width();

    // With a 480 point screen and a 20 point status bar, y is 480 - 20 - 48 = 412. The page views
    // take their heights from the same terms, so they end at 412 too, just above the bar.
    m_bottomBar = std::make_shared<ui::ImageView>(
        ui::Rect(0, screen.height() - statusBarHeight() - kBottomBarHeight, width, kBottomBarHeight));
    m_bottomBar->setImage(SkinManager::getImageWithName(SearchBarCommonView::kBarImage));
    m_bottomBar->setUserInteractionEnabled(true);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // This lambda captures by reference because it is used only within this call. The tap handler
    // inside outlives the call, so it copies the weak pointer instead.
    auto menuButton = [&](double x) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect(x, 0, kMenuButtonWidth, kBottomBarHeight));
        button->addTarget(this, ui::TouchUpInside, [weak](ui::Control& sender, ui::ControlEvent) {
            if (auto self = std::dynamic_pointer_cast<ContactsSelectViewController>(weak.lock()))
                self->menuItemBtnClick(dynamic_cast<const ui::Button*>(&sender));
        });
        m_bottomBar->addSubview(button);
        return button;
    };
    m_contactBtn = menuButton(0);
    m_groupBtn = menuButton(kMenuButtonWidth);
    // The highlighted pictures are set only here; later page changes replace just the normal ones.
    // The contacts button starts with its down picture because that page is selected below.
    setButtonImage(*m_contactBtn, kContactsImageDown, true);
    setButtonImage(*m_groupBtn, kTeamsImage, true);
    view()->addSubview(m_bottomBar);

    m_searchBar = SearchBarCommonView::initWithFrameSearchTypeDelegate(
        ui::Rect(0, kBarHeight, width, kSearchBarHeight), 1, this);
    // This list belongs to the search bar and does not pass through adopt, so it is joined to the
    // shared selection here.
    ContactsShowTableView& results = *m_searchBar->m_searchResultTableView;
    results.isInProjectTeam = true;
    results.isShoutCutProjectTeam = true;
    results.m_selectContactsPhoneNoArray = m_selectContactOrTeamArray;
    view()->addSubview(m_searchBar);

    // This comes last because the setter builds nothing while m_searchBar is null, and it also
    // repaints both bottom buttons.
    setM_selectedMenuItemIndex(ContactsPage);
}

void ContactsSelectViewController::menuItemBtnClick(const ui::Button* sender)
{
    // The null test matters: after releaseViews m_groupBtn is null too, and a null sender would
    // otherwise compare equal to it and choose the teams page.
    setM_selectedMenuItemIndex(sender && sender == m_groupBtn.get() ? TeamsPage : ContactsPage);
}

void ContactsSelectViewController::contactMenuItemBtnClick(const ui::Button* sender)
{
    // As with the bottom buttons, a null or unknown sender falls back to the first choice, here
    // the enterprise source.
    setM_selectedContactMenuItemIndex(sender && sender == m_menuMiddle2Btn.get() ? MyDepartmentSource : EnterpriseSource);
}

// Switches the page. An unchanged index returns at once, so tapping the current page's button
// keeps its views, and any index other than TeamsPage shows the contacts.
void ContactsSelectViewController::setM_selectedMenuItemIndex(int index)
{
    if (index == m_page)
        return;
    if (m_showTableView)
        m_showTableView->stopRequest();
    // The index is stored even when there is no view to switch, but viewDidLoad overwrites it, so
    // a page chosen before loading is not kept.
    m_page = index;
    if (!isViewLoaded() || !m_searchBar)
        return;
    if (index == TeamsPage) {
        setButtonImage(*m_contactBtn, kContactsImage);
        setButtonImage(*m_groupBtn, kTeamsImageDown);
        loadGroupView();
        m_searchBar->setM_searchBarCommonViewTypes(2);
        if (m_contactView)
            m_contactView->setHidden(true);
    } else {
        setButtonImage(*m_contactBtn, kContactsImageDown);
        setButtonImage(*m_groupBtn, kTeamsImage);
        loadContactView();
        // The team page is built afresh each time it is chosen.
        if (m_groupView) {
            m_groupView->removeFromSuperview();
            m_groupView.reset();
        }
        if (m_groupTableView) {
            // The view tree or a pending call may still hold the list, so it loses its pointer to
            // this screen before it is dropped.
            m_groupTableView->delegate = nullptr;
            m_groupTableView.reset();
        }
        m_searchBar->setM_searchBarCommonViewTypes(1);
    }
}

// Shows the contacts page, building it on first use. Later visits only unhide it, so the chosen
// source and its lists survive a trip to the teams page.
void ContactsSelectViewController::loadContactView()
{
    m_searchBar->setHidden(false);
    if (!m_contactView) {
        const ui::Rect screen = screenBounds();
        m_contactView = std::make_shared<ui::View>(ui::Rect(0, kBarHeight + kSearchBarHeight, screen.width(),
            screen.height() - statusBarHeight() - kBarHeight - kSearchBarHeight - kBottomBarHeight));
        m_contactView->setBackgroundColor(ui::Color::clear());
        view()->addSubview(m_contactView);
        loadContactMainMenuView();
    }
    // The page view is added after the search bar, so the bar has to be raised above it again.
    view()->bringSubviewToFront(m_searchBar.get());
    m_contactView->setHidden(false);
}

// Adds one of two equal slots to m_sourceBar, which must already exist: slot 0 for the left half,
// slot 1 for the right.
std::shared_ptr<ui::Button> ContactsSelectViewController::makeSourceItem(const char* key, bool rightHalf)
{
    auto item = contact_source_bar::addItem(*m_sourceBar, platform::Bundle::localizedString(key), rightHalf ? 1 : 0, 2);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    item->addTarget(this, ui::TouchUpInside, [weak](ui::Control& sender, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<ContactsSelectViewController>(weak.lock()))
            self->contactMenuItemBtnClick(dynamic_cast<const ui::Button*>(&sender));
    });
    return item;
}

// Fills a new m_contactView. The order matters: the items need the bar, the source setter
// recolours both items, and the marker is placed against the left one.
void ContactsSelectViewController::loadContactMainMenuView()
{
    m_sourceBar = contact_source_bar::makeBar(ui::Rect(0, 0, screenBounds().width(), kSourceBarHeight),
                                              ui::Color::lightGray());
    m_contactView->addSubview(m_sourceBar);
    m_menuLeftBtn = makeSourceItem("CVEnterpriseContacts", false);
    m_menuMiddle2Btn = makeSourceItem("CVMyDepartment", true);

    loadEnterPriseView();
    // The stored source is already the enterprise one, so both titles stay grey.
    setM_selectedContactMenuItemIndex(EnterpriseSource);

    // The marker is created after the source is selected, so during that call m_menuLabel is null
    // and no slide is attempted.
    m_menuLabel = contact_source_bar::addMarker(*m_sourceBar, *m_menuLeftBtn);
    view()->bringSubviewToFront(m_searchBar.get());
}

// Switches the source within the contacts page. An unchanged index only raises the search bar,
// leaving the current lists in place.
void ContactsSelectViewController::setM_selectedContactMenuItemIndex(int index)
{
    if (index == m_source) {
        if (m_searchBar)
            view()->bringSubviewToFront(m_searchBar.get());
        return;
    }
    // My department is built again each time it is chosen.
    if (m_showLocationTableView) {
        // The list is detached and stopped before it leaves the view tree, so it cannot report to
        // this screen afterwards.
        m_showLocationTableView->delegate = nullptr;
        m_showLocationTableView->stopRequest();
        m_showLocationTableView->removeFromSuperview();
        m_showLocationTableView.reset();
    }
    if (m_myDepartmentView) {
        m_myDepartmentView->removeFromSuperview();
        m_myDepartmentView.reset();
    }
    // Without a contact view only the number is stored, and the next build of that view selects
    // the enterprise source anyway.
    m_source = index;
    if (!m_contactView)
        return;

    // Any index but MyDepartmentSource shows the enterprise tree: 1 is stored as 1 yet displays
    // the same source as 0.
    const bool enterprise = index != MyDepartmentSource;
    m_menuLeftBtn->setTitleColor(enterprise ? ui::Color::black() : ui::Color::gray(), ui::Normal);
    m_menuMiddle2Btn->setTitleColor(enterprise ? ui::Color::gray() : ui::Color::black(), ui::Normal);
    const ui::Button& target = enterprise ? *m_menuLeftBtn : *m_menuMiddle2Btn;
    if (enterprise) {
        loadEnterPriseView();
        m_searchBar->setM_searchBarCommonViewTypes(1);
    } else {
        loadMyDepartmentView();
    }
    if (m_menuLabel)
        contact_source_bar::slideMarker(m_menuLabel, target);
    view()->bringSubviewToFront(m_searchBar.get());
}

// Takes over a new list: keeps it in the given member slot, makes this screen its delegate, joins
// it to the shared selection and adds it to the parent view. The returned reference stays valid
// only while something still owns the list, normally the slot.
ContactsShowTableView& ContactsSelectViewController::adopt(std::shared_ptr<ContactsShowTableView>& slot,
    std::shared_ptr<ContactsShowTableView> list, ui::View& in)
{
    slot = std::move(list);
    slot->delegate = this;
    slot->m_selectContactsPhoneNoArray = m_selectContactOrTeamArray;
    slot->setBackgroundColor(ui::Color::clear());
    in.addSubview(slot);
    return *slot;
}

// Builds the enterprise view once and afterwards only reloads and unhides it. m_contactView must
// exist, since its frame gives the size: a page 300 points high leaves 300 - 35 = 265 below the
// source bar.
void ContactsSelectViewController::loadEnterPriseView()
{
    const ui::Rect page = m_contactView->frame();
    const ui::Rect frame(0, kSourceBarHeight, page.width(), page.height() - kSourceBarHeight);
    if (!m_enterPriseView) {
        m_enterPriseView = std::make_shared<ui::View>(frame);
        m_enterPriseView->setBackgroundColor(ui::Color::clear());
        m_contactView->addSubview(m_enterPriseView);
        // The setting is read only when the view is built, so a later change shows after the next
        // build. In this branch m_showTableView stays null, which is why it is tested below.
        if (domainEnter()) {
            // The directory structure is not shown to this enterprise.
            contact_source_bar::addSearchTip(*m_enterPriseView);
        } else {
            adopt(m_showTableView, ContactsShowTableView::initWithFrameForTeam(ui::Rect(0, 0, frame.width(), frame.height())),
                *m_enterPriseView);
        }
    }
    // The selection is shared, so it may have changed through another list since this one was last
    // drawn.
    if (m_showTableView)
        m_showTableView->m_contactsTableView->reloadData();
    m_enterPriseView->setHidden(false);
    if (m_myDepartmentView)
        m_myDepartmentView->setHidden(true);
}

void ContactsSelectViewController::loadMyDepartmentView()
{
    const ui::Rect page = m_contactView->frame();
    const ui::Rect frame(0, kSourceBarHeight, page.width(), page.height() - kSourceBarHeight);
    if (!m_myDepartmentView) {
        m_myDepartmentView = std::make_shared<ui::View>(frame);
        m_myDepartmentView->setBackgroundColor(ui::Color::clear());
        m_contactView->addSubview(m_myDepartmentView);
        const ui::Rect inside(0, 0, frame.width(), frame.height());
        // Both branches fill the same slot and differ in the initialiser used and in whether
        // isShoutCutProjectTeam is set.
        if (domainEnter()) {
            auto& list = adopt(m_showLocationTableView, ContactsShowTableView::initWithContactsMyDepartmentView(inside),
                *m_myDepartmentView);
            list.isShoutCutProjectTeam = true;
            list.isInProjectTeam = true;
        } else {
            auto& list = adopt(m_showLocationTableView, ContactsShowTableView::initWithFrameForMyDepartment(inside),
                *m_myDepartmentView);
            list.isInProjectTeam = true;
        }
    }
    // No null test is needed: the list is created together with m_myDepartmentView, and the source
    // setter and releaseViews drop both together.
    m_showLocationTableView->m_contactsTableView->reloadData();
    if (m_enterPriseView)
        m_enterPriseView->setHidden(true);
    m_myDepartmentView->setHidden(false);
}

// Shows the teams page with the search bar hidden, so the page starts directly under the
// navigation bar and is 40 points taller than the contacts page.
void ContactsSelectViewController::loadGroupView()
{
    m_searchBar->setHidden(true);
    if (!m_groupView) {
        const ui::Rect screen = screenBounds();
        m_groupView = std::make_shared<ui::View>(
            ui::Rect(0, kBarHeight, screen.width(), screen.height() - statusBarHeight() - kBarHeight - kBottomBarHeight));
        m_groupView->setBackgroundColor(ui::Color::clear());
        view()->addSubview(m_groupView);
        view()->bringSubviewToFront(m_searchBar.get());

        // The teams are read from the database only when the page is built. Going back to the
        // contacts drops the page, so each new visit reads them again.
        auto teams = std::make_shared<ContactEntityList>(projectTeamRows(ProjectTeamDatabaseHandle::selectAllGroups()));
        const ui::Rect inside(0, 0, m_groupView->frame().width(), m_groupView->frame().height());
        auto& list = adopt(m_groupTableView, ContactsShowTableView::initWithFrameForShutCut(inside, true), *m_groupView);
        list.m_contactsTableView->setBackgroundColor(ui::Color::clear());
        list.setM_contactsDataArray(*teams);
        list.m_locationContactsDataArray = teams;
        // The team list and the search results hold the same list object, so a change made through
        // one pointer is seen through the other.
        m_searchBar->m_searchResultTableView->m_locationContactsDataArray = teams;
    }
    view()->bringSubviewToFront(m_searchBar.get());
    m_groupView->setHidden(false);
}

// Posts the live selection, even when it is empty, and then leaves the screen. Without a
// navigation controller the post still happens and only the pop is skipped.
void ContactsSelectViewController::NavBtnDone()
{
    platform::Dictionary info;
    info[kInvitedArrayKey] = platform::Value(std::make_shared<ContactSelectionObject>(m_selectContactOrTeamArray));
    platform::NotificationCenter::defaultCenter().post(kGetContactNotification, std::move(info));
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
