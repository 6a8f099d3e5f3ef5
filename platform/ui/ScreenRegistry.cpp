#include "platform/ui/ScreenRegistry.h"

#include <map>

#include "platform/ui/ViewController.h"

namespace ui {
namespace {

std::map<std::string, ScreenRegistry::Factory, std::less<>>& factories()
{
    static std::map<std::string, ScreenRegistry::Factory, std::less<>> map;
    return map;
}

} // namespace

void ScreenRegistry::registerFactory(std::string className, Factory factory)
{
    if (className.empty() || !factory)
        return;
    factories()[std::move(className)] = std::move(factory);
}

void ScreenRegistry::unregisterClass(std::string_view className)
{
    auto it = factories().find(className);
    if (it != factories().end())
        factories().erase(it);
}

std::shared_ptr<ViewController> ScreenRegistry::create(std::string_view className)
{
    auto it = factories().find(className);
    if (it == factories().end())
        return nullptr;
    // Copied: the factory may register more screens.
    Factory factory = it->second;
    return factory();
}

bool ScreenRegistry::isRegistered(std::string_view className)
{
    return factories().find(className) != factories().end();
}

std::vector<std::string> ScreenRegistry::classNames()
{
    std::vector<std::string> names;
    for (auto& [name, factory] : factories())
        names.push_back(name);
    return names;
}

} // namespace ui
