/*
 * Makes and hands out the single contacts screen, creating its four tab screens by class name and
 * wrapping each in a navigation controller. The first shareController call stores the object and
 * then fills it; later calls return the same one until attemptDealloc drops it. The tab bar
 * controller built on the way is held in a member, and the methods for appearing, selecting,
 * hiding and showing work on it, leaving it alone while it is null.
 */
#include "app/contacts/ContactRootViewController.h"

#include "app/shell/SkinManager.h"
#include "app/widgets/CustomTabBarController.h"
#include "foundation/ravo_log.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TabBarItem.h"

namespace {

std::shared_ptr<ContactRootViewController> gShareViewController;

// The skin picture read again at two pixels per point, upright.
std::shared_ptr<ui::Image> tabPicture(const char* name)
{
    // A missing picture gives a null image rather than an error. A picture 60 pixels wide comes
    // out 30 points wide.
    auto image = SkinManager::getImageWithName(name);
    if (!image)
        return nullptr;
    return image->withScale(2.0)->withOrientation(gfx::ImageOrientation::Up);
}

} // namespace

const std::array<ContactRootViewController::Tab, ContactRootViewController::kTabCount>& ContactRootViewController::tabs()
{
    // The row order must agree with the TabIndex values, and className must be a name the screen
    // registry knows.
    static const std::array<Tab, kTabCount> table { {
        { "CallHistoryViewController", "CVCallRecords", "contact_call_records.png", "contact_call_records_down.png" },
        { "CallToViewController", "CVDial", "contact_bohao.png", "contact_bohao_down.png" },
        { "AddressBookViewController", "CVContacts", "contact_addr_book.png", "contact_addr_book_down.png" },
        { "BlackListViewController", "CVBlacklist", "contact_blacklist.png", "contact_blacklist_down.png" },
    } };
    return table;
}

std::shared_ptr<ContactRootViewController> ContactRootViewController::shareController()
{
    if (!gShareViewController) {
        auto root = std::make_shared<ContactRootViewController>();
        // Known before any tab screen exists.
        gShareViewController = root;
        root->initWithNibNameBundle();
    }
    return gShareViewController;
}

void ContactRootViewController::attemptDealloc()
{
    // Drops only this reference. While someone else still holds the old object it lives on, and
    // the next shareController makes a second one beside it.
    gShareViewController.reset();
}

ContactRootViewController::~ContactRootViewController()
{
    setTabBarController(nullptr);
}

void ContactRootViewController::setTabBarController(std::shared_ptr<CustomTabBarController> controller)
{
    m_tabBarController = std::move(controller);
}

void ContactRootViewController::initWithNibNameBundle()
{
    // Meant to run once per object: another run would replace the tab bar controller and build
    // four new screens.
    auto tabBar = CustomTabBarController::initWithBackgroundColorSelectedImage(ui::Color::black(), nullptr);
    setTabBarController(tabBar);

    // Both lists are filled in step, so entry i of each belongs to tab i.
    std::vector<CustomTabBarController::TabInfo> infos;
    std::vector<std::shared_ptr<ui::ViewController>> navigations;
    for (std::size_t i = 0; i < kTabCount; ++i) {
        const Tab& tab = tabs()[i];
        std::shared_ptr<ui::ViewController> screen = ui::ScreenRegistry::create(tab.className);
        if (!screen) {
            // The bar keeps its four places; the tab shows an empty page.
            RAVO_LOG_ERROR("contacts area: no screen class <%s>", tab.className);
            screen = std::make_shared<RootViewController>();
        }
        screen->setHidesBottomBarWhenPushed(true);
        screen->setTitle(platform::Bundle::localizedString(tab.titleKey));
        // The tab item carries only its tag; the pictures go to the drawn bar through infos.
        ui::TabBarItem& item = screen->tabBarItem();
        item.setTitle("");
        item.setImage(nullptr);
        item.setTag(int(i));
        infos.push_back({ tabPicture(tab.image), tabPicture(tab.activeImage), "" });
        // The screen is moved away here, so whatever is set on it or through item has to come
        // before.
        navigations.push_back(ui::NavigationController::initWithRootViewController(std::move(screen)));
    }
    tabBar->setShowInfoArray(std::move(infos));
    tabBar->setViewControllers(std::move(navigations), true);

    // The platform's bar lies below the screen; the drawn one takes its place.
    const ui::Rect screen = ui::Screen::main().bounds();
    // On a screen 480 high the view is 480 plus kBarHeight high, which pushes its lowest strip off
    // the screen.
    tabBar->view()->setFrame({ 0, 0, screen.width(), screen.height() + CustomTabBarController::kBarHeight });
    // Resets the flag only; the bar itself is not touched.
    setIsHiddenTabBar(false);
}

void ContactRootViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    if (!m_tabBarController)
        return;
    // Runs at each appearance, so popping only the tab bar controller would bring this screen up
    // and push it again. That is why goBack pops to the root.
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(m_tabBarController, true);
    m_tabBarController->showTabBar();
}

void ContactRootViewController::goBack()
{
    // This is the navigation controller that holds this screen, not one of those made for the
    // tabs.
    if (ui::NavigationController* navigation = navigationController())
        navigation->popToRootViewControllerAnimated(true);
}

void ContactRootViewController::selectItemIndex(int index)
{
    if (!m_tabBarController)
        return;
    // The controller's selection and the drawn button are separate, so both need the same index.
    m_tabBarController->setSelectedIndex(index);
    m_tabBarController->changeSelectButtonWithSelectIndex(index);
}

void ContactRootViewController::hideRealTabBar()
{
    // Leaves m_isHiddenTabBar as it is; callers that rely on the flag set it themselves.
    if (m_tabBarController)
        m_tabBarController->hideTabBar();
}

void ContactRootViewController::showRealTabBar()
{
    if (m_tabBarController)
        m_tabBarController->showTabBar();
}
