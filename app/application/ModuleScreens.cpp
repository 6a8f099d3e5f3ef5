/*
 * Supplies plain screens for module names that have no registered screen. registerModuleScreens()
 * fills the gaps in the screen registry by class name, and each factory builds a new placeholder
 * when asked. Contacts tabs get a variant that works through the shared ContactRootViewController.
 */
#include "app/application/ModuleScreens.h"

#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactRootViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenRegistry.h"

ModulePlaceholderViewController::ModulePlaceholderViewController(std::string className)
    : m_className(std::move(className))
{
}

void ModulePlaceholderViewController::loadView()
{
    RootViewController::loadView();
    // An untitled screen shows its class name, so the bar and the centred label are never both
    // blank.
    const std::string name = title().empty() ? m_className : title();
    navigationLeftButton->setHidden(false);
    navigationTitleLabel->setHidden(false);
    navigationTitleLabel->setText(name);

    auto label = std::make_shared<ui::Label>(ui::Rect(20, 160, 280, 40));
    label->setText(name);
    label->setFont(ui::Font::boldSystem(20));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    view()->addSubview(label);
}

void ContactTabPlaceholderViewController::viewWillAppear(bool animated)
{
    ModulePlaceholderViewController::viewWillAppear(animated);
    ContactRootViewController::shareController()->showRealTabBar();
}

void ContactTabPlaceholderViewController::leftBtnClick(ui::Button*)
{
    // Leaving is the contacts root's task, so the base class's handler is not called.
    ContactRootViewController::shareController()->goBack();
}

const std::vector<std::string>& moduleScreenClassNames()
{
    static const std::vector<std::string> names {
        "AddressBookViewController", "CallHistoryViewController", "AssistantViewController",
        "ProceedingViewController",  "ProjectTeamViewController", "ShortcutRootViewController",
        "AnnouncementsViewController", "PersonalProfileVC",       "MoreViewController",
    };
    return names;
}

void registerModuleScreens()
{
    // Tabs go first: a name that is also in moduleScreenClassNames() keeps the tab variant, since
    // the last loop skips names already registered.
    for (const auto& tab : ContactRootViewController::tabs()) {
        const std::string name = tab.className;
        // A screen registered earlier under this name stays in place, so real screens must be
        // registered before this runs.
        if (!ui::ScreenRegistry::isRegistered(name))
            ui::ScreenRegistry::registerFactory(name, [name] {
                return std::make_shared<ContactTabPlaceholderViewController>(name);
            });
    }
    // The card a script pushes by name shows no one until it is given a node.
    if (!ui::ScreenRegistry::isRegistered("ContactPersonDetailViewController"))
        ui::ScreenRegistry::registerFactory("ContactPersonDetailViewController",
            [] { return ContactPersonDetailViewController::init(); });
    for (const std::string& name : moduleScreenClassNames())
        if (!ui::ScreenRegistry::isRegistered(name))
            ui::ScreenRegistry::registerFactory(name, [name] {
                // The name is captured by copy and becomes the placeholder's fallback title.
                return std::make_shared<ModulePlaceholderViewController>(name);
            });
}
