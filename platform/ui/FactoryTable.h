#pragma once
// A table of screen factories by class name, for the registries that differ
// only in what their factories take. Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

template <typename Factory>
class FactoryTable {
public:
    // A later registration of a name replaces the earlier one; an empty name
    // or factory is ignored.
    void add(std::string name, Factory factory)
    {
        if (name.empty() || !factory)
            return;
        m_factories[std::move(name)] = std::move(factory);
    }

    void remove(std::string_view name)
    {
        auto it = m_factories.find(name);
        if (it != m_factories.end())
            m_factories.erase(it);
    }

    bool contains(std::string_view name) const { return m_factories.find(name) != m_factories.end(); }

    // A copy: running the factory may register more names.
    std::optional<Factory> find(std::string_view name) const
    {
        auto it = m_factories.find(name);
        if (it == m_factories.end())
            return std::nullopt;
        return it->second;
    }

    // In name order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : m_factories)
            out.push_back(entry.first);
        return out;
    }

private:
    std::map<std::string, Factory, std::less<>> m_factories;
};

} // namespace ui
