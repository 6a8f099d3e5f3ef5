#pragma once
// Screens made with an XML element: the classes that a template file or a
// menu file names and that take their row's element when they are created.
// Beside the plain registry of ui::ScreenRegistry, which knows only plain
// constructors. Main thread only.

#include "platform/storage/XmlDocument.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui {
class ViewController;
}

class ElementScreens {
public:
    using Factory = std::function<std::shared_ptr<ui::ViewController>(const platform::XmlElement&)>;

    ElementScreens() = delete;

    // A later registration of a name replaces the earlier one.
    static void registerFactory(std::string className, Factory factory);
    static void unregisterClass(std::string_view className);
    static bool isRegistered(std::string_view className);

    // A new screen of that class: made with the element when the class takes
    // one, else with its plain constructor, else null.
    static std::shared_ptr<ui::ViewController> create(std::string_view className, const platform::XmlElement& element);
};
