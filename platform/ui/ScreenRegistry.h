#pragma once
// Screens by class name: the table of names the application fills at start
// (each screen class registers itself with its plain constructor) and the
// creation of a screen from a name found in data (a policy title's class, a
// menu file's entry). Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class ViewController;

class ScreenRegistry {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;
    // Makes a screen from the argument a run script gives after its name.
    using ScriptFactory = std::function<std::shared_ptr<ViewController>(std::string_view argument)>;

    ScreenRegistry() = delete;

    // A later registration of a name replaces the earlier one.
    static void registerFactory(std::string className, Factory factory);
    template <class T>
    static void registerClass(std::string className)
    {
        registerFactory(std::move(className), [] { return std::make_shared<T>(); });
    }
    static void unregisterClass(std::string_view className);

    // A new screen of that class; null for a name nobody registered.
    static std::shared_ptr<ViewController> create(std::string_view className);
    static bool isRegistered(std::string_view className);

    static void registerScriptFactory(std::string className, ScriptFactory factory);
    // A script's screen: with an argument, the class's script factory makes
    // it (null when it has none); without one, as create does.
    static std::shared_ptr<ViewController> createForScript(std::string_view className, std::string_view argument);
    // In name order.
    static std::vector<std::string> classNames();
};

} // namespace ui
