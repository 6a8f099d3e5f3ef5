/*
 * Hosts two child screens in one view and swaps which child's view is attached. viewDidLoad builds
 * the grid child and both segment buttons; the list child is made on the first switch to it.
 * Segment taps and the posted notification end in the same two click methods, which take
 * srController as the sign that the view is loaded. Being the navigation controller's delegate
 * lets the root refresh the list when it is shown again. The observer and the delegate link point
 * back at this object, so the destructor undoes both.
 */
#include "app/shortcutremind/ShortcutRootViewController.h"

#include "app/shell/SkinManager.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shortcutremind/AlreadySetRemindViewController.h"
#include "app/shortcutremind/ShortcutRemindViewController.h"
#include "app/shortcutremind/ShortcutStyleOneViewController.h"
#include "app/shortcutremind/ShortcutStyleTwoViewController.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Screen.h"

ShortcutRootViewController::~ShortcutRootViewController()
{
    // The observer's lambda holds a bare this, so it must be removed before the object is gone.
    stopObserving();
    // An expired weak pointer yields null, and the delegate is cleared only if it is still this
    // root, so one set later by another screen stays.
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(m_delegatedNavigation.lock()))
        if (navigation->delegate() == this)
            navigation->setDelegate(nullptr);
}

void ShortcutRootViewController::stopObserving()
{
    // A token of 0 means nothing is registered, which makes repeated calls harmless.
    if (m_observer)
        platform::NotificationCenter::defaultCenter().removeObserver(m_observer);
    m_observer = 0;
}

void ShortcutRootViewController::loadView()
{
    RootViewController::loadView();
    view()->setBackgroundColor(ui::Color::fromPatternImage(SkinManager::getImageWithName("Assistant_bg.png")));
    navigationLeftButton->setHidden(false);
}

std::shared_ptr<ui::Button> ShortcutRootViewController::makeSegment(bool left)
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const double half = screen.width() / 2;
    // On a 320 by 480 screen each segment is 160 wide and spans y 412 to 460.
    auto button = std::make_shared<ui::Button>(
        ui::ButtonType::Custom, ui::Rect(left ? 0 : half, screen.height() - 68, half, kSegmentHeight));
    const auto normal = SkinManager::getImageWithName(left ? "remind_l_butto.png" : "remind_r_butto.png");
    const auto down = SkinManager::getImageWithName(left ? "remind_l_butto_down.png" : "remind_r_butto_down.png");
    button->setBackgroundImage(normal, ui::Normal);
    button->setBackgroundImage(down, ui::Highlighted);
    button->setBackgroundImage(down, ui::Selected);
    button->addTarget(this, ui::TouchUpInside, [this, left](ui::Control&, ui::ControlEvent) {
        if (left)
            segmentLeftBtnClick();
        else
            SegmentRightBtnClick();
    });
    view()->addSubview(button);
    return button;
}

void ShortcutRootViewController::viewDidLoad()
{
    if (ui::NavigationController* navigation = navigationController()) {
        navigation->setDelegate(this);
        m_delegatedNavigation = navigation->weak_from_this();
    }
    srController = ShortcutRemindViewController::initWithSuperController(this);
    view()->addSubview(srController->view());
    setNavigationTitle(platform::Bundle::localizedString("CVRemind"));
    // The grid was added after the bar and would otherwise lie on top of it.
    view()->bringSubviewToFront(navigationView.get());
    SegmentLeftBtn = makeSegment(true);
    SegmentLeftBtn->setSelected(true);
    SegmentRightBtn = makeSegment(false);
    // Drops a registration left from an earlier load, so one post does not switch twice.
    stopObserving();
    // The centre delivers on the main thread, also a post from a worker.
    m_observer = platform::NotificationCenter::defaultCenter().addObserver(
        this, kSwitchNotification, [this](const platform::Notification&) {
            if (isViewLoaded() && SegmentRightBtn)
                SegmentRightBtnClick();
        });
}

void ShortcutRootViewController::viewDidUnload()
{
    stopObserving();
    srController.reset();
    arController.reset();
    SegmentLeftBtn.reset();
    SegmentRightBtn.reset();
}

void ShortcutRootViewController::segmentLeftBtnClick()
{
    if (!srController)
        return;
    SegmentLeftBtn->setSelected(true);
    SegmentRightBtn->setSelected(false);
    // A list whose view was never loaded has nothing to detach.
    if (arController && arController->isViewLoaded())
        arController->view()->removeFromSuperview();
    setNavigationTitle(platform::Bundle::localizedString("CVRemind"));
    view()->addSubview(srController->view());
}

void ShortcutRootViewController::SegmentRightBtnClick()
{
    if (!srController)
        return;
    SegmentLeftBtn->setSelected(false);
    SegmentRightBtn->setSelected(true);
    setNavigationTitle(platform::Bundle::localizedString("CVRemind"));
    srController->view()->removeFromSuperview();
    if (!arController)
        arController = AlreadySetRemindViewController::initWithSuperController(this);
    // Read again on each switch, so a reminder just stored or removed shows up; the array is set
    // before the list is attached and refreshed.
    arController->setShortEventArray(ShortcutDataHandle::getShortcutList());
    view()->addSubview(arController->view());
    arController->refreshData();
}

void ShortcutRootViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        if (!hooks->messageServiceIsConnected())
            hooks->connectToHost();
    if (arController)
        arController->refreshData();
}

void ShortcutRootViewController::navigationControllerWillShowViewControllerAnimated(ui::NavigationController&,
                                                                                    ui::ViewController& shown, bool)
{
    // Coming back from a pushed editor lands here, and the list is refreshed through
    // viewWillAppear; other screens are ignored.
    if (&shown == this)
        viewWillAppear(true);
}

void registerShortcutRemindScreens()
{
    ui::ScreenRegistry::registerClass<ShortcutRootViewController>(ShortcutRootViewController::kClassName);
    registerShortcutStyleOneViewController();
    registerShortcutStyleTwoViewController();
}
