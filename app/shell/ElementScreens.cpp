/*
 * Keeps one process-wide table from class name to a factory that takes an XML element. create asks
 * this table first and turns to the plain registry only when the name is absent, so a name known
 * to both is built with its element.
 */
#include "app/shell/ElementScreens.h"

#include "platform/ui/FactoryTable.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ViewController.h"

namespace {

// Made on the first call, so a registration during static initialisation finds it ready.
ui::FactoryTable<ElementScreens::Factory>& factories()
{
    static ui::FactoryTable<ElementScreens::Factory> table;
    return table;
}

} // namespace

void ElementScreens::registerFactory(std::string className, Factory factory)
{
    factories().add(std::move(className), std::move(factory));
}

void ElementScreens::unregisterClass(std::string_view className)
{
    factories().remove(className);
}

bool ElementScreens::isRegistered(std::string_view className)
{
    return factories().contains(className);
}

std::shared_ptr<ui::ViewController> ElementScreens::create(std::string_view className,
                                                           const platform::XmlElement& element)
{
    const auto factory = factories().find(className);
    return factory ? (*factory)(element) : ui::ScreenRegistry::create(className);
}
