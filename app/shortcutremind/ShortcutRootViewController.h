#pragma once
// The quick-reminder tab: the template grid and the list of set reminders
// under the shell's bar, switched by two segment buttons along the bottom.
// "SegmentRightBtnClick" (posted after a reminder was stored or removed)
// switches it to the list, also while an editor covers it. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/ui/NavigationController.h"

#include <memory>

class AlreadySetRemindViewController;
class ShortcutRemindViewController;

class ShortcutRootViewController : public RootViewController, public ui::NavigationControllerDelegate {
public:
    static constexpr const char* kClassName = "ShortcutRootViewController";
    static constexpr const char* kSwitchNotification = "SegmentRightBtnClick";
    static constexpr double kSegmentHeight = 48;

    ShortcutRootViewController() = default;
    ~ShortcutRootViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    void segmentLeftBtnClick();
    void SegmentRightBtnClick();

    void navigationControllerWillShowViewControllerAnimated(ui::NavigationController&, ui::ViewController& shown,
                                                           bool animated) override;

    std::shared_ptr<ShortcutRemindViewController> srController;
    std::shared_ptr<AlreadySetRemindViewController> arController;
    std::shared_ptr<ui::Button> SegmentLeftBtn;
    std::shared_ptr<ui::Button> SegmentRightBtn;

private:
    std::shared_ptr<ui::Button> makeSegment(bool left);
    void stopObserving();

    platform::ObserverToken m_observer { 0 };
    // The navigation controller this root became the delegate of.
    std::weak_ptr<ui::ViewController> m_delegatedNavigation;
};

// Registers the tab root by its class name (before the module placeholders).
void registerShortcutRemindScreens();
