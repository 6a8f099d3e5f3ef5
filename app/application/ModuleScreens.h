#pragma once
// The module screens the policy can name, by class name. Areas whose screens
// are not in this build yet are served by a plain screen that names its
// module, so the home grid's every icon opens something. Main thread.

#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

class ModulePlaceholderViewController : public ui::ViewController {
public:
    explicit ModulePlaceholderViewController(std::string className);

    const std::string& className() const { return m_className; }
    void viewDidLoad() override;

private:
    std::string m_className;
};

// The module screen classes of the home grid's title table.
const std::vector<std::string>& moduleScreenClassNames();
// Registers a placeholder for every module screen class nobody registered.
void registerModuleScreens();
