#pragma once
// The services' answers and hand-offs are JSON objects: one reader for them.
// Header only, internal to platform/services. Any thread.

#include <json/reader.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::services {

// The object `text` holds; nothing for anything else, including text that
// nests deeper than the reader goes (it throws there).
inline std::optional<Json::Value> readJsonObject(std::string_view text)
{
    try {
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value root;
        std::string errors;
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
            return std::nullopt;
        return root;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace platform::services
