#pragma once
// The removals that clearing a user's local data runs: each area that keeps
// per-user data registers one under a name (the application does the
// registering at start-up), and the sign-up screen's clearing runs them all,
// in the order registered, without knowing the areas. Main thread only.

#include <functional>
#include <string>
#include <vector>

class UserDataRemovals {
public:
    using Removal = std::function<void()>;

    UserDataRemovals() = delete;

    // A second registration under the same name replaces the first, in its
    // place; an empty removal is not registered.
    static void add(const std::string& name, Removal removal);
    static void removeAll();
    // The registered names, in order.
    static std::vector<std::string> names();
    // Runs every registered removal once, in order.
    static void runAll();
};
