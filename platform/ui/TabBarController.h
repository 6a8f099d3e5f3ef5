#pragma once
// Screens side by side behind a tab bar of 49 points at the bottom; the
// selected screen's view fills the room above it. Selecting another screen
// sends the appearance calls while the controller is on screen. A tap on
// the selected tab of a navigation stack pops it to its root. While the
// selected navigation stack holds a screen that hides the bottom bar, the bar
// hides and the screen gets the whole height. Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/ContainerViewController.h"

namespace ui {

class TabBar;
class TabBarController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) { return true; }
    virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) { }
};

class TabBarController : public ContainerViewController {
public:
    static constexpr double kTabBarHeight = 49;

    TabBarController();
    ~TabBarController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return m_children; }
    // Screens already in another container are left out. The selection
    // stays when it is still in range, else the first screen is selected.
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated = false);
    // -1 while there are no screens.
    int selectedIndex() const { return m_selected; }
    // Out of range does nothing.
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(const ViewController* controller);

    TabBar& tabBar() { return *m_tabBar; }
    TabBarControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(TabBarControllerDelegate* delegate) { m_delegate = delegate; }

    // What a tap on the tab at `index` does: asks the delegate, selects (or
    // pops the selected navigation stack to its root), tells the delegate.
    void tabTapped(int index);
    // Places the tab bar and the selected screen's view; children call it
    // when the bottom bar should show or hide.
    void layoutContent() override;

protected:
    ViewController* shownChild() const override { return selectedViewController(); }

private:
    explicit TabBarController(std::shared_ptr<TabBar> bar);
    void select(int index);
    bool selectedHidesBottomBar() const;

    int m_selected { -1 };
    std::shared_ptr<TabBar> m_tabBar;
    bool m_barHiddenForPush { false };
    TabBarControllerDelegate* m_delegate { nullptr };
};

} // namespace ui
