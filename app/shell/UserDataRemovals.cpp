/*
 * Keeps one process-wide list of named callbacks, in a vector so that the order of first
 * registration survives. The registering calls edit that list in place, while runAll walks a
 * snapshot of it. No lock guards the list.
 */
#include "app/shell/UserDataRemovals.h"

#include "foundation/ravo_log.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<std::pair<std::string, UserDataRemovals::Removal>>& registered()
{
    // Built on first use, so a registration made during static initialisation finds it
    // constructed.
    static std::vector<std::pair<std::string, UserDataRemovals::Removal>> removals;
    return removals;
}

} // namespace

void UserDataRemovals::add(const std::string& name, Removal removal)
{
    if (!removal)
        return;
    auto& removals = registered();
    const auto same = std::find_if(removals.begin(), removals.end(),
                                   [&name](const auto& entry) { return entry.first == name; });
    if (same != removals.end())
        same->second = std::move(removal);
    else
        removals.emplace_back(name, std::move(removal));
}

void UserDataRemovals::removeAll()
{
    registered().clear();
}

std::vector<std::string> UserDataRemovals::names()
{
    std::vector<std::string> result;
    for (const auto& entry : registered())
        result.push_back(entry.first);
    return result;
}

void UserDataRemovals::runAll()
{
    // A copy, so a removal that registers another does not disturb the walk.
    const auto removals = registered();
    // A removal added during the walk waits for the next runAll; one that throws ends the walk.
    for (const auto& [name, removal] : removals) {
        RAVO_LOG_INFO("removing the user's %s", name.c_str());
        removal();
    }
}
