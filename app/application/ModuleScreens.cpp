#include "app/application/ModuleScreens.h"

#include "platform/ui/Label.h"
#include "platform/ui/ScreenRegistry.h"

ModulePlaceholderViewController::ModulePlaceholderViewController(std::string className)
    : m_className(std::move(className))
{
}

void ModulePlaceholderViewController::viewDidLoad()
{
    view()->setBackgroundColor(ui::Color::fromWhite(0.95));
    auto label = std::make_shared<ui::Label>(ui::Rect(20, 160, 280, 40));
    label->setText(title().empty() ? m_className : title());
    label->setFont(ui::Font::boldSystem(20));
    label->setTextAlignment(ui::TextAlignment::Center);
    view()->addSubview(label);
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
    for (const std::string& name : moduleScreenClassNames())
        if (!ui::ScreenRegistry::isRegistered(name))
            ui::ScreenRegistry::registerFactory(name, [name] {
                return std::make_shared<ModulePlaceholderViewController>(name);
            });
}
