#include "app/shell/ElementScreens.h"

#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"

#include <map>

namespace {

std::map<std::string, ElementScreens::Factory, std::less<>>& factories()
{
    static std::map<std::string, ElementScreens::Factory, std::less<>> map;
    return map;
}

} // namespace

void ElementScreens::registerFactory(std::string className, Factory factory)
{
    if (className.empty() || !factory)
        return;
    factories()[std::move(className)] = std::move(factory);
}

void ElementScreens::unregisterClass(std::string_view className)
{
    auto it = factories().find(className);
    if (it != factories().end())
        factories().erase(it);
}

bool ElementScreens::isRegistered(std::string_view className)
{
    return factories().find(className) != factories().end();
}

std::shared_ptr<ui::ViewController> ElementScreens::create(std::string_view className,
                                                           const platform::XmlElement& element)
{
    auto it = factories().find(className);
    if (it == factories().end())
        return ui::ScreenRegistry::create(className);
    // Copied: the factory may register more screens.
    Factory factory = it->second;
    return factory(element);
}
