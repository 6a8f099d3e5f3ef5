#pragma once
// The module screens the policy can name, by class name. Areas whose screens
// are not in this build yet are served by a plain screen that names its
// module, with the bar and back button of every screen, so the home grid's
// every icon opens something a person can leave again. Main thread.

#include <string>
#include <vector>

#include "app/shell/RootViewController.h"

class ModulePlaceholderViewController : public RootViewController {
public:
    explicit ModulePlaceholderViewController(std::string className);

    const std::string& className() const { return m_className; }
    void loadView() override;

private:
    std::string m_className;
};

// The same for a tab of the contacts area: the back button leaves the area
// through its root, and the area's tab bar shows whenever the tab does.
class ContactTabPlaceholderViewController : public ModulePlaceholderViewController {
public:
    using ModulePlaceholderViewController::ModulePlaceholderViewController;
    void viewWillAppear(bool animated) override;
    void leftBtnClick(ui::Button* sender) override;
};

// The module screen classes of the home grid's title table.
const std::vector<std::string>& moduleScreenClassNames();
// Registers a placeholder for every module screen class and every contacts
// area tab class nobody registered.
void registerModuleScreens();
