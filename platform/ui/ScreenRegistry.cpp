/*
 * Keeps two separate tables keyed by class name, one of plain factories and one of factories
 * taking a script's argument, and makes a new screen by looking up a name and calling what is
 * found. A name may be in either table or both.
 */
#include "platform/ui/ScreenRegistry.h"

#include "platform/ui/FactoryTable.h"
#include "platform/ui/ViewController.h"

namespace ui {
namespace {

FactoryTable<ScreenRegistry::Factory>& factories()
{
    // Built on the first call, so registration during static initialization does not depend on
    // file order.
    static FactoryTable<ScreenRegistry::Factory> table;
    return table;
}

FactoryTable<ScreenRegistry::ScriptFactory>& scriptFactories()
{
    static FactoryTable<ScreenRegistry::ScriptFactory> table;
    return table;
}

} // namespace

void ScreenRegistry::registerScriptFactory(std::string className, ScriptFactory factory)
{
    scriptFactories().add(std::move(className), std::move(factory));
}

std::shared_ptr<ViewController> ScreenRegistry::createForScript(std::string_view className, std::string_view argument)
{
    if (argument.empty())
        return create(className);
    const auto factory = scriptFactories().find(className);
    // A class with only a plain factory gives null here; the argument is never silently dropped.
    return factory ? (*factory)(argument) : nullptr;
}

void ScreenRegistry::registerFactory(std::string className, Factory factory)
{
    factories().add(std::move(className), std::move(factory));
}

void ScreenRegistry::unregisterClass(std::string_view className)
{
    factories().remove(className);
    scriptFactories().remove(className);
}

std::shared_ptr<ViewController> ScreenRegistry::create(std::string_view className)
{
    const auto factory = factories().find(className);
    return factory ? (*factory)() : nullptr;
}

bool ScreenRegistry::isRegistered(std::string_view className)
{
    // Looks at plain factories only, as does classNames.
    return factories().contains(className);
}

std::vector<std::string> ScreenRegistry::classNames()
{
    return factories().names();
}

} // namespace ui
