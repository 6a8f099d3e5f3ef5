#pragma once
// The contacts area: call records, dial pad, address book and blacklist
// behind one drawn tab bar, each tab in a navigation controller of its own.
// One process-wide object serves the home grid's "通讯录" and "通话记录"
// icons. Pushing it pushes its tab bar controller over it, so its own view
// is never seen; the tab screens leave the area through goBack and switch
// or hide the tab bar through it. Main thread only.

#include <array>
#include <memory>

#include "app/shell/RootViewController.h"

class CustomTabBarController;

class ContactRootViewController : public RootViewController {
public:
    struct Tab {
        const char* className;
        const char* titleKey;
        const char* image;
        const char* activeImage;
    };
    static constexpr std::size_t kTabCount = 4;
    enum TabIndex { CallRecordsTab = 0, DialTab = 1, ContactsTab = 2, BlacklistTab = 3 };
    // The tabs in bar order: index = position = the tab item's tag.
    static const std::array<Tab, kTabCount>& tabs();

    // The area, built on first use with its four tab screens. The object is
    // known before its first tab screen is made, so a tab screen that asks
    // for it while it is built gets the same object.
    static std::shared_ptr<ContactRootViewController> shareController();
    // Forgets the area; the next shareController builds a new one.
    static void attemptDealloc();

    ContactRootViewController() = default;
    ~ContactRootViewController() override;
    ContactRootViewController(const ContactRootViewController&) = delete;
    ContactRootViewController& operator=(const ContactRootViewController&) = delete;

    // Builds the tab bar controller and the four tabs, starting on tab 0.
    void initWithNibNameBundle();

    // Pushes the tab bar controller over this screen and shows its bar.
    void viewWillAppear(bool animated) override;
    // Back to the home grid, past this screen.
    void goBack();
    // Selects the tab and shows its active picture.
    void selectItemIndex(int index);
    // Hide or show the drawn tab bar.
    void hideRealTabBar();
    void showRealTabBar();

    // Set while a directory search hides the tab bar.
    bool isHiddenTabBar() const { return m_isHiddenTabBar; }
    void setIsHiddenTabBar(bool hidden) { m_isHiddenTabBar = hidden; }

    // The area's own tab bar controller (not the one this screen sits in).
    CustomTabBarController* tabBarController() const { return m_tabBarController.get(); }
    const std::shared_ptr<CustomTabBarController>& tabBarControllerPointer() const { return m_tabBarController; }
    void setTabBarController(std::shared_ptr<CustomTabBarController> controller);

private:
    std::shared_ptr<CustomTabBarController> m_tabBarController;
    bool m_isHiddenTabBar { false };
};
