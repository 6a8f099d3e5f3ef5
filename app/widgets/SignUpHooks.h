#pragma once
// What screens below the sign-up screen ask of it without including it: the
// application fills these at start-up; a hook left empty answers nothing.
// Main thread only.

#include <functional>
#include <memory>

class CustomTabBarController;

struct SignUpHooks {
    // The tab bar controller the shared sign-up screen holds, or null.
    std::function<std::shared_ptr<CustomTabBarController>()> tabBarController;

    static SignUpHooks& shared()
    {
        static SignUpHooks hooks;
        return hooks;
    }

    // The held tab bar controller; null when the hook is empty or holds none.
    static std::shared_ptr<CustomTabBarController> currentTabBarController()
    {
        const auto& hook = shared().tabBarController;
        return hook ? hook() : nullptr;
    }
};
